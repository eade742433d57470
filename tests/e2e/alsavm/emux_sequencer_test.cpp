// The real card's synthesizer on an ALSA sequencer (run inside the test machine, where
// /dev/snd/seq is): the card is the fake Emux card, its sequencer port a client of this test's
// own that takes the driver's names and records what it receives.
#include "card/synth.h"
#include "tests/support/testwindir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <poll.h>

#include <cstdlib>
#include <vector>

namespace {

using ::testing::HasSubstr;

// One received event, copied out so that it outlives the sequencer's input buffer. Take fills only
// the member that suits the type: sysex for a SysEx, note for note events, control for everything
// else. The others keep their empty defaults.
struct Received {
    snd_seq_event_type_t type = SND_SEQ_EVENT_NONE;
    snd_seq_ev_note_t note{};
    snd_seq_ev_ctrl_t control{};
    std::vector<std::uint8_t> sysex;
};

// A stand-in for the Emux driver's sequencer client.
class FakeEmuxPort {
public:
    // The port can be written to and subscribed to, and it exists once the constructor returns, so
    // a test builds it before sending its first message. Where no sequencer can be opened the
    // handle stays null, which open() reports and the tests turn into a skip.
    FakeEmuxPort() {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            return;
        }
        snd_seq_set_client_name(seq_, "Emu8000 WaveTable");
        snd_seq_create_simple_port(seq_, "Emu8000 Port 0",
                                   SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH);
    }
    ~FakeEmuxPort() { Close(); }
    bool open() const { return seq_ != nullptr; }
    void Close() {
        if (seq_)
            snd_seq_close(seq_);
        // Clearing the handle lets a test close the port early and the destructor call Close again
        // without a second snd_seq_close.
        seq_ = nullptr;
    }

    // What arrived, waiting up to two seconds for `count` events.
    std::vector<Received> Take(std::size_t count) {
        std::vector<Received> got;
        const int fds = snd_seq_poll_descriptors_count(seq_, POLLIN);
        std::vector<pollfd> poll_fds(static_cast<std::size_t>(fds));
        snd_seq_poll_descriptors(seq_, poll_fds.data(), static_cast<unsigned>(fds), POLLIN);
        // The handle is non-blocking, so input is read until nothing is waiting and only then does
        // poll sleep. The two seconds start afresh at each wait. On a timeout or poll error the
        // events so far are returned, so callers check the size before indexing.
        while (got.size() < count) {
            snd_seq_event_t* event = nullptr;
            if (snd_seq_event_input(seq_, &event) >= 0 && event) {
                Received r;
                r.type = static_cast<snd_seq_event_type_t>(event->type);
                if (event->type == SND_SEQ_EVENT_SYSEX) {
                    const auto* p = static_cast<const std::uint8_t*>(event->data.ext.ptr);
                    // The event only points at its SysEx bytes, in memory the next read may reuse,
                    // so they are copied here.
                    r.sysex.assign(p, p + event->data.ext.len);
                } else if (snd_seq_ev_is_note_type(event)) {
                    r.note = event->data.note;
                } else {
                    r.control = event->data.control;
                }
                got.push_back(std::move(r));
                continue;
            }
            if (poll(poll_fds.data(), poll_fds.size(), 2000) <= 0)
                break;
        }
        return got;
    }

private:
    snd_seq_t* seq_ = nullptr;
};

class EmuxSequencerTest : public ::testing::Test {
protected:
    // windir is a member and so is built before this body runs, which lets both paths lie in the
    // test's own directory. The settings are in place before the test body sends anything.
    EmuxSequencerTest() {
        ::setenv("FAKE_EMUX_STATE", windir.file("fakeemux.state").c_str(), 1);
        testsupport::WriteFile(windir.file("AWE32HW.INI"), "[Card]\nBackend=alsa\nDevice=hw:0\n");
    }
    testsupport::TempWindowsDirectory windir;
};

TEST_F(EmuxSequencerTest, NotesControllersAndSysExReachTheCardsPortAsTheyAre) {
    FakeEmuxPort port;
    if (!port.open())
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq)";
    std::string reason;
    // A note, then NRPN 127/2 (an effect of the card's own) set through data entry.
    for (std::uint32_t message :
         {0x643C90u, 0x7F63B0u, 0x0262B0u, 0x4006B0u, 0x0026B0u, 0x4000E3u, 0x0005C9u, 0x003C80u})
        ASSERT_TRUE(card::SynthShortMessage(message, &reason)) << std::hex << message << reason;
    // The byte before F7 is the checksum: 40+00+7F+00 is 0xBF, 63 modulo 128, and 128-63 is 0x41.
    const std::vector<std::uint8_t> gs_reset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                                0x00, 0x7F, 0x00, 0x41, 0xF7};
    ASSERT_TRUE(card::SynthLongMessage(gs_reset.data(), gs_reset.size(), &reason)) << reason;

    // Eight short messages and one SysEx make nine events, expected in the order sent.
    const auto got = port.Take(9);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0].type, SND_SEQ_EVENT_NOTEON);
    EXPECT_EQ(got[0].note.note, 60);
    EXPECT_EQ(got[0].note.velocity, 100);
    const unsigned controllers[][2] = {{99, 127}, {98, 2}, {6, 64}, {38, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[1 + i].type, SND_SEQ_EVENT_CONTROLLER) << i;
        EXPECT_EQ(got[1 + i].control.param, controllers[i][0]) << i;
        EXPECT_EQ(got[1 + i].control.value, static_cast<int>(controllers[i][1])) << i;
    }
    EXPECT_EQ(got[5].type, SND_SEQ_EVENT_PITCHBEND);
    EXPECT_EQ(got[5].control.channel, 3);
    // ALSA centres bend on zero: data bytes 00 and 40 give 0x2000, less 8192 is 0.
    EXPECT_EQ(got[5].control.value, 0);
    EXPECT_EQ(got[6].type, SND_SEQ_EVENT_PGMCHANGE);
    EXPECT_EQ(got[6].control.channel, 9);
    EXPECT_EQ(got[6].control.value, 5);
    EXPECT_EQ(got[7].type, SND_SEQ_EVENT_NOTEOFF);
    EXPECT_EQ(got[8].type, SND_SEQ_EVENT_SYSEX);
    EXPECT_EQ(got[8].sysex, gs_reset);

    const card::SynthStatus status = card::ReadSynthStatus();
    // The two counters are separate: the SysEx does not add to the eight short messages.
    EXPECT_EQ(status.received, 8u);
    EXPECT_EQ(status.long_received, 1u);
}

TEST_F(EmuxSequencerTest, APortThatWentAwayFailsTheMessageWithWhy) {
    FakeEmuxPort port;
    if (!port.open())
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq)";
    std::string reason;
    ASSERT_TRUE(card::SynthShortMessage(0x643C90, &reason)) << reason;
    port.Close(); // the driver unloaded
    EXPECT_FALSE(card::SynthShortMessage(0x003C80, &reason));
    EXPECT_THAT(reason, HasSubstr("Emu8000 WaveTable:Emu8000 Port 0"));
    // Clearing the text ensures that what is matched next comes from the second call, whose
    // different reason shows the port was looked up anew.
    reason.clear(); // and the next looks for the port again
    EXPECT_FALSE(card::SynthShortMessage(0x003C80, &reason));
    EXPECT_THAT(reason, HasSubstr("the sequencer has no port"));

    // A new client under the same names is found with no reset call in between.
    FakeEmuxPort again; // the driver loaded again
    ASSERT_TRUE(again.open());
    ASSERT_TRUE(card::SynthShortMessage(0x643E90, &reason)) << reason;
    const auto got = again.Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].note.note, 0x3E);
}

} // namespace
