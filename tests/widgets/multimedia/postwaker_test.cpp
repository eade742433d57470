/*
 * Checks that posted messages are handed over by Qt's event loop, on the loop's thread, and not
 * inside the post itself.
 */
#include "platform/qt/postwaker.h"
#include "platform/windows/handles.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {

class PostWakerTest : public ::testing::Test {
protected:
    void SetUp() override { InstallQtPostWaker(); }
    void TearDown() override {
        // Messages still queued are dispatched here, so they do not reach the next test.
        RemoveQtPostWaker();
        DispatchPostedMessages();
    }
    // QCoreApplication keeps references to these, so they are declared before it and outlive it.
    int argc = 1;
    char name[16] = "test";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
};

TEST_F(PostWakerTest, PostedMessageIsDeliveredByTheEventLoopNotInsideThePost) {
    std::vector<std::uint16_t> got;
    const HWND window =
        CreateMessageWindow([&](std::uint16_t message, auto, auto) { got.push_back(message); });
    ASSERT_TRUE(PostMessage(window, 0x3C9, 1, 2));
    EXPECT_TRUE(got.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(got, std::vector<std::uint16_t>{0x3C9});
    DestroyMessageWindow(window);
}

TEST_F(PostWakerTest, MessagePostedFromAnotherThreadArrivesOnTheLoopsThread) {
    std::thread::id delivered_on;
    SetTaskHandler([&](auto, auto, auto) { delivered_on = std::this_thread::get_id(); });
    std::thread poster([] { PostAppMessage(CurrentTask(), 5, 0, 0); });
    poster.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered_on != std::thread::id(); }, 2000));
    EXPECT_EQ(delivered_on, std::this_thread::get_id());
    // The handler refers to a local of this test, so it is taken away before that local ends.
    SetTaskHandler(nullptr);
}

} // namespace
