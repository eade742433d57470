// MIDI messages as the sequencer events the real card's port receives.
#include "card/sequencerevent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A message packs its status in the low byte and its data bytes above it. 0x643C90 is status 0x90,
// note 0x3C = 60 and velocity 0x64 = 100.
struct NoteCase {
    std::uint32_t message;
    snd_seq_event_type_t type;
    unsigned channel, note, velocity;
};

TEST(SequencerEvent, NoteMessagesAreNoteEvents) {
    const std::vector<NoteCase> cases = {
        {0x643C90, SND_SEQ_EVENT_NOTEON, 0, 60, 100},
        {0x003C9F, SND_SEQ_EVENT_NOTEON, 15, 60, 0}, // velocity 0 stays as sent
        {0x403C85, SND_SEQ_EVENT_NOTEOFF, 5, 60, 64},
        {0x207FA3, SND_SEQ_EVENT_KEYPRESS, 3, 127, 32},
        {0xFFFF90, SND_SEQ_EVENT_NOTEON, 0, 127, 127}, // data bytes keep seven bits
    };
    for (const auto& c : cases) {
        const auto event = card::ShortMessageEvent(c.message);
        // Stops the test here when there is no event, because the lines below dereference it.
        ASSERT_TRUE(event) << std::hex << c.message;
        EXPECT_EQ(event->type, c.type) << std::hex << c.message;
        EXPECT_EQ(event->data.note.channel, c.channel) << std::hex << c.message;
        EXPECT_EQ(event->data.note.note, c.note) << std::hex << c.message;
        EXPECT_EQ(event->data.note.velocity, c.velocity) << std::hex << c.message;
        // A note fits inside the event itself, so its length must be marked fixed, in contrast to
        // SysEx.
        EXPECT_EQ(event->flags & SND_SEQ_EVENT_LENGTH_MASK, SND_SEQ_EVENT_LENGTH_FIXED);
    }
}

// `value` is signed because pitch bend is counted from its centre. `param` is the controller
// number and stays 0 for the other messages.
struct ControlCase {
    std::uint32_t message;
    snd_seq_event_type_t type;
    unsigned channel, param;
    int value;
};

TEST(SequencerEvent, ControllersProgramsPressureAndBendAreControlEvents) {
    // Bend joins two seven-bit halves and subtracts 8192: 0x4000E0 gives 64 * 128 - 8192 = 0, and
    // 0x7F7FEF gives 16383 - 8192 = 8191. Song position joins them the same way without the shift,
    // so 0x0201F2 is 257. In the system messages the status byte's low four bits are not a
    // channel, and the channel is expected to be 0.
    const std::vector<ControlCase> cases = {
        {0x7F63B0, SND_SEQ_EVENT_CONTROLLER, 0, 99, 127}, // NRPN MSB: passed on as it is
        {0x0062B0, SND_SEQ_EVENT_CONTROLLER, 0, 98, 0},
        {0x4006B9, SND_SEQ_EVENT_CONTROLLER, 9, 6, 64},  // data entry
        {0x0065B1, SND_SEQ_EVENT_CONTROLLER, 1, 101, 0}, // RPN
        {0x0030C2, SND_SEQ_EVENT_PGMCHANGE, 2, 0, 48},
        {0x0055D4, SND_SEQ_EVENT_CHANPRESS, 4, 0, 85},
        {0x4000E0, SND_SEQ_EVENT_PITCHBEND, 0, 0, 0}, // centre
        {0x0000E1, SND_SEQ_EVENT_PITCHBEND, 1, 0, -8192},
        {0x7F7FEF, SND_SEQ_EVENT_PITCHBEND, 15, 0, 8191},
        {0x0201F2, SND_SEQ_EVENT_SONGPOS, 0, 0, 1 | 2 << 7},
        {0x0005F3, SND_SEQ_EVENT_SONGSEL, 0, 0, 5},
        {0x0021F1, SND_SEQ_EVENT_QFRAME, 0, 0, 0x21},
    };
    for (const auto& c : cases) {
        const auto event = card::ShortMessageEvent(c.message);
        ASSERT_TRUE(event) << std::hex << c.message;
        EXPECT_EQ(event->type, c.type) << std::hex << c.message;
        EXPECT_EQ(event->data.control.channel, c.channel) << std::hex << c.message;
        EXPECT_EQ(event->data.control.param, c.param) << std::hex << c.message;
        EXPECT_EQ(event->data.control.value, c.value) << std::hex << c.message;
    }
}

TEST(SequencerEvent, SystemBytesAreTheirEventsAndOthersNone) {
    EXPECT_EQ(card::ShortMessageEvent(0xF6)->type, SND_SEQ_EVENT_TUNE_REQUEST);
    EXPECT_EQ(card::ShortMessageEvent(0xF8)->type, SND_SEQ_EVENT_CLOCK);
    EXPECT_EQ(card::ShortMessageEvent(0xFE)->type, SND_SEQ_EVENT_SENSING);
    EXPECT_EQ(card::ShortMessageEvent(0xFF)->type, SND_SEQ_EVENT_RESET);
    // The first three are data bytes without a status. 0xF0 and 0xF7 frame a SysEx message, which
    // goes through SysExEvent, and MIDI leaves the other four undefined.
    for (std::uint32_t none : {0x00u, 0x3Cu, 0x7Fu, 0xF0u, 0xF4u, 0xF5u, 0xF7u, 0xF9u, 0xFDu})
        EXPECT_FALSE(card::ShortMessageEvent(none)) << std::hex << none;
}

TEST(SequencerEvent, SysExIsOneVariableEventOfTheWholeMessage) {
    // The event covers the framing bytes 0xF0 and 0xF7 too, so its length is all 11 bytes.
    const std::uint8_t gs_reset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                     0x00, 0x7F, 0x00, 0x41, 0xF7};
    const snd_seq_event_t event = card::SysExEvent(gs_reset, sizeof gs_reset);
    EXPECT_EQ(event.type, SND_SEQ_EVENT_SYSEX);
    EXPECT_EQ(event.flags & SND_SEQ_EVENT_LENGTH_MASK, SND_SEQ_EVENT_LENGTH_VARIABLE);
    EXPECT_EQ(event.data.ext.len, sizeof gs_reset);
    // The event points at the caller's own bytes and holds no copy, so the buffer must outlive the
    // event's use.
    EXPECT_EQ(event.data.ext.ptr, gs_reset);
}

} // namespace
