/*
 * Checks the user services, the message boxes, beeps, cursor and file dialogs a program reaches
 * through `User()`, in two forms. With `SetUserServices(nullptr)` the terminal form answers by
 * itself and writes to standard error; the scripted form records each request and answers from
 * queues the test fills. The choice is shared by the whole process, so a test picks its form
 * before it calls anything else. Both forms fall back on `FirstButton` when no one answers, which
 * the parameterised cases pin down.
 */
#include "platform/windows/userservices.h"
#include "tests/support/scripteduserservices.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

// `buttons` is a mask of mb flags, and `names` is the text a box shows for it, joined with
// slashes.
struct FirstButtonCase {
    unsigned buttons;
    MsgResult expected;
    const char* names;
};

class BoxButtons : public testing::TestWithParam<FirstButtonCase> {};

TEST_P(BoxButtons, UnansweredBoxTakesItsFirstButton) {
    EXPECT_EQ(FirstButton(GetParam().buttons), GetParam().expected);
    EXPECT_EQ(ButtonNames(GetParam().buttons), GetParam().names);
}

// The order is a fixed one, not the one the flags are written in: Abort, Retry and Ignore together
// start with Retry. An empty mask counts as OK.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxButtons,
    testing::Values(FirstButtonCase{mbOK, MsgResult::OK, "OK"},
                    FirstButtonCase{0, MsgResult::OK, "OK"},
                    FirstButtonCase{mbYes | mbNo, MsgResult::Yes, "Yes/No"},
                    FirstButtonCase{mbNo | mbCancel, MsgResult::No, "No/Cancel"},
                    FirstButtonCase{mbOK | mbCancel, MsgResult::OK, "OK/Cancel"},
                    FirstButtonCase{mbAbort | mbRetry | mbIgnore, MsgResult::Retry,
                                    "Retry/Abort/Ignore"},
                    FirstButtonCase{mbIgnore | mbNo, MsgResult::Ignore, "Ignore/No"},
                    FirstButtonCase{mbCancel, MsgResult::Cancel, "Cancel"}));

// Runs `body` with standard error going to a pipe; returns what was written.
template <typename Body> std::string CaptureStandardError(Body body) {
    // Text still buffered from before must leave now, or it would end up in the pipe.
    fflush(stderr);
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    const int saved = dup(STDERR_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    // Descriptor 2 is now the one write end left in this process. Restoring it below closes that
    // end, so the read loop meets the end of the data instead of waiting forever.
    close(pipe_fds[1]);
    // Nothing reads until the body returns, so its output has to fit in the pipe's buffer.
    body();
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    return text;
}

TEST(TerminalUserServices, BoxIsOneLineOnStandardError) {
    SetUserServices(nullptr);
    MsgResult ok = MsgResult::None, question = MsgResult::None;
    const std::string err = CaptureStandardError([&] {
        MessageBoxRequest request;
        request.type = MsgType::Information;
        request.caption = "Driver information";
        request.text = "Quintaro version 1.0 beta";
        ok = User().MessageBox(request);
        request.type = MsgType::Confirmation;
        // The line break must come out as a space, to keep the box on one line. The caption stays
        // from the first request.
        request.text = "Delete the file\nbank.sbk ?";
        request.buttons = mbYes | mbNo;
        question = User().MessageBox(request);
        MessageBeep();
    });
    // The closing `\a` is the beep, which adds no line break.
    EXPECT_EQ(err, "Driver information: Quintaro version 1.0 beta [OK]\n"
                   "Driver information: Delete the file bank.sbk ? [Yes/No]\n\a");
    EXPECT_EQ(ok, MsgResult::OK);
    EXPECT_EQ(question, MsgResult::Yes);
}

TEST(TerminalUserServices, KeepsTheCursorAndCancelsDialogs) {
    SetUserServices(nullptr);
    User().SetCursor(Cursor::Wait);
    EXPECT_EQ(User().GetCursor(), Cursor::Wait);
    User().SetCursor(Cursor::Arrow);
    EXPECT_EQ(User().GetCursor(), Cursor::Arrow);
    EXPECT_EQ(User().OpenFileDialog({}), std::nullopt);
    EXPECT_EQ(User().SaveFileDialog({}), std::nullopt);
}

TEST(ScriptedUserServices, RecordsEverythingAndAnswersFromItsQueue) {
    {
        // The inner scope ends the scripted services before the last checks, which need the
        // terminal ones back.
        testsupport::ScriptedUserServices scripted;
        SetUserServices(&scripted);
        scripted.QueueAnswer(MsgResult::No);
        EXPECT_EQ(ShowMessage(MsgType::Confirmation, "Sure ?", mbYes | mbNo), MsgResult::No);
        // The one queued answer is used up, so the box takes its first button, Yes.
        EXPECT_EQ(ShowMessage(MsgType::Confirmation, "Again ?", mbYes | mbNo), MsgResult::Yes);
        MessageBeep();
        User().SetCursor(Cursor::Wait);
        User().SetCursor(Cursor::Arrow);
        scripted.QueueOpenFile("/tmp/a.syx");
        EXPECT_EQ(User().OpenFileDialog({"Open", "SysEx|*.syx", "syx", "/tmp", ""}), "/tmp/a.syx");
        // No save file was queued: the dialog counts as cancelled but is still recorded.
        EXPECT_EQ(User().SaveFileDialog({}), std::nullopt);

        const auto boxes = scripted.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].type, MsgType::Confirmation);
        EXPECT_EQ(boxes[0].text, "Sure ?");
        EXPECT_EQ(boxes[0].buttons, unsigned(mbYes | mbNo));
        EXPECT_EQ(scripted.Beeps(), 1);
        EXPECT_EQ(scripted.CursorChanges(), (std::vector<Cursor>{Cursor::Wait, Cursor::Arrow}));
        ASSERT_EQ(scripted.OpenRequests().size(), 1u);
        EXPECT_EQ(scripted.OpenRequests()[0].filter, "SysEx|*.syx");
        EXPECT_EQ(scripted.SaveRequests().size(), 1u);
    }
    // Gone with the scripted services: the terminal ones are back.
    EXPECT_EQ(User().OpenFileDialog({}), std::nullopt);
    EXPECT_EQ(User().GetCursor(), Cursor::Arrow);
}

} // namespace
