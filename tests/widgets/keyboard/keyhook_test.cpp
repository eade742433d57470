// The key hook on X11, where an auto-repeat is a release and a press with one time stamp that
// Qt may fail to pair when the machine is busy.
#include "keyboard/keyboardpiano.h"
#include "station/context.h"
#include "station/midiout.h"
#include "tests/support/nullportbus.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr quint32 kScanCodeQ = 24;

class KeyHookOnX11 : public ::testing::Test {
protected:
    KeyHookOnX11() : midi([this](std::uint32_t m) { sent.push_back(m); }), ctx(midi, bus) {
        midi.UseManager = true;
        ctx.CaptureKeys = true;
        window.show();
        qApp->installEventFilter(&hook);
    }
    ~KeyHookOnX11() override { qApp->removeEventFilter(&hook); }

    // A key event as X11 delivers it, never marked as a repeat.
    void Send(QEvent::Type type, quint64 timestamp) {
        QKeyEvent event(type, Qt::Key_Q, Qt::NoModifier, kScanCodeQ, 0, 0, "q");
        event.setTimestamp(timestamp);
        QApplication::sendEvent(window.windowHandle(), &event);
    }

    std::vector<std::uint32_t> sent;
    station::MidiOutput midi;
    testsupport::NullPortBus bus;
    station::AppContext ctx;
    QWidget window;
    keyboard::KeyHook hook{ctx, true};
};

TEST_F(KeyHookOnX11, AnUnpairedRepeatIsNoKeyUpAndItsPressPlaysNothing) {
    Send(QEvent::KeyPress, 1000);
    for (quint64 t = 1660; t < 1800; t += 40) { // the repeats: release and press at one time
        Send(QEvent::KeyRelease, t);
        Send(QEvent::KeyPress, t);
    }
    Send(QEvent::KeyRelease, 2000);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90}));
    // The last release had no press of its time after it: its note-off follows a moment later.
    QTest::qWait(100);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80}));
}

TEST_F(KeyHookOnX11, APressAtAnotherTimeEndsTheWaitingNoteFirst) {
    Send(QEvent::KeyPress, 1000);
    Send(QEvent::KeyRelease, 1100);
    Send(QEvent::KeyPress, 1105); // struck again at once
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80, 0x643C90}));
    Send(QEvent::KeyRelease, 1200);
    hook.FlushPendingRelease(); // as the window does before it closes the device
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80, 0x643C90, 0x643C80}));
}

} // namespace
