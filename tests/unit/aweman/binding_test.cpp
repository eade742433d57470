// The binding against stand-in libraries that answer what the real one never does.
#include <gtest/gtest.h>

#include "access/awemanager.h"
#include "platform/windows/userservices.h"
#include "tests/support/scripteduserservices.h"
#include "tests/support/testwindir.h"
#include "tests/unit/aweman/fakemanager.h"

#include <functional>

namespace {

using awemantest::FakeFailures;
using awemantest::InstallManager;

// Each test gets its own Windows directory, recorded message boxes and a manager not yet opened.
// Tests that need the fake library call OpenFake first; the others run against a missing,
// entryless or refusing library.
class BindingTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUserServices(&user_); }
    void TearDown() override {
        // The close comes before the user services are withdrawn, because a failing close shows
        // its box through them. A test that closes the manager itself must set open_ to false.
        if (open_)
            manager.AweClose();
        // user_ dies with the fixture, so the pointer to it must not stay installed.
        platform::SetUserServices(nullptr);
    }
    // A failed ASSERT here leaves only this helper, not the test that called it; open_ then stays
    // false and TearDown skips the close.
    void OpenFake() {
        InstallManager(windir_, FAKE_AWEMAN);
        ASSERT_TRUE(manager.AweOpen());
        open_ = true;
    }

    testsupport::TempWindowsDirectory windir_;
    testsupport::ScriptedUserServices user_;
    awe::MessageBoxReporter reporter_;
    // Built from reporter_, so it must be declared after it: members are destroyed in reverse
    // order.
    awe::AweManager manager{reporter_};
    bool open_ = false;
};

TEST_F(BindingTest, WithoutTheLibraryOpenFailsSilently) {
    // An empty path makes InstallManager remove the link and put nothing in its place.
    InstallManager(windir_, {});
    EXPECT_FALSE(manager.AweOpen());
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(BindingTest, ALibraryWithoutTheEntryDoesNotOpen) {
    InstallManager(windir_, NOENTRY_AWEMAN);
    EXPECT_FALSE(manager.AweOpen());
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(BindingTest, ALibraryThatRefusesToOpenDoesNotOpen) {
    InstallManager(windir_, FAKE_AWEMAN);
    FakeFailures fail("901");
    EXPECT_FALSE(manager.AweOpen());
    // 77 is the fake's own failure code, so the binding must hand on the library's result, not one
    // it made up.
    EXPECT_EQ(manager.AweLastResult(), 77u);
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(BindingTest, SizesAreWordsDividedBy512) {
    OpenFake();
    std::int32_t total = 0;
    std::int32_t free = 0;
    // The fake reports 1048576 words in total; divided by 512 that is 2048.
    manager.AweGetDramInfo(total, free);
    EXPECT_EQ(total, 2048);
    EXPECT_EQ(free, 1024); // 524288 words
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(BindingTest, SizesAreDividedEvenWhenTheCallFails) {
    OpenFake();
    // The fake writes both sizes before it looks at the failure list, so the numbers arrive
    // although the call returns 77.
    FakeFailures fail("308");
    std::int32_t total = 0;
    std::int32_t free = 0;
    manager.AweGetDramInfo(total, free);
    EXPECT_EQ(total, 2048);
    EXPECT_EQ(free, 1024);
    EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot get AWE DRAM info!"});
}

TEST_F(BindingTest, EachFailedOperationShowsItsOwnBoxAfterTheCall) {
    OpenFake();
    std::int32_t total = 0;
    std::int32_t free = 0;
    struct Case {
        const char* message;
        std::function<void()> call;
        const char* box;
    } cases[] = {
        {"308", [&] { manager.AweGetDramInfo(total, free); }, "Cannot get AWE DRAM info!"},
        {"908", [&] { manager.AweLoadBank(1, "/banks/piano.sbk"); }, "Cannot load .SBK file !"},
        {"906", [&] { EXPECT_EQ(manager.AweGetEmulation(), 0); },
         "Cannot get synth emulation info !"},
        {"907", [&] { manager.AweSetEmulation(1); }, "Cannot set synth bank !"},
        {"909", [&] { EXPECT_EQ(manager.AweGetBankInfo(1), ""); }, "Cannot get SBK info !"},
        {"910", [&] { manager.AweClearUserBank(1); }, "Cannot clear user bank !"},
        {"912", [&] { EXPECT_EQ(manager.AweGetInstrumentName(0, 0), ""); },
         "Cannot get instrument info !"},
        {"401", [&] { manager.AweSendMidi(0x643C90); }, "Cannot send MIDI message !"},
    };
    // Boxes are cleared on each pass so that one box means this case's box, and the failure list
    // lasts for one pass only.
    for (const auto& c : cases) {
        user_.Clear();
        FakeFailures fail(c.message);
        c.call();
        EXPECT_EQ(manager.AweLastResult(), 77u) << c.message;
        auto boxes = user_.Boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.message;
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].type, platform::MsgType::Error);
        EXPECT_EQ(boxes[0].buttons, static_cast<unsigned>(platform::mbOK));
    }
    // A success after a failure clears the last result and shows nothing.
    user_.Clear();
    manager.AweSetEmulation(1);
    EXPECT_EQ(manager.AweLastResult(), 0u);
    EXPECT_TRUE(user_.BoxTexts().empty());
}

TEST_F(BindingTest, CloseReportsAFailureAndStillFreesTheLibrary) {
    OpenFake();
    {
        FakeFailures fail("902");
        manager.AweClose();
    }
    open_ = false;
    EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot Close AWEMAN.DLL!"});
    // Nothing is left to call.
    user_.Clear();
    // The 902 failure is over by now, so this result comes from the binding being closed.
    manager.AweSetEmulation(0);
    EXPECT_NE(manager.AweLastResult(), 0u);
}

TEST_F(BindingTest, TextsAreTheReturnedLengthLessOne) {
    OpenFake();
    // The fake returns 10 for this text, nine characters and the terminator, and the binding drops
    // the last.
    EXPECT_EQ(manager.AweGetBankInfo(1), "Fake bank");
    EXPECT_EQ(manager.AweGetInstrumentName(0, 0), "Fake instrument");
    EXPECT_EQ(manager.AweGetEmulation(), 2);
}

TEST_F(BindingTest, AnOverlongReturnedLengthStopsAtTheBuffer) {
    OpenFake();
    setenv("FAKE_AWEMAN_OVERLONG", "1", 1);
    std::string info = manager.AweGetBankInfo(1);
    std::string name = manager.AweGetInstrumentName(0, 0);
    unsetenv("FAKE_AWEMAN_OVERLONG");
    EXPECT_EQ(info.size(), 200u);
    // The tenth character compared is the terminator itself: the binding goes by the returned
    // length, here limited to 200, and does not stop at the first zero byte.
    EXPECT_EQ(info.substr(0, 10), std::string("Fake bank", 10));
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(0, 15), "Fake instrument");
}

TEST_F(BindingTest, CallsBeforeOpenFailWithTheirBox) {
    manager.AweSetEmulation(0);
    EXPECT_NE(manager.AweLastResult(), 0u);
    EXPECT_EQ(user_.BoxTexts(), std::vector<std::string>{"Cannot set synth bank !"});
}

} // namespace
