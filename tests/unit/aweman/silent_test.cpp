// The binding as QUINTARO has it, with a silent reporter: the same operations, never a box.
#include <gtest/gtest.h>

#include "access/awemanager.h"
#include "platform/windows/userservices.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"
#include "tests/unit/aweman/fakemanager.h"

namespace {

// The manager is a fixture member and outlives the directory and recorder that a test makes as
// locals, so a test that opens it closes it before it ends.
class SilentBinding : public ::testing::Test {
protected:
    awe::SilentReporter reporter;
    awe::AweManager manager{reporter};
};

TEST_F(SilentBinding, FailuresShowNothingAndKeepTheResult) {
    testsupport::TempWindowsDirectory windir;
    testsupport::ScriptedUserServices user;
    // The recorder is installed although the reporter is silent, so that a box shown by mistake
    // would be counted.
    platform::SetUserServices(&user);
    awemantest::InstallManager(windir, FAKE_AWEMAN);
    ASSERT_TRUE(manager.AweOpen());
    {
        // 902 is the close, which is why AweClose is called inside this scope.
        awemantest::FakeFailures fail("902,906,907,908,910");
        manager.AweLoadBank(1, "/banks/piano.sbk");
        EXPECT_EQ(manager.AweLastResult(), 77u);
        EXPECT_EQ(manager.AweGetEmulation(), 0);
        EXPECT_EQ(manager.AweLastResult(), 77u);
        manager.AweSetEmulation(1);
        manager.AweClearUserBank(1);
        EXPECT_EQ(manager.AweLastResult(), 77u);
        manager.AweClose();
        // The result of the failed close can still be read after the library is released.
        EXPECT_EQ(manager.AweLastResult(), 77u);
    }
    EXPECT_TRUE(user.Boxes().empty());
    // user is a local, so it must be withdrawn before it goes out of scope.
    platform::SetUserServices(nullptr);
}

TEST_F(SilentBinding, OpensTheCardsLibraryAndWorks) {
    testsupport::TempWindowsDirectory windir;
    // Nothing is installed over the link here, so the library that comes with the directory is
    // opened.
    ASSERT_TRUE(manager.AweOpen());
    manager.AweSetEmulation(2);
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_EQ(manager.AweGetEmulation(), 2);
    manager.AweClose();
    EXPECT_EQ(manager.AweLastResult(), 0u);
}

TEST_F(SilentBinding, WithoutTheLibraryOpenFails) {
    testsupport::TempWindowsDirectory windir;
    awemantest::InstallManager(windir, {});
    EXPECT_FALSE(manager.AweOpen());
}

// MERIDOLA's binding and QUINTARO's in one process, as when MERIDOLA plays to QUINTARO, on
// the card's own library: each keeps its library reference, last result and reporter.
TEST_F(SilentBinding, TwoBindingsInOneProcessKeepTheirOwnState) {
    testsupport::TempWindowsDirectory windir;
    testsupport::ScriptedUserServices user;
    platform::SetUserServices(&user);
    awe::MessageBoxReporter boxes;
    awe::AweManager meridola(boxes);
    ASSERT_TRUE(meridola.AweOpen());
    ASSERT_TRUE(manager.AweOpen());
    meridola.AweSetEmulation(1);
    // Fails right after a success on the other binding. With a shared last result, meridola would
    // show this failure below.
    manager.AweLoadBank(1, windir.file("missing.sbk").string());
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_EQ(meridola.AweLastResult(), 0u);
    EXPECT_TRUE(user.Boxes().empty());
    // The driver's close leaves MERIDOLA's binding open.
    manager.AweClose();
    // Still answers after the other binding's close, so the library stays loaded and this handle
    // stays valid.
    EXPECT_EQ(meridola.AweGetEmulation(), 1);
    EXPECT_EQ(meridola.AweLastResult(), 0u);
    meridola.AweLoadBank(1, windir.file("missing.sbk").string());
    // The same missing file that stayed silent above now gives one box, because this binding has
    // the other reporter.
    EXPECT_EQ(user.BoxTexts(), std::vector<std::string>{"Cannot load .SBK file !"});
    meridola.AweClose();
    platform::SetUserServices(nullptr);
}

} // namespace
