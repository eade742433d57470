// QUINTARO's build of the binding: the same operations, never a box.
#include "tests/support/gtestaccess.h"

#include "access/awemanager.h"
#include "platform/userservices.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"
#include "tests/unit/aweman/fakemanager.h"

namespace {

TEST(SilentBinding, FailuresShowNothingAndKeepTheResult) {
    testsupport::TempWindowsDirectory windir;
    testsupport::ScriptedUserServices user;
    platform::SetUserServices(&user);
    awemantest::InstallManager(windir, FAKE_AWEMAN);
    ASSERT_TRUE(access::AweOpen());
    {
        awemantest::FakeFailures fail("902,906,907,908,910");
        access::AweLoadBank(1, "/banks/piano.sbk");
        EXPECT_EQ(access::AweLastResult, 77u);
        EXPECT_EQ(access::AweGetEmulation(), 0);
        EXPECT_EQ(access::AweLastResult, 77u);
        access::AweSetEmulation(1);
        access::AweClearUserBank(1);
        EXPECT_EQ(access::AweLastResult, 77u);
        access::AweClose();
        EXPECT_EQ(access::AweLastResult, 77u);
    }
    EXPECT_TRUE(user.Boxes().empty());
    platform::SetUserServices(nullptr);
}

TEST(SilentBinding, OpensTheCardsLibraryAndWorks) {
    testsupport::TempWindowsDirectory windir;
    ASSERT_TRUE(access::AweOpen());
    access::AweSetEmulation(2);
    EXPECT_EQ(access::AweLastResult, 0u);
    EXPECT_EQ(access::AweGetEmulation(), 2);
    access::AweClose();
    EXPECT_EQ(access::AweLastResult, 0u);
}

TEST(SilentBinding, WithoutTheLibraryOpenFails) {
    testsupport::TempWindowsDirectory windir;
    awemantest::InstallManager(windir, {});
    EXPECT_FALSE(access::AweOpen());
}

} // namespace
