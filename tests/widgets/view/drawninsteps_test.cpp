// The strips and the keyboard draw only what changed into an image of their own: what they
// show after a change looks the same as the same state drawn whole.
#include "view/channelstrip.h"
#include "view/keyboardview.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

QImage Shot(QWidget& widget) {
    QApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct StripStep {
    const char* what;
    std::function<void(view::ChannelState&)> change;
    bool lit;
};

TEST(ViewDrawnInSteps, AStripAfterAChangeLooksAsDrawnWhole) {
    const std::vector<StripStep> steps = {
        {"volume", [](view::ChannelState& s) { s.volume = 3; }, false},
        {"pan and bend", [](view::ChannelState& s) { s.pan = 0, s.bend = 16383; }, false},
        {"light", [](view::ChannelState&) {}, true},
        {"keys and pedal", [](view::ChannelState& s) { s.held.set(60), s.sustain = true; }, true},
        {"program", [](view::ChannelState& s) { s.program = 40, s.reverb = 127; }, false},
        {"every bar",
         [](view::ChannelState& s) {
             s.volume = 0, s.pan = 127, s.expression = 1, s.reverb = 0, s.chorus = 127;
             s.bend = 0;
         },
         true},
    };
    view::ChannelState base;
    base.held.set(40);
    for (const bool chosen : {false, true}) {
        for (const StripStep& step : steps) {
            view::ChannelState changed = base;
            step.change(changed);
            view::ChannelStrip stepped(3), whole(3);
            for (view::ChannelStrip* strip : {&stepped, &whole}) {
                strip->resize(strip->sizeHint());
                strip->SetChosen(chosen);
                strip->show();
            }
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&stepped));
            stepped.Show(base, false, QStringLiteral("Piano"));
            Shot(stepped);
            stepped.Show(changed, step.lit, QStringLiteral("Piano"));
            whole.Show(changed, step.lit, QStringLiteral("Piano")); // a new name: drawn whole
            EXPECT_EQ(Shot(stepped), Shot(whole)) << step.what << (chosen ? ", chosen" : "");
        }
    }
}

TEST(ViewDrawnInSteps, TheKeyboardAfterKeysChangeLooksAsDrawnWhole) {
    std::array<std::bitset<128>, 16> before{}, after{};
    before[0].set(60).set(61).set(64); // C4, C#4 and E4 on the chosen channel
    before[2].set(61).set(70);         // marks of another channel
    after[0].set(61).set(62).set(65);  // C4 and E4 let go, D4 and F4 struck
    after[2].set(60).set(70);
    after[5].set(61).set(108); // the highest key
    view::KeyboardView stepped, whole;
    for (view::KeyboardView* keys : {&stepped, &whole}) {
        keys->resize(keys->sizeHint());
        keys->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stepped));
    stepped.Show(before, 0);
    Shot(stepped);
    stepped.Show(after, 0);
    whole.Show(after, 7);
    whole.Show(after, 0); // another channel chosen: drawn whole
    EXPECT_EQ(Shot(stepped), Shot(whole));

    // A key played with the mouse and let go is drawn back as it was.
    const QRect cs4 = stepped.KeyRect(63);
    QTest::mousePress(&stepped, Qt::LeftButton, {}, cs4.center());
    EXPECT_NE(Shot(stepped), Shot(whole));
    QTest::mouseRelease(&stepped, Qt::LeftButton, {}, cs4.center());
    EXPECT_EQ(Shot(stepped), Shot(whole));
}

} // namespace
