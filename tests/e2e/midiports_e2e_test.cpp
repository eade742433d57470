// The card reached from the MIDI ports and the MIDI ports reached from the card, on JACK (a
// server of the test's own, dummy back end) and on the ALSA sequencer where /dev/snd/seq is
// there (the "qemu" test runs these inside a virtual machine that has it).
#include "platform/windows/midiout.h"
#include "platform/windows/mmsystem.h"
#include "programs/midibridge/bridgestatus.h"
#include "sysex/configmessage.h"
#include "tests/e2e/programoutput.h"
#include "tests/support/midiports.h"
#include "tests/support/smfbytes.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <jack/jack.h>
#include <linux/capability.h>
#include <pthread.h>
#include <regex>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::MidiBytes;
using testsupport::RunProgram;

const fs::path kMidiplay = testsupport::BinDir() / "midiplay";
const fs::path kAwe32ctl = testsupport::BinDir() / "awe32ctl";
const fs::path kMmdrivers = testsupport::BinDir() / "mmdrivers";

// Takes the first match anywhere in the text, whatever object it is in, so callers cut out the
// right object with JsonObject first. -1 stands for a missing key as well as for a real -1; a
// check for 0 therefore also fails when the key is gone.
long JsonNumber(const std::string& json, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": (-?[0-9]+)")))
        return -1;
    return std::stol(m[1]);
}

// The text of the object after `"key": `.
std::string JsonObject(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\": {");
    if (at == std::string::npos)
        return {};
    int depth = 0;
    // Starts on the opening brace, so the depth is 1 after the first step and comes back to 0 at
    // the matching close: `{"a": {}}` runs 1, 2, 1, 0. Braces inside strings count too. Text that
    // ends before the close gives an empty result.
    for (std::size_t i = json.find('{', at); i < json.size(); ++i) {
        depth += (json[i] == '{') - (json[i] == '}');
        if (depth == 0)
            return json.substr(at, i - at + 1);
    }
    return {};
}

class MidiPortsE2E : public ::testing::TestWithParam<RtMidi::Api> {
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // then with no bridge to end.
    void SetUp() override {
        if (GetParam() == RtMidi::UNIX_JACK) {
            if (!testsupport::JackServer::Installed())
                GTEST_SKIP() << "jackd is not installed (Debian jackd2; scripts/setup adds it)";
            jack_ = std::make_unique<testsupport::JackServer>();
            ASSERT_TRUE(jack_->ok()) << jack_->error();
        } else if (access("/dev/snd/seq", R_OK | W_OK) != 0) {
            GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq); the qemu test runs this in "
                            "a virtual machine that has one";
        }
    }
    void TearDown() override {
        // The bridge ends while its JACK server is still up; jack_ goes later, with the fixture.
        // The midiOut calls of a test run in this process, so the drivers they loaded are dropped
        // here, before the next test brings a server of its own.
        bridge_.reset();
        platform::UnloadMidiDrivers();
    }

    // The test client's port as the driver names it.
    std::string DeviceName(const std::string& client, const std::string& port) {
        return client + ":" + port;
    }
    // Each call runs awe32ctl anew, so a test can poll it for a change. A failed run is recorded,
    // yet whatever it printed is still returned.
    std::string Status() {
        std::string out, err;
        EXPECT_EQ(RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
        return out;
    }
    void StartBridge() {
        // The new object is made before the assignment destroys the old one. A test that wants a
        // second bridge must stop the first beforehand, since a Windows directory takes one bridge
        // at a time.
        bridge_ = std::make_unique<testsupport::BridgeProcess>();
        ASSERT_TRUE(bridge_->ok());
        ASSERT_TRUE(bridge_->WaitForPorts(2, 10s)) << bridge_->Output();
    }
    // A sender into one of the bridge's ports.
    std::unique_ptr<testsupport::SendingPort> SenderTo(std::string_view port) {
        const std::string target = testsupport::BridgePortName(GetParam(), port);
        auto sender = std::make_unique<testsupport::SendingPort>(GetParam(), target);
        // Only an EXPECT, as a function that returns a value cannot use ASSERT; the tests that
        // must not go on without the port assert ok() themselves.
        EXPECT_TRUE(sender->ok()) << "no port " << target;
        return sender;
    }
    std::string BridgeStatus() { return JsonObject(Status(), "bridge"); }

    testsupport::TempWindowsDirectory windir;
    std::unique_ptr<testsupport::JackServer> jack_;
    std::unique_ptr<testsupport::BridgeProcess> bridge_;
};

TEST_P(MidiPortsE2E, TheListOffersTheTestPortByNameAndNeverTheBridgesOwnPorts) {
    // The port is opened before midiplay runs, so it is there to be listed, and the bridge is up,
    // so the absence of its ports below means that they were left out.
    testsupport::RecordingPort synth(GetParam(), "Test Synth", "in");
    StartBridge();
    std::string out;
    ASSERT_EQ(RunProgram(kMidiplay, {"--list"}, &out), 0);
    // The blank before and the line end after the name pin it down as the whole name, not a part
    // of a longer one.
    EXPECT_NE(out.find(" Test Synth:in\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("AWE32 MIDI Synth:"), std::string::npos) << out;
    EXPECT_EQ(out.find("QUINTARO:"), std::string::npos) << out;
    // The driver comes after the three of a fresh system, and the Drivers panel lists it.
    EXPECT_GE(e2e::MidiplayDeviceNumber(DeviceName("Test Synth", "in")), 3);
    ASSERT_EQ(RunProgram(kMmdrivers, {"list"}, &out), 0);
    EXPECT_NE(out.find("midiports.drv"), std::string::npos) << out;
}

TEST_P(MidiPortsE2E, MidiplaySendsExactlyTheBytesOfASysExAndOfASong) {
    testsupport::RecordingPort synth(GetParam(), "Test Synth", "in");
    const std::string device = DeviceName("Test Synth", "in");

    const MidiBytes sysex = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    testsupport::WriteFile(windir.file("reset.syx"), std::string(sysex.begin(), sysex.end()));
    std::string out, err;
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", device, windir.file("reset.syx").string()}, &out, &err),
              0)
        << err;
    auto got = synth.WaitFor(1, 5s);
    ASSERT_EQ(got.size(), 1u);
    // The whole message must come as one event, with its F0 and F7.
    EXPECT_EQ(got[0], sysex);

    // A song: a program change, then a note on and (running status) its note off.
    using smftest::B;
    // The last event, 3C 00 after the delta time 10, has no status byte and takes over 93 from the
    // note before. The port must get it written out, as 93 3C 00: still a note on with velocity 0,
    // not turned into an 83.
    const std::string track =
        B({0x00, 0xC3, 0x05, 0x00, 0x93, 0x3C, 0x64, 0x10, 0x3C, 0x00}) + smftest::kEndOfTrack;
    testsupport::WriteFile(windir.file("song.mid"), smftest::Smf(0, 96, {track}));
    ASSERT_EQ(RunProgram(kMidiplay, {"-d", device, windir.file("song.mid").string()}, &out, &err),
              0)
        << err;
    // The recording goes on from the first part: entry 0 is still the SysEx, so the song's three
    // messages are entries 1 to 3. More may follow them, hence the "at least" below.
    got = synth.WaitFor(4, 5s);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1], (MidiBytes{0xC3, 0x05}));
    EXPECT_EQ(got[2], (MidiBytes{0x93, 0x3C, 0x64}));
    EXPECT_EQ(got[3], (MidiBytes{0x93, 0x3C, 0x00}));
}

TEST_P(MidiPortsE2E, APortThatVanishedFailsItsNextSendWithAnError) {
    auto synth = std::make_unique<testsupport::RecordingPort>(GetParam(), "Test Synth", "in");
    const std::string name = DeviceName("Test Synth", "in");
    int device = -1;
    // Looks the port up through the API in the test's own process, since the handle has to stay
    // open here while the port goes away.
    for (std::uint16_t d = 0; d < platform::midiOutGetNumDevs(); ++d) {
        platform::MIDIOUTCAPS caps{};
        ASSERT_EQ(platform::midiOutGetDevCaps(d, &caps, sizeof caps), platform::MMSYSERR_NOERROR);
        if (name == caps.szPname)
            device = d;
    }
    ASSERT_GE(device, 0) << "the test port is not a device";
    platform::HMIDIOUT handle = 0;
    ASSERT_EQ(platform::midiOutOpen(&handle, static_cast<std::uint16_t>(device), 0, 0,
                                    platform::CALLBACK_NULL),
              platform::MMSYSERR_NOERROR);
    // A short message is packed with the status in the lowest byte: 0x643C90 goes out as 90 3C 64.
    // Its arrival shows that the connection works before the port is taken away, so a later error
    // comes from the loss.
    EXPECT_EQ(platform::midiOutShortMsg(handle, 0x643C90), platform::MMSYSERR_NOERROR);
    ASSERT_EQ(synth->WaitFor(1, 5s).size(), 1u);

    synth.reset();
    // Word that the port has gone may reach the driver a little later, so the first sends may
    // still succeed; what counts is that an error comes within five seconds.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return platform::midiOutShortMsg(handle, 0x003C90) != platform::MMSYSERR_NOERROR; },
        5s))
        << "a send to the vanished port still succeeds";
    std::uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    platform::MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes);
    header.dwBufferLength = sizeof bytes;
    ASSERT_EQ(platform::midiOutPrepareHeader(handle, &header, sizeof header),
              platform::MMSYSERR_NOERROR);
    // A long message to the lost port must fail as well, and must not mark its header as done,
    // which would tell the caller that the data was played. The handle itself still closes without
    // an error.
    EXPECT_NE(platform::midiOutLongMsg(handle, &header, sizeof header), platform::MMSYSERR_NOERROR);
    EXPECT_FALSE(header.dwFlags & platform::MHDR_DONE);
    platform::midiOutUnprepareHeader(handle, &header, sizeof header);
    EXPECT_EQ(platform::midiOutClose(handle), platform::MMSYSERR_NOERROR);
}

TEST_P(MidiPortsE2E, AConfigurationSysExPlayedIntoQuintaroChangesTheCard) {
    StartBridge();
    auto sender = SenderTo(platform::kBridgeQuintaroPort);
    ASSERT_TRUE(sender->ok());
    // All eight values differ, so a value that lands in the wrong setting shows up. The checks
    // below expect the first, 20, as master, the second, 3, as treble and the last, 4, as gain.
    const sysex::Bytes body = {20, 3, 12, 26, 27, 11, 5, 4};
    const auto message = sysex::BuildConfigMessage('M', body);
    ASSERT_TRUE(message.has_value());
    const MidiBytes whole(message->begin(), message->end());
    if (GetParam() == RtMidi::UNIX_JACK) {
        // In three events, as a sequencer with small buffers sends it.
        const std::size_t third = whole.size() / 3;
        // The division rounds down and the last piece takes what is left: a message of 17 bytes
        // would go as 5, 5 and 7.
        sender->Send(MidiBytes(whole.begin(), whole.begin() + third));
        sender->Send(MidiBytes(whole.begin() + third, whole.begin() + 2 * third));
        sender->Send(MidiBytes(whole.begin() + 2 * third, whole.end()));
    } else {
        sender->Send(whole);
    }
    std::string mixer;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            mixer = JsonObject(Status(), "mixer");
            // Both values must be there in one reading, and the checks after the wait use that
            // same text. `mixer` lives outside the lambda so that a timeout can print the last
            // state seen.
            return JsonNumber(mixer, "master") == 20 && JsonNumber(mixer, "gain") == 4;
        },
        5s))
        << mixer;
    EXPECT_EQ(JsonNumber(mixer, "treble"), 3);
    EXPECT_EQ(JsonNumber(mixer, "gain"), 4);
    const std::string bridge = BridgeStatus();
    EXPECT_NE(bridge.find("\"running\": true"), std::string::npos) << bridge;
    for (std::string_view port : {platform::kBridgeQuintaroPort, platform::kBridgeSynthPort})
        EXPECT_NE(bridge.find(testsupport::BridgePortName(GetParam(), port)), std::string::npos)
            << bridge;
    // The pieces sent over JACK were put together again, and none was counted as a message cut
    // short.
    EXPECT_EQ(JsonNumber(bridge, "incomplete"), 0) << bridge;
}

TEST_P(MidiPortsE2E, NotesIntoTheSynthPortAreRecordedByTheCard) {
    StartBridge();
    auto sender = SenderTo(platform::kBridgeSynthPort);
    ASSERT_TRUE(sender->ok());
    sender->Send({0x91, 0x3C, 0x64});
    sender->Send({0xF8}); // a clock tick between the two
    sender->Send({0x81, 0x3C, 0x40});
    std::string status;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            status = Status();
            // The note off was sent last, so once it shows, the note on must be there too. Its
            // place earlier in the text then proves that the order was kept, with the clock tick
            // in between.
            return status.find("\"81 3C 40\"") != std::string::npos;
        },
        5s))
        << status;
    const auto on = status.find("\"91 3C 64\"");
    EXPECT_NE(on, std::string::npos) << status;
    EXPECT_LT(on, status.find("\"81 3C 40\""));
    EXPECT_EQ(JsonNumber(BridgeStatus(), "undelivered"), 0);
}

TEST_P(MidiPortsE2E, BadInputIsDroppedAndCountedAndTheBridgeKeepsRunning) {
    StartBridge();
    auto sender = SenderTo(platform::kBridgeSynthPort);
    ASSERT_TRUE(sender->ok());
    if (GetParam() == RtMidi::UNIX_JACK) {
        // A SysEx cut off by a note: the SysEx goes, the note comes.
        sender->Send({0xF0, 0x41, 0x10});
        // The status byte 92 arrives before any F7 and so ends the SysEx unfinished. That makes
        // the one "incomplete" that is checked after the flood.
        sender->Send({0x92, 0x40, 0x50});
    }
    // A flood: far more than a sequencer sends; what the bridge cannot hold is dropped.
    constexpr int kFlood = 3000;
    for (int i = 0; i < kFlood; ++i) {
        // The mask keeps the value a valid data byte, 0 to 127: for i = 200 it sends 72. With a
        // pause after each 200 messages, the flood has 15 pauses, 300 ms together.
        sender->Send({0xB0, 0x07, static_cast<std::uint8_t>(i & 0x7F)});
        if (i % 200 == 199)
            usleep(20000); // the sender's own buffer holds only so much
    }
    sender->Send({0x90, 0x45, 0x60});
    std::string bridge;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            bridge = BridgeStatus();
            // What was received must add up to what was delivered, dropped in the flood or left
            // undelivered; while an event is still on its way the sum falls short and the wait
            // goes on. So 3002 received may be 2500 + 502 + 0. The lower bound is the flood and
            // the note after it; on JACK the note that cut off the SysEx comes on top.
            return JsonNumber(bridge, "received") >= kFlood + 1 &&
                   JsonNumber(bridge, "received") == JsonNumber(bridge, "delivered") +
                                                         JsonNumber(bridge, "flood") +
                                                         JsonNumber(bridge, "undelivered");
        },
        10s))
        << bridge;
    if (GetParam() == RtMidi::UNIX_JACK) {
        EXPECT_EQ(JsonNumber(bridge, "incomplete"), 1) << bridge;
        // A SysEx that never ends, from a sender that then goes away.
        sender->Send({0xF0, 0x41, 0x10, 0x42});
        // No further byte will come to end this SysEx, so the sender's leaving is the sole sign
        // that it stays unfinished. The count must go from 1 to 2.
        sender->Close();
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return JsonNumber(BridgeStatus(), "incomplete") == 2; }, 5s))
            << BridgeStatus();
    }
    EXPECT_TRUE(bridge_->Running());
    // A fresh connection and a note that was not used before show that the bridge still takes
    // input after all this, not merely that its process exists.
    auto again = SenderTo(platform::kBridgeSynthPort);
    again->Send({0x90, 0x47, 0x61});
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return Status().find("\"90 47 61\"") != std::string::npos; }, 5s));
}

TEST_P(MidiPortsE2E, OneBridgeAWindowsDirectoryAndCtrlCEndsItCleanly) {
    StartBridge();
    std::string out, err;
    // The second bridge must refuse with exit code 1 and say why, while the first keeps running
    // and is then stopped by the test.
    EXPECT_EQ(RunProgram(testsupport::BinDir() / "midibridge", {}, &out, &err), 1);
    EXPECT_NE(err.find("already runs"), std::string::npos) << err;
    EXPECT_EQ(bridge_->Stop(), 0) << bridge_->Output();
    EXPECT_NE(bridge_->Output().find("ended"), std::string::npos);
    // Read after the bridge has ended: the status must no longer name any port, or programs would
    // look for ports that are gone.
    const std::string bridge = BridgeStatus();
    EXPECT_NE(bridge.find("\"running\": false"), std::string::npos) << bridge;
    EXPECT_NE(bridge.find("\"ports\": []"), std::string::npos) << bridge;
}

// What only JACK shows: its clients, and a server that goes away under the bridge.
class JackBridgeE2E : public MidiPortsE2E {
protected:
    // The JACK clients that hold ports of the bridge (or of RtMidi's clients for it).
    std::vector<std::string> BridgeClients() {
        std::vector<std::string> clients;
        jack_status_t status{};
        // JackNoStartServer keeps this look from starting a server itself, which would hide that
        // the test's own is down. In that case the result is a text that matches no client name
        // and explains the failed comparison.
        jack_client_t* look = jack_client_open("meridola-test-look", JackNoStartServer, &status);
        if (look == nullptr)
            return {"(no server)"};
        // No name or type pattern and no flags: every port on the server. The list ends with a
        // null pointer, is itself null when there are no ports, and must be given back with
        // jack_free.
        if (const char** names = jack_get_ports(look, nullptr, nullptr, 0)) {
            for (int i = 0; names[i] != nullptr; ++i) {
                const std::string name = names[i];
                // JACK names a port "client:port", so "Test Synth:in" gives "Test Synth". Each
                // client is entered once, however many ports it holds; two entries therefore mean
                // two clients.
                const std::string client = name.substr(0, name.find(':'));
                if ((platform::IsBridgeClientName(client) || client == "MERIDOLA bridge") &&
                    std::find(clients.begin(), clients.end(), client) == clients.end())
                    clients.push_back(client);
            }
            jack_free(names);
        }
        jack_client_close(look);
        return clients;
    }
    // One of the bridge's lists ("stopped", "warnings"), "[...]".
    static std::string List(const std::string& bridge, const std::string& key) {
        // Cuts up to the first closing bracket, which suits lists without brackets inside. An
        // empty list gives "[]" but a missing key gives an empty string, so a comparison with "[]"
        // also proves that the key is there.
        const auto at = bridge.find("\"" + key + "\": [");
        if (at == std::string::npos)
            return {};
        const auto open = bridge.find('[', at);
        return bridge.substr(open, bridge.find(']', open) - open + 1);
    }
    static std::string Stopped(const std::string& bridge) { return List(bridge, "stopped"); }
    static std::string Warnings(const std::string& bridge) { return List(bridge, "warnings"); }
    // How many of the bridge's threads run first-in first-out (real-time).
    int RealTimeThreads() {
        int found = 0;
        const fs::path tasks = "/proc/" + std::to_string(bridge_->pid()) + "/task";
        // Linux has a folder for each thread under task, named by the thread's id, and
        // sched_getscheduler takes that id. A thread that ends in between gives -1 and is not
        // counted.
        for (const auto& task : fs::directory_iterator(tasks))
            found += sched_getscheduler(std::stoi(task.path().filename().string())) == SCHED_FIFO;
        return found;
    }
    bool JackPortsListed(const std::string& bridge) {
        // "JACK" alone is not enough, as it also stands in the "stopped" list while the server is
        // away; the port's name has to be there too.
        return bridge.find("\"JACK\"") != std::string::npos &&
               bridge.find(testsupport::BridgePortName(
                   RtMidi::UNIX_JACK, platform::kBridgeSynthPort)) != std::string::npos;
    }
    // The status still shows notes played earlier, so each call within a test needs a key of its
    // own; a repeated one would be found before it arrived. Key 0x3D is looked for as "90 3D 64",
    // in quotes.
    void PlayANoteAndSeeItArrive(std::uint8_t key) {
        auto sender = SenderTo(platform::kBridgeSynthPort);
        ASSERT_TRUE(sender->ok());
        sender->Send({0x90, key, 0x64});
        char text[16];
        std::snprintf(text, sizeof text, "\"90 %02X 64\"", key);
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return Status().find(text) != std::string::npos; }, 5s))
            << text;
    }
};

TEST_P(JackBridgeE2E, OneClientHoldsBothPortsAndTheStatusFileRestsWhileNothingChanges) {
    StartBridge();
    // Compares the whole list: both ports must belong to one client of exactly this name, with no
    // second client left by RtMidi.
    EXPECT_EQ(BridgeClients(), std::vector<std::string>{std::string(platform::kBridgeJackClient)});
    PlayANoteAndSeeItArrive(0x3C);
    const fs::path file = windir.file(platform::kMidiBridgeStatusFile);
    // Whatever the note changed is written within a few looks; after that nothing is.
    usleep(600 * 1000);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    usleep(1200 * 1000);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // A new file renamed over the old one changes the inode, and writing in place changes the
    // time, so both are compared.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the status file was written again";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_P(JackBridgeE2E, ThePortsStopWithTheirServerAndComeBackWithIt) {
    StartBridge();
    PlayANoteAndSeeItArrive(0x3D);
    // The server goes while the bridge has a working connection. The bridge must outlive it, take
    // the port off its list and give the reason under "stopped".
    jack_->Stop();
    std::string bridge;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            bridge = BridgeStatus();
            const std::string stopped = Stopped(bridge);
            return !JackPortsListed(bridge) && stopped.find("\"JACK\"") != std::string::npos &&
                   stopped.find("\"reason\": \"the JACK server") != std::string::npos;
        },
        5s))
        << bridge;
    EXPECT_NE(bridge.find("\"running\": true"), std::string::npos) << bridge;

    ASSERT_TRUE(jack_->Start()) << jack_->error();
    // The bridge is not restarted: it has to find the new server by itself. The assignment inside
    // the lambda keeps the last status for the message and for the check of "stopped" below.
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return JackPortsListed(bridge = BridgeStatus()); }, 5s))
        << bridge;
    EXPECT_EQ(Stopped(bridge), "[]") << bridge;
    PlayANoteAndSeeItArrive(0x3E);
    // Having passed MIDI, it still ends cleanly on the signal.
    EXPECT_EQ(bridge_->Stop(), 0) << bridge_->Output();
}

// The reader that hands JACK's events on runs at real-time priority; a bridge that may not have
// it still plays, and its status says so.
TEST_P(JackBridgeE2E, TheReaderRunsAtRealTimePriorityOrTheStatusSaysItCannot) {
    // Whether this system lets a process of ours have it.
    bool allowed = false;
    // Tried on a thread of its own, so the test's main thread keeps its normal priority and passes
    // no real-time priority on to the programs it starts. join() comes before `allowed` is read.
    std::thread([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    // This part has to come first: the right taken away below does not come back in this process.
    // The bridge is stopped at its end, as the second StartBridge needs the Windows directory
    // free.
    if (allowed) {
        StartBridge();
        EXPECT_EQ(RealTimeThreads(), 1);
        EXPECT_EQ(Warnings(BridgeStatus()), "[]");
        EXPECT_EQ(bridge_->Stop(), 0);
    }
    // Without the right to it: no real-time limit, and the capability gone from what the bridge
    // inherits (this test's process is its own).
    const rlimit none{0, 0};
    // Zero as soft and hard limit is enough for an ordinary user. Root gets past the limit through
    // CAP_SYS_NICE and would regain that on starting a program, so it is also dropped from the
    // bounding set, which the bridge inherits.
    if (setrlimit(RLIMIT_RTPRIO, &none) != 0 ||
        (geteuid() == 0 && prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0) != 0))
        GTEST_SKIP() << "the real-time right cannot be taken away here";
    StartBridge();
    // No thread may have real-time priority now, the warning must say so, and a note must still
    // get through.
    EXPECT_EQ(RealTimeThreads(), 0);
    std::string bridge;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return Warnings(bridge = BridgeStatus()).find("without real-time priority") !=
                   std::string::npos;
        },
        5s))
        << bridge;
    PlayANoteAndSeeItArrive(0x3F);
}

// Runs the tests written for JackBridgeE2E, on JACK alone; those of its base class belong to
// MidiPortsE2E and are not repeated here.
INSTANTIATE_TEST_SUITE_P(Jack, JackBridgeE2E, ::testing::Values(RtMidi::UNIX_JACK),
                         [](const auto&) { return std::string("JACK"); });

INSTANTIATE_TEST_SUITE_P(Systems, MidiPortsE2E,
                         ::testing::Values(RtMidi::UNIX_JACK, RtMidi::LINUX_ALSA),
                         [](const auto& info) {
                             // Ends each test's name in /JACK or /ALSA instead of /0 or /1, so a
                             // filter can pick one system.
                             return std::string(info.param == RtMidi::UNIX_JACK ? "JACK" : "ALSA");
                         });

} // namespace
