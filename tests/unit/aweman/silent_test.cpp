// QUINTARO's build of the binding: the same operations, never a box.
#include <gtest/gtest.h>

#include "access/awemanager.h"
#include "platform/windows/userservices.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"
#include "tests/unit/aweman/fakemanager.h"

namespace {

TEST(SilentBinding, FailuresShowNothingAndKeepTheResult) {
    testsupport::TempWindowsDirectory windir;
    testsupport::ScriptedUserServices user;
    platform::SetUserServices(&user);
    awemantest::InstallManager(windir, FAKE_AWEMAN);
    ASSERT_TRUE(awe::AweOpen());
    {
        awemantest::FakeFailures fail("902,906,907,908,910");
        awe::AweLoadBank(1, "/banks/piano.sbk");
        EXPECT_EQ(awe::AweLastResult, 77u);
        EXPECT_EQ(awe::AweGetEmulation(), 0);
        EXPECT_EQ(awe::AweLastResult, 77u);
        awe::AweSetEmulation(1);
        awe::AweClearUserBank(1);
        EXPECT_EQ(awe::AweLastResult, 77u);
        awe::AweClose();
        EXPECT_EQ(awe::AweLastResult, 77u);
    }
    EXPECT_TRUE(user.Boxes().empty());
    platform::SetUserServices(nullptr);
}

TEST(SilentBinding, OpensTheCardsLibraryAndWorks) {
    testsupport::TempWindowsDirectory windir;
    ASSERT_TRUE(awe::AweOpen());
    awe::AweSetEmulation(2);
    EXPECT_EQ(awe::AweLastResult, 0u);
    EXPECT_EQ(awe::AweGetEmulation(), 2);
    awe::AweClose();
    EXPECT_EQ(awe::AweLastResult, 0u);
}

TEST(SilentBinding, WithoutTheLibraryOpenFails) {
    testsupport::TempWindowsDirectory windir;
    awemantest::InstallManager(windir, {});
    EXPECT_FALSE(awe::AweOpen());
}

} // namespace
