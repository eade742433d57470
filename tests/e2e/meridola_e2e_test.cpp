// MERIDOLA as a user runs it: the built program under Xvfb, driven with xdotool, its MIDI sent
// to the MIDI Monitor, with a fresh Windows directory and a fresh program folder.
#include "platform/windows/inifile.h"

#include "meridolaunderx.h"
#include "xclient.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using e2e::LogMessages;
using e2e::MeridolaUnderX;
using e2e::WaitFor;

TEST_F(MeridolaUnderX, PlaysBothManualsIntoTheMidiMonitorAndKeepsItsSettings) {
    const int device = MonitorDevice();
    ASSERT_GE(device, 0);
    meridola = StartMeridola();
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    Xdotool({"windowfocus", "--sync", window});

    ChooseMidiOutput(window, device);
    Xdotool({"key", "--delay", "60", "q", "1", "z"});
    // Held for a second, "Q" auto-repeats: still one note-on and one note-off.
    Xdotool({"keydown", "q"});
    std::this_thread::sleep_for(1200ms);
    Xdotool({"keyup", "q"});
    std::this_thread::sleep_for(300ms);

    CloseWindow(window);
    ASSERT_EQ(WaitFor(meridola, 15s), 0);

    std::vector<std::string> expected{"C1 00",    "90 3C 64", "80 3C 64", "90 3B 64", "80 3B 64",
                                      "91 24 64", "81 24 64", "90 3C 64", "80 3C 64"};
    // Closing the device ends every note on every channel.
    for (int channel = 0; channel < 16; ++channel) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        expected.push_back(std::string("B") + kHex[channel] + " 7B 00");
    }
    EXPECT_EQ(LogMessages(testsupport::ReadFile(windir.file("MIDIMON.LOG"))), expected);

    const platform::TIniFile meridola_ini((program_dir / "MERIDOLA.INI").string());
    EXPECT_EQ(meridola_ini.ReadString("General", "UpperChan", ""), "1");
    EXPECT_EQ(meridola_ini.ReadString("General", "LowerChan", ""), "2");
    EXPECT_EQ(meridola_ini.ReadString("General", "LastPage", ""), "1");
    EXPECT_EQ(meridola_ini.ReadSection("Reverb parameters").size(), 28u);
    const platform::TIniFile sbwin("SBWIN.INI");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Type Variations", ""), "0 0");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Bass", ""), "6");
    EXPECT_EQ(sbwin.ReadString("AWE32", "Treble", ""), "6");
}

TEST_F(MeridolaUnderX, SecondCopyBringsTheFirstForwardAndTouchesNothing) {
    meridola = StartMeridola();
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    // Another program's window comes over it.
    e2e::CoveringWindow cover(x.display());
    ASSERT_TRUE(cover.ok());
    ASSERT_FALSE(cover.IsBelow(std::stoul(window)));

    // The first copy may still be at work on the card after its window shows (on a busy
    // machine): the files are taken once they stand still.
    auto before = Snapshot();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(250ms);
        auto now = Snapshot();
        if (now == before)
            break;
        before = std::move(now);
    }
    const pid_t second = StartMeridola();
    EXPECT_EQ(WaitFor(second, 10s), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Xdotool({"search", "--onlyvisible", "--name", "^Meridola \\(2nd try\\)$"}), window);
    bool forward = false;
    for (int i = 0; i < 50 && !forward; ++i) {
        std::this_thread::sleep_for(50ms);
        forward = cover.IsBelow(std::stoul(window));
    }
    EXPECT_TRUE(forward) << "the first copy's window did not come forward";

    CloseWindow(window);
    EXPECT_EQ(WaitFor(meridola, 15s), 0);
}

// Premultiplied, as the two sides store the icon's pixels between them: a colour under alpha
// near 0 is not kept, so a straight comparison of such pixels would mean nothing.
std::array<int, 4> Premultiplied(std::uint32_t argb) {
    const int a = static_cast<int>(argb >> 24);
    auto channel = [&](int shift) {
        return (static_cast<int>((argb >> shift) & 0xFF) * a + 127) / 255;
    };
    return {a, channel(16), channel(8), channel(0)};
}

// The window manager and the task bar get the shipped icon (rendered from packaging/icons) in
// every size the package installs, not Qt's own.
TEST_F(MeridolaUnderX, TheWindowCarriesTheShippedIconInEverySize) {
    meridola = StartMeridola();
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    const std::vector<e2e::WindowIconImage> icons =
        e2e::WindowIcons(x.display(), std::stoul(window));
    CloseWindow(window);
    EXPECT_EQ(WaitFor(meridola, 15s), 0);

    ASSERT_FALSE(icons.empty()) << "the window has no _NET_WM_ICON";
    std::size_t sizes = 0;
    for (const auto& entry : fs::directory_iterator(MERIDOLA_ICON_DIR)) {
        QImage shipped(QString::fromStdString((entry.path() / "meridola.png").string()));
        ASSERT_FALSE(shipped.isNull()) << entry.path();
        shipped = shipped.convertToFormat(QImage::Format_ARGB32);
        const auto shown = std::find_if(icons.begin(), icons.end(), [&](const auto& icon) {
            return icon.width == shipped.width() && icon.height == shipped.height();
        });
        ASSERT_NE(shown, icons.end()) << "no " << entry.path().filename() << " icon on the window";
        int worst = 0;
        for (int row = 0; row < shipped.height(); ++row)
            for (int column = 0; column < shipped.width(); ++column) {
                const auto want = Premultiplied(shipped.pixel(column, row));
                const auto got = Premultiplied(
                    shown->argb[static_cast<std::size_t>(row * shipped.width() + column)]);
                for (std::size_t c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(want[c] - got[c]));
            }
        EXPECT_LE(worst, 2) << entry.path().filename()
                            << ": the pixels differ from the shipped icon";
        ++sizes;
    }
    EXPECT_EQ(icons.size(), sizes);
}

// A program folder the user cannot write to, as an installed program's is: the settings live
// in the user's configuration folder, start there from the shipped MERIDOLA.INI, and are read
// back from there at the next start. As root (who writes anywhere) the program runs as nobody.
class MeridolaInReadOnlyFolder : public MeridolaUnderX {
protected:
    static constexpr uid_t kNobody = 65534;
    fs::path home = testsupport::MakeTempFolder("meridola-home");
    fs::path user_dir = home / "config" / "meridola";
    uid_t user = geteuid() == 0 ? kNobody : 0;

    void SetUp() override {
        MeridolaUnderX::SetUp();
        fs::create_directories(home / "config");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        // Root's folder, which the user may enter but not write to; or the user's own, made
        // read-only.
        if (user == 0)
            fs::permissions(program_dir, fs::perms::owner_read | fs::perms::owner_exec);
        else
            fs::permissions(program_dir, fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    }
    void TearDown() override {
        fs::permissions(program_dir, fs::perms::owner_all);
        MeridolaUnderX::TearDown();
        fs::remove_all(home);
    }
    // What the test made as root becomes the user's, as their own files would be.
    void HandOver() {
        if (user == 0)
            return;
        for (const fs::path& root : {windir.path(), home}) {
            ASSERT_EQ(lchown(root.c_str(), user, user), 0);
            for (const auto& entry : fs::recursive_directory_iterator(root))
                ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
        }
    }
    pid_t Start() {
        HandOver();
        return StartMeridola({{"HOME", home.string()},
                              {"XDG_CONFIG_HOME", (home / "config").string()},
                              {"XDG_RUNTIME_DIR", (home / "runtime").string()}},
                             user);
    }
};

TEST_F(MeridolaInReadOnlyFolder, SavesInTheUsersFolderAndReadsItBackAtTheNextStart) {
    const std::string shipped = testsupport::ReadFile(program_dir / "MERIDOLA.INI");
    // Asked while the folder is still the test's own: this user refuses another's folder.
    const int device = MonitorDevice();
    ASSERT_GE(device, 0);
    meridola = Start();
    std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window";
    CloseWindow(window);
    ASSERT_EQ(WaitFor(meridola, 15s), 0);

    // Saved in the user's folder, from the shipped defaults; nothing beside the program.
    {
        const platform::TIniFile saved((user_dir / "MERIDOLA.INI").string());
        EXPECT_EQ(saved.ReadString("General", "UpperChan", ""), "1");
        EXPECT_EQ(saved.ReadSection("Reverb parameters").size(), 28u);
        EXPECT_TRUE(fs::exists(user_dir / "MIXER.DAT"));
    }
    EXPECT_EQ(testsupport::ReadFile(program_dir / "MERIDOLA.INI"), shipped);
    EXPECT_EQ(std::distance(fs::directory_iterator(program_dir), fs::directory_iterator()), 2);

    // The upper manual on channel 4, as a run before might have left it, in a file whose name
    // a user wrote in lower case: the next start finds it, reads it, and saves into it.
    // Written as the user: a program refuses to write into another user's folder.
    const pid_t as_user = fork();
    if (as_user == 0) {
        if (user != 0 && (setgid(user) != 0 || setuid(user) != 0))
            _exit(2);
        platform::TIniFile((user_dir / "MERIDOLA.INI").string())
            .WriteString("General", "UpperChan", "4");
        _exit(0);
    }
    int written = -1;
    waitpid(as_user, &written, 0);
    ASSERT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
    fs::rename(user_dir / "MERIDOLA.INI", user_dir / "meridola.ini");
    meridola = Start();
    window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no MERIDOLA window at the second start";
    ChooseMidiOutput(window, device);
    Xdotool({"key", "q"});
    std::this_thread::sleep_for(300ms);
    CloseWindow(window);
    ASSERT_EQ(WaitFor(meridola, 15s), 0);

    const std::vector<std::string> played =
        LogMessages(testsupport::ReadFile(windir.file("MIDIMON.LOG")));
    EXPECT_NE(std::find(played.begin(), played.end(), "93 3C 64"), played.end());
    EXPECT_EQ(std::find(played.begin(), played.end(), "90 3C 64"), played.end());
    EXPECT_EQ(platform::TIniFile((user_dir / "meridola.ini").string())
                  .ReadString("General", "UpperChan", ""),
              "4");
    EXPECT_FALSE(fs::exists(user_dir / "MERIDOLA.INI"));
    EXPECT_EQ(testsupport::ReadFile(program_dir / "MERIDOLA.INI"), shipped);
}

} // namespace
