// MERIDOLA and the MIDI ports, on a JACK server of the test's own: it starts the MIDI bridge
// once its window is up (unless SYSTEM.INI turns that off or one runs already), and a JACK
// port chosen as its MIDI output gets exactly what it plays.
#include "platform/windows/inifile.h"
#include "programs/midibridge/bridgestatus.h"
#include "tests/support/midiports.h"

#include "meridolaunderx.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::MidiBytes;
using testsupport::WaitUntil;

class MeridolaWithJack : public e2e::MeridolaUnderX {
protected:
    std::unique_ptr<testsupport::JackServer> jack;
    pid_t bridge = -1; // a bridge MERIDOLA started

    void SetUp() override {
        if (!testsupport::JackServer::Installed())
            GTEST_SKIP() << "jackd is not installed (Debian jackd2; scripts/setup adds it)";
        e2e::MeridolaUnderX::SetUp();
        // The bridge beside the program, as in the build folder and in /usr/bin.
        fs::copy_file(testsupport::BinDir() / platform::kMidiBridgeProgram,
                      program_dir / platform::kMidiBridgeProgram);
        // MERIDOLA's bridge leaves it behind on purpose; it becomes this process's child, so
        // the test can end it by its id and reap it.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        jack = std::make_unique<testsupport::JackServer>();
        ASSERT_TRUE(jack->ok()) << jack->error();
    }
    void TearDown() override {
        EndMeridola();
        StopBridge();
        jack.reset();
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        e2e::MeridolaUnderX::TearDown();
    }
    // Ends the bridge MERIDOLA started: Ctrl+C, as its user would, and the exit code.
    int StopBridge() {
        if (bridge <= 0)
            return -1;
        kill(bridge, SIGINT);
        int code = e2e::WaitFor(bridge, 10s);
        if (code < 0) {
            kill(bridge, SIGKILL);
            e2e::WaitFor(bridge, 5s);
        }
        bridge = -1;
        return code;
    }
    void AutoStart(const char* value) {
        platform::TIniFile(windir.file("SYSTEM.INI").string())
            .WriteString("MIDIBridge", "AutoStart", value);
    }
    bool StatusSaysRunning() {
        std::string out;
        testsupport::RunProgram(testsupport::BinDir() / "awe32ctl", {"status"}, &out);
        return std::regex_search(out, std::regex(R"("bridge": \{\s*"running": true)"));
    }
    // The bridge's process as its status file names it, once its ports are open.
    pid_t BridgeFromStatus() {
        pid_t pid = -1;
        WaitUntil(
            [&] {
                const auto status = platform::ReadMidiBridgeStatus(windir.path());
                if (status && status->pid > 0 && status->ports.size() >= 2)
                    pid = static_cast<pid_t>(status->pid);
                return pid > 0;
            },
            10s);
        return pid;
    }
};

TEST_F(MeridolaWithJack, StartsTheBridgeOnceItsWindowIsUp) {
    EXPECT_FALSE(StatusSaysRunning());
    meridola = StartMeridola();
    const std::string window = e2e::MeridolaUnderX::WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    ASSERT_TRUE(WaitUntil([&] { return platform::MidiBridgeRunning(windir.path()); }, 10s))
        << "no bridge after MERIDOLA started";
    bridge = BridgeFromStatus();
    ASSERT_GT(bridge, 0);
    EXPECT_TRUE(StatusSaysRunning());
    // Its ports are on the test's JACK server, where any client can play into them.
    testsupport::SendingPort sender(
        RtMidi::UNIX_JACK,
        testsupport::BridgePortName(RtMidi::UNIX_JACK, platform::kBridgeSynthPort));
    EXPECT_TRUE(sender.ok());

    // The bridge is the Windows directory's, not the window's: it outlives MERIDOLA.
    CloseWindow(window);
    ASSERT_EQ(e2e::WaitFor(meridola, 15s), 0);
    EXPECT_TRUE(platform::MidiBridgeRunning(windir.path()));
    EXPECT_EQ(StopBridge(), 0);
    EXPECT_FALSE(StatusSaysRunning());
}

TEST_F(MeridolaWithJack, StartsNoBridgeWhenSystemIniTurnsItOff) {
    AutoStart("0");
    meridola = StartMeridola();
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    // The start would have come right after the window: a second is plenty.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(platform::MidiBridgeRunning(windir.path()));
    EXPECT_FALSE(StatusSaysRunning());
    CloseWindow(window);
    ASSERT_EQ(e2e::WaitFor(meridola, 15s), 0);
    EXPECT_FALSE(platform::MidiBridgeRunning(windir.path()));
}

TEST_F(MeridolaWithJack, LeavesARunningBridgeAloneAndStartsNoSecond) {
    testsupport::BridgeProcess own;
    ASSERT_TRUE(own.ok());
    ASSERT_TRUE(own.WaitForPorts(2, 10s)) << own.Output();
    const auto before = platform::ReadMidiBridgeStatus(windir.path());
    ASSERT_TRUE(before);
    meridola = StartMeridola();
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    std::this_thread::sleep_for(1s);
    const auto after = platform::ReadMidiBridgeStatus(windir.path());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pid, before->pid);
    EXPECT_TRUE(own.Running());
    CloseWindow(window);
    ASSERT_EQ(e2e::WaitFor(meridola, 15s), 0);
    EXPECT_EQ(own.Stop(), 0) << own.Output();
}

TEST_F(MeridolaWithJack, AJackPortChosenAsMidiOutputGetsExactlyWhatQPlays) {
    AutoStart("0");
    testsupport::RecordingPort synth(RtMidi::UNIX_JACK, "Test Synth", "in");
    const int device = DeviceNumber(" Test Synth:in");
    ASSERT_GE(device, 0) << "the JACK port is not offered";
    meridola = StartMeridola();
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    Xdotool({"windowfocus", "--sync", window});
    ChooseMidiOutput(window, device);
    Xdotool({"key", "q"});
    std::this_thread::sleep_for(300ms);
    CloseWindow(window);
    ASSERT_EQ(e2e::WaitFor(meridola, 15s), 0);

    // The lower manual's program as the device opens, Q's note on the upper manual, and every
    // channel's notes ended as it closes.
    std::vector<MidiBytes> expected{{0xC1, 0x00}, {0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x64}};
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        expected.push_back({static_cast<std::uint8_t>(0xB0 | channel), 0x7B, 0x00});
    EXPECT_EQ(synth.WaitFor(expected.size(), 5s), expected);
    EXPECT_FALSE(platform::MidiBridgeRunning(windir.path()));
}

} // namespace
