/*
 * Checks window and task handles and the queue of messages posted to them. Posting puts a message
 * in the queue and calls the waker; the handler runs later, when the loop dispatches, and the
 * dispatch returns how many messages it delivered. Queue, waker and task handler outlive a single
 * test, so the fixture empties or resets them around each one.
 */
#include "platform/windows/handles.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

using namespace platform;

namespace {

using Delivered = std::tuple<std::uint16_t, std::uint16_t, std::uintptr_t>;

class HandlesTest : public ::testing::Test {
protected:
    void SetUp() override { DispatchPostedMessages(); }
    void TearDown() override {
        // The lambdas of a test refer to its local variables, which are gone by now, so waker and
        // handler are removed before the queue is emptied.
        SetPostWaker(nullptr);
        SetTaskHandler(nullptr);
        DispatchPostedMessages();
    }
};

TEST_F(HandlesTest, PostedWindowMessageWaitsForTheLoopAndArrivesWhole) {
    std::vector<Delivered> got;
    const HWND window = CreateMessageWindow(
        [&](std::uint16_t m, std::uint16_t w, std::uintptr_t l) { got.emplace_back(m, w, l); });
    ASSERT_NE(window, 0);
    // Needs more than 32 bits where pointers have them, so a parameter cut short on its way would
    // show. The mask fits the value to narrower pointers.
    const std::uintptr_t big = static_cast<std::uintptr_t>(0x123456789ABCull & UINTPTR_MAX);
    EXPECT_TRUE(PostMessage(window, 0x3C9, 0xBEEF, big));
    EXPECT_TRUE(got.empty()) << "delivered before the loop ran";
    EXPECT_EQ(DispatchPostedMessages(), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Delivered(0x3C9, 0xBEEF, big));
    DestroyMessageWindow(window);
}

TEST_F(HandlesTest, UnknownOrDestroyedWindowRefusesOrDropsTheMessage) {
    int calls = 0;
    const HWND window = CreateMessageWindow([&](auto, auto, auto) { ++calls; });
    EXPECT_TRUE(PostMessage(window, 1, 0, 0));
    DestroyMessageWindow(window);
    EXPECT_FALSE(PostMessage(window, 2, 0, 0));
    EXPECT_EQ(DispatchPostedMessages(), 0); // the queued one is dropped with its window
    EXPECT_EQ(calls, 0);
}

TEST_F(HandlesTest, TaskMessagesGoToTheTaskHandlerOfThisProgramOnly) {
    std::vector<Delivered> got;
    SetTaskHandler(
        [&](std::uint16_t m, std::uint16_t w, std::uintptr_t l) { got.emplace_back(m, w, l); });
    const HTASK task = CurrentTask();
    EXPECT_NE(task, 0);
    // Flipping the lowest bit gives a task number that is not this program's.
    EXPECT_FALSE(PostAppMessage(static_cast<HTASK>(task ^ 1), 7, 0, 0));
    EXPECT_TRUE(PostAppMessage(task, 0x3C7, 3, 4));
    EXPECT_EQ(DispatchPostedMessages(), 1);
    EXPECT_EQ(got, std::vector<Delivered>{Delivered(0x3C7, 3, 4)});
}

TEST_F(HandlesTest, WakerHearsOfEveryPostAndAMessagePostedDuringDispatchWaitsForTheNextRound) {
    int wakes = 0;
    SetPostWaker([&] { ++wakes; });
    // Declared ahead of the lambda, which captures it by reference and reads the handle only once
    // it has been assigned.
    HWND window = 0;
    std::vector<std::uint16_t> order;
    window = CreateMessageWindow([&](std::uint16_t m, auto, auto) {
        order.push_back(m);
        if (m == 1)
            PostMessage(window, 2, 0, 0);
    });
    PostMessage(window, 1, 0, 0);
    EXPECT_EQ(wakes, 1);
    // Delivers message 1 alone. Its handler posts message 2, which raises the wakes to 2 but stays
    // queued for the next call.
    EXPECT_EQ(DispatchPostedMessages(), 1);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(DispatchPostedMessages(), 1);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{1, 2}));
    DestroyMessageWindow(window);
}

TEST_F(HandlesTest, WaitingLoopWakesForAMessagePostedByAnotherThread) {
    int calls = 0;
    SetTaskHandler([&](auto, auto, auto) { ++calls; });
    std::thread poster([] { PostAppMessage(CurrentTask(), 5, 0, 0); });
    int delivered = 0;
    // The rounds are limited, so a lost message ends in a failed count and not in a test that
    // hangs.
    for (int round = 0; round < 100 && delivered == 0; ++round)
        delivered += WaitAndDispatchPostedMessages(100);
    poster.join();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(calls, 1);
}

} // namespace
