// The key hook on a real X server (Xvfb of the test's own, keys pressed through XTest): the
// server grants detectable auto-repeat, so a release ends its note at once and a held key's
// repeats play nothing.
#include "keyboard/keyboardpiano.h"
#include "station/context.h"
#include "station/midiout.h"
#include "tests/support/nullportbus.h"
#include "tests/support/xkeyboard.h"
#include "tests/support/xvfb.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr unsigned kKeyQ = 24; // X key code of Q

testsupport::Xvfb* server = nullptr;

// The display and the application, started once the tests run (not when they are listed).
class X11Environment : public ::testing::Environment {
public:
    void SetUp() override {
        xvfb_ = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
        server = xvfb_.get();
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "test_keyhook_x11";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        application_.reset();
        server = nullptr;
        xvfb_.reset();
    }

private:
    std::unique_ptr<testsupport::Xvfb> xvfb_;
    std::unique_ptr<QApplication> application_;
};

// Counts the key events the window system delivers to the window, before the hook sees them.
class KeyCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->isWindowType() && event->type() == QEvent::KeyPress)
            ++presses;
        if (watched->isWindowType() && event->type() == QEvent::KeyRelease)
            ++releases;
        return false;
    }
    int presses = 0;
    int releases = 0;
};

// The hook as the program installs it, noting whether the note-off had gone out by the time
// the release was handled.
class WatchedHook : public keyboard::KeyHook {
public:
    WatchedHook(station::AppContext& ctx, const std::vector<std::uint32_t>& sent)
        : keyboard::KeyHook(ctx), sent_(sent) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool handled = keyboard::KeyHook::eventFilter(watched, event);
        if (watched->isWindowType() && event->type() == QEvent::KeyRelease)
            off_when_released = !sent_.empty() && (sent_.back() & 0xF0) == 0x80;
        return handled;
    }
    bool off_when_released = false;

private:
    const std::vector<std::uint32_t>& sent_;
};

class KeyHookOnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(keyboard.ok()) << "no XTest on the display";
        midi.UseManager = true;
        ctx.CaptureKeys = true;
        window.setGeometry(0, 0, 200, 100);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        hook = std::make_unique<WatchedHook>(ctx, sent);
        qApp->installEventFilter(hook.get());
        qApp->installEventFilter(&counter); // runs first
    }
    void TearDown() override {
        qApp->removeEventFilter(&counter);
        if (hook)
            qApp->removeEventFilter(hook.get());
    }

    std::vector<std::uint32_t> sent;
    station::MidiOutput midi{[this](std::uint32_t m) { sent.push_back(m); }};
    testsupport::NullPortBus bus;
    station::AppContext ctx{midi, bus};
    testsupport::XKeyboard keyboard{server != nullptr ? server->display() : std::string()};
    QWidget window;
    KeyCounter counter;
    std::unique_ptr<WatchedHook> hook;
};

TEST_F(KeyHookOnXServer, AHeldKeyRepeatsAsPressesAloneAndItsReleaseEndsTheNoteAtOnce) {
    EXPECT_FALSE(hook->WaitsForRepeatPress()); // the server granted detectable auto-repeat
    ASSERT_TRUE(keyboard.SetRepeat(100, 20));
    keyboard.Press(kKeyQ);
    // Held: the server repeats the key; each repeat is a press with no release before it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return counter.presses >= 6; }, 10000));
    EXPECT_EQ(counter.releases, 0);
    keyboard.Release(kKeyQ);
    EXPECT_TRUE(QTest::qWaitFor([this] { return counter.releases == 1; }, 10000));
    // One note-on for the whole hold, and the note-off sent while the release was handled.
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80}));
    EXPECT_TRUE(hook->off_when_released);
    // Struck again: a new note.
    keyboard.Press(kKeyQ);
    keyboard.Release(kKeyQ);
    EXPECT_TRUE(QTest::qWaitFor([this] { return counter.releases == 2; }, 10000));
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80, 0x643C90, 0x643C80}));
}

TEST_F(KeyHookOnXServer, AKeyHeldWhileAnotherWindowTakesTheKeyboardEndsItsNote) {
    keyboard.Press(kKeyQ);
    ASSERT_TRUE(QTest::qWaitFor([this] { return counter.presses >= 1; }, 10000));
    ASSERT_EQ(sent, (std::vector<std::uint32_t>{0x643C90}));
    keyboard.TakeFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.isActiveWindow(); }, 10000));
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80}));
    // The release reaches the other program: nothing more is sent.
    keyboard.Release(kKeyQ);
    QTest::qWait(50);
    EXPECT_EQ(counter.releases, 0);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80}));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new X11Environment);
    return RUN_ALL_TESTS();
}
