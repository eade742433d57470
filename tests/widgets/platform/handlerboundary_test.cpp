// An exception that leaves a handler ends that handler only: its text in an error box, and the
// program goes on. The test runs under the program's own application object.
#include "controls/newspin.h"
#include "platform/qt/guardedapplication.h"
#include "tests/support/scripteduserservices.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The scripted services take the place of real message boxes and record each request, so a test
// can read the boxes back and nobody has to close them.
class HandlerBoundary : public testing::Test {
protected:
    testsupport::ScriptedUserServices user;
    QWidget window;

    void SetUp() override {
        platform::SetUserServices(&user);
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The services are a member of the fixture, so the global pointer is cleared before they are
    // destroyed.
    void TearDown() override { platform::SetUserServices(nullptr); }
};

TEST_F(HandlerBoundary, AClickHandlerThatThrowsShowsItsTextAndTheNextClickStillWorks) {
    auto* button = new QPushButton(QStringLiteral("Load"), &window);
    button->setGeometry(10, 10, 80, 24);
    button->show();
    int calls = 0;
    QObject::connect(button, &QPushButton::clicked, [&calls] {
        // Counted before the throw, so the failing click counts too: the first call throws, the
        // second passes, which makes two calls and one box.
        if (++calls == 1)
            throw std::runtime_error("Cannot read the bank !");
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].type, platform::MsgType::Error);
    EXPECT_EQ(user.Boxes()[0].text, "Cannot read the bank !");
    EXPECT_EQ(user.Boxes()[0].buttons, unsigned(platform::mbOK));
}

TEST_F(HandlerBoundary, AnExceptionWithoutATextShowsTheGeneralOne) {
    QTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, [&fired] {
        // Set before the throw; otherwise the wait below would run into its timeout.
        fired = true;
        // An int is no std::exception and carries no text, so the box has to fall back on
        // kUnexpectedError.
        throw 42;
    });
    timer.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(fired, 5000);
    EXPECT_EQ(user.BoxTexts(), std::vector<std::string>{platform::kUnexpectedError});
}

TEST_F(HandlerBoundary, ASpinButtonWhoseRepeatThrowsStopsRepeatingAfterOneBox) {
    auto* button = new controls::TSpinBtn(&window);
    button->setGeometry(10, 40, 14, 26);
    button->show();
    int calls = 0;
    button->OnUpClick = [&calls](QObject*) {
        // The press itself passes; the first repeat from the timer fails.
        if (++calls == 2)
            throw std::runtime_error("Cannot set the level !");
    };
    // The point lies in the upper part of the 26 pixel high button. The button stays held until
    // the end of the test, so it is the exception that stops the repeating, not a release.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(7, 3));
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 5000);
    // Looks for the repeat timer among the button's children, so the timer must have the button as
    // its parent.
    auto* timer = button->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    QTest::qWait(250); // more than two repeat intervals
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(user.BoxTexts(), std::vector<std::string>{"Cannot set the level !"});
    // The release after the failure still has to clear the pressed state.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(7, 3));
    EXPECT_FALSE(button->UpPressed());
}

} // namespace
