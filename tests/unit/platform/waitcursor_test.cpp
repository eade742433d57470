/*
 * Checks that a `WaitCursor` shows the hourglass for its scope and then restores the cursor it
 * found, also when nested or left by an exception. The fixture installs scripted user services,
 * whose record of cursor changes shows each step.
 */
#include "platform/windows/waitcursor.h"

#include "tests/support/scripteduserservices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using platform::Cursor;

class WaitCursorTest : public testing::Test {
protected:
    testsupport::ScriptedUserServices user;
    void SetUp() override { platform::SetUserServices(&user); }
    void TearDown() override { platform::SetUserServices(nullptr); }
};

TEST_F(WaitCursorTest, TheHourglassLastsTheScopeAndTheCursorBeforeComesBack) {
    {
        platform::WaitCursor outer;
        EXPECT_EQ(platform::User().GetCursor(), Cursor::Wait);
        { platform::WaitCursor nested; }
        // The nested one gives back the hourglass it found.
        EXPECT_EQ(platform::User().GetCursor(), Cursor::Wait);
    }
    EXPECT_EQ(platform::User().GetCursor(), Cursor::Arrow);
    // In order: outer sets Wait, nested sets Wait, nested restores Wait, outer restores Arrow.
    EXPECT_EQ(user.CursorChanges(),
              (std::vector<Cursor>{Cursor::Wait, Cursor::Wait, Cursor::Wait, Cursor::Arrow}));
}

TEST_F(WaitCursorTest, AnOperationThatThrowsStillGivesTheCursorBack) {
    EXPECT_THROW(
        {
            platform::WaitCursor wait;
            throw std::runtime_error("card gone");
        },
        std::runtime_error);
    EXPECT_EQ(platform::User().GetCursor(), Cursor::Arrow);
}

} // namespace
