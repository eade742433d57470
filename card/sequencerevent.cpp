/*
 * Turns MIDI messages into ALSA sequencer events without sending them. A short message is split
 * into status, channel and two data bytes; its high nibble picks a channel event, and status bytes
 * from F0 up go through a second switch on the whole byte. System exclusive takes a separate path
 * because its event refers to the caller's buffer.
 */
#include "card/sequencerevent.h"

namespace card {

namespace {

// The event starts zeroed, so fields that the helpers do not set, such as the addresses, stay zero
// for the caller to fill in.
snd_seq_event_t Blank(snd_seq_event_type_t type) {
    snd_seq_event_t event{};
    event.type = type;
    snd_seq_ev_set_fixed(&event);
    return event;
}

snd_seq_event_t Note(snd_seq_event_type_t type, unsigned channel, unsigned note,
                     unsigned velocity) {
    snd_seq_event_t event = Blank(type);
    event.data.note.channel = static_cast<unsigned char>(channel);
    event.data.note.note = static_cast<unsigned char>(note);
    event.data.note.velocity = static_cast<unsigned char>(velocity);
    return event;
}

// `value` is signed because pitch bend goes below zero.
snd_seq_event_t Control(snd_seq_event_type_t type, unsigned channel, unsigned param, int value) {
    snd_seq_event_t event = Blank(type);
    event.data.control.channel = static_cast<unsigned char>(channel);
    event.data.control.param = param;
    event.data.control.value = value;
    return event;
}

} // namespace

// For example, 0x007F3C90 splits into status 0x90, d1 60 and d2 127: a note-on for note 60 on
// channel 0.
std::optional<snd_seq_event_t> ShortMessageEvent(std::uint32_t message) {
    const unsigned status = message & 0xFFu;
    const unsigned d1 = (message >> 8) & 0x7Fu;
    const unsigned d2 = (message >> 16) & 0x7Fu;
    const unsigned channel = status & 0x0Fu;
    switch (status >> 4) {
    case 0x8:
        return Note(SND_SEQ_EVENT_NOTEOFF, channel, d1, d2);
    case 0x9:
        return Note(SND_SEQ_EVENT_NOTEON, channel, d1, d2);
    case 0xA:
        return Note(SND_SEQ_EVENT_KEYPRESS, channel, d1, d2);
    case 0xB:
        return Control(SND_SEQ_EVENT_CONTROLLER, channel, d1, static_cast<int>(d2));
    case 0xC:
        return Control(SND_SEQ_EVENT_PGMCHANGE, channel, 0, static_cast<int>(d1));
    case 0xD:
        return Control(SND_SEQ_EVENT_CHANPRESS, channel, 0, static_cast<int>(d1));
    // Two 7-bit halves, low one first: d1 0 and d2 64 make 8192, which becomes 0; the range is
    // -8192 to 8191.
    case 0xE:
        // The sequencer's bend is signed around the centre.
        return Control(SND_SEQ_EVENT_PITCHBEND, channel, 0, static_cast<int>(d1 | d2 << 7) - 8192);
    case 0xF:
        break;
    default:
        return std::nullopt; // a data byte
    }
    switch (status) {
    case 0xF1:
        return Control(SND_SEQ_EVENT_QFRAME, 0, 0, static_cast<int>(d1));
    // Also 14 bits, low half first, but unsigned: 0 to 16383.
    case 0xF2:
        return Control(SND_SEQ_EVENT_SONGPOS, 0, 0, static_cast<int>(d1 | d2 << 7));
    case 0xF3:
        return Control(SND_SEQ_EVENT_SONGSEL, 0, 0, static_cast<int>(d1));
    case 0xF6:
        return Blank(SND_SEQ_EVENT_TUNE_REQUEST);
    case 0xF8:
        return Blank(SND_SEQ_EVENT_CLOCK);
    case 0xFA:
        return Blank(SND_SEQ_EVENT_START);
    case 0xFB:
        return Blank(SND_SEQ_EVENT_CONTINUE);
    case 0xFC:
        return Blank(SND_SEQ_EVENT_STOP);
    case 0xFE:
        return Blank(SND_SEQ_EVENT_SENSING);
    case 0xFF:
        return Blank(SND_SEQ_EVENT_RESET);
    default:
        return std::nullopt;
    }
}

// Does not start from Blank, which marks an event as fixed-length. The buffer must outlive the
// event's use.
snd_seq_event_t SysExEvent(const std::uint8_t* data, std::size_t length) {
    snd_seq_event_t event{};
    event.type = SND_SEQ_EVENT_SYSEX;
    snd_seq_ev_set_variable(&event, static_cast<unsigned>(length), const_cast<std::uint8_t*>(data));
    return event;
}

} // namespace card
