/*
 * Checks the Qt side of the services a user meets: file dialog filters, message boxes, the wait
 * cursor, and the notice one running instance gets from another. A single QApplication, made by a
 * global test environment before the first test, serves all of them. A message box blocks its
 * caller in a nested event loop, so a box test first queues an answer with AnswerNextBox and then
 * calls MessageBox; the queued callback notes what the box shows and closes it. The instance test
 * forks a child process to play the second instance and then pumps events until the callback
 * arrives.
 */
#include "platform/qt/qtuserservices.h"
#include "platform/qt/singleinstancenotifier.h"
#include "tests/support/testwindir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class QtEnvironment : public testing::Environment {
public:
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // rather than locals of this method.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_platform_qt";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        QApplication::setApplicationDisplayName("MERIDOLA");
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

// Registered while globals are initialised, before the tests run. googletest takes ownership of
// the environment, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const qt_environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

struct FilterCase {
    const char* filter;
    const char* expected;
};

class QtFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(QtFilter, BecomesQtsForm) {
    EXPECT_EQ(ToQtFilter(GetParam().filter).toStdString(), GetParam().expected);
}

// Parts of the filter alternate between description and patterns. Semicolons turn into spaces,
// pairs are joined by ";;" and *.* becomes *. A description that already carries its pattern does
// not get it twice, an empty description is replaced by the pattern, and a pair with no pattern is
// dropped.
INSTANTIATE_TEST_SUITE_P(Cases, QtFilter,
                         testing::Values(FilterCase{"SysEx files|*.syx", "SysEx files (*.syx)"},
                                         FilterCase{"Banks|*.sbk;*.sf2|All files|*.*",
                                                    "Banks (*.sbk *.sf2);;All files (*)"},
                                         FilterCase{"MIDI files (*.mid)|*.mid",
                                                    "MIDI files (*.mid)"},
                                         FilterCase{"|*.fxr", "*.fxr (*.fxr)"}, FilterCase{"", ""},
                                         FilterCase{"Odd|", ""}));

// What a user sees in the box that is open; then a click on the button with `click`'s text
// (or Escape when `click` is empty).
struct SeenBox {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    QStringList buttons;
    QString default_button;
};

// Call this before MessageBox: the zero timer fires inside the box's own event loop. `seen` is
// captured by reference and must outlive the box, while `click` is copied. With no message box
// active, `shown` stays false.
void AnswerNextBox(SeenBox& seen, const QString& click) {
    QTimer::singleShot(0, [&seen, click] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen.shown = true;
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        if (box->defaultButton() != nullptr)
            seen.default_button = box->defaultButton()->text();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (b->text() == click)
                target = b;
        }
        // Button order depends on the platform's style, so the texts are sorted before a test
        // compares them.
        seen.buttons.sort();
        // A text that matches no button also ends in Escape.
        if (target != nullptr)
            QTest::mouseClick(target, Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
}

MessageBoxRequest Box(MsgType type, const char* text, unsigned buttons, const char* caption = "") {
    MessageBoxRequest request;
    request.type = type;
    request.text = text;
    request.buttons = buttons;
    request.caption = caption;
    return request;
}

TEST(QtUserServices, QuestionHasExactlyYesAndNoAndReportsTheClick) {
    QtUserServices services;
    SeenBox seen;
    AnswerNextBox(seen, "&No");
    // The text holds characters that rich text would read as markup; they must reach the box
    // unchanged.
    EXPECT_EQ(services.MessageBox(Box(MsgType::Confirmation, "Delete <a&b>.sbk ?", mbYes | mbNo)),
              MsgResult::No);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.title, "MERIDOLA"); // no caption: the application's title
    EXPECT_EQ(seen.text, "Delete <a&b>.sbk ?");
    EXPECT_EQ(seen.buttons, (QStringList{"&No", "&Yes"}));
    EXPECT_EQ(seen.default_button, "&Yes");
}

TEST(QtUserServices, ErrorBoxHasItsIconCaptionAndOK) {
    QtUserServices services;
    SeenBox seen;
    AnswerNextBox(seen, "&OK");
    EXPECT_EQ(services.MessageBox(Box(MsgType::Error, "Cannot open MIDI device !", mbOK, "Error")),
              MsgResult::OK);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, "Error");
    EXPECT_EQ(seen.buttons, (QStringList{"&OK"}));
}

// With OK and Cancel, Escape means Cancel; with Yes and No there is no Cancel, and it means No.
// `seen` is not cleared between the two boxes, so its button list would hold both sets.
TEST(QtUserServices, EscapeAnswersCancelOrNo) {
    QtUserServices services;
    SeenBox seen;
    AnswerNextBox(seen, "");
    EXPECT_EQ(services.MessageBox(Box(MsgType::Warning, "Go on ?", mbOK | mbCancel)),
              MsgResult::Cancel);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    AnswerNextBox(seen, "");
    EXPECT_EQ(services.MessageBox(Box(MsgType::Confirmation, "Sure ?", mbYes | mbNo)),
              MsgResult::No);
}

// Qt stacks override cursors. Had the second Wait pushed another, the single Arrow would leave one
// behind and the final null check would fail.
TEST(QtUserServices, WaitCursorOverridesAndArrowRestores) {
    QtUserServices services;
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    services.SetCursor(Cursor::Wait);
    services.SetCursor(Cursor::Wait); // a second Wait does not stack
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(services.GetCursor(), Cursor::Wait);
    services.SetCursor(Cursor::Arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(services.GetCursor(), Cursor::Arrow);
}

TEST(SingleInstanceNotifier, CallsBackWhenASecondInstanceAsks) {
    testsupport::TempWindowsDirectory windir;
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    int activations = 0;
    SingleInstanceNotifier notifier(first, [&] { ++activations; });
    const pid_t child = fork();
    // The child leaves through _exit, so it runs none of the exit handlers or static destructors
    // inherited from the test process. Code 0 means that Acquire refused the second instance.
    if (child == 0) {
        SingleInstance second;
        _exit(second.Acquire() ? 1 : 0);
    }
    int status = 0;
    // The parent handles no events while it waits here, so the child must be able to finish
    // without an answer from it. The callback is due in the event loop below, which gives up after
    // five seconds.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QElapsedTimer timer;
    timer.start();
    while (activations == 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstanceNotifier, BringsAMinimisedWindowBack) {
    QWidget window;
    window.showMinimized();
    BringWindowForward(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

} // namespace
