// The mutex that hands a waiting thread's priority to its holder.
#include "platform/windows/inheritingmutex.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using platform::InheritingMutex;

namespace {

// The scheduler's priority of thread `tid` as it stands now (field 18 of its stat line):
// 20 + nice for normal priority, -1 - p for real-time priority p, boosts included.
int EffectivePriority(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 18; ++i)
        fields >> field;
    return std::stoi(field);
}

TEST(InheritingMutex, LocksOutOtherThreadsAndWorksWithAConditionVariable) {
    InheritingMutex mutex;
    std::condition_variable_any changed;
    bool ready = false;
    std::unique_lock guard(mutex);
    auto other = std::async(std::launch::async, [&] { return mutex.try_lock(); });
    EXPECT_FALSE(other.get());
    auto waiter = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready; });
        return true;
    });
    ready = true;
    guard.unlock();
    changed.notify_all();
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(InheritingMutex, AHolderOfNormalPriorityRunsAtTheRealTimePriorityOfItsWaiter) {
    InheritingMutex mutex;
    std::promise<pid_t> holder_tid;
    std::promise<void> let_go;
    std::thread holder([&, release = let_go.get_future()] {
        std::lock_guard guard(mutex);
        holder_tid.set_value(gettid());
        release.wait();
    });
    const pid_t tid = holder_tid.get_future().get();
    const int normal = EffectivePriority(tid);

    std::thread waiter([&] { std::lock_guard guard(mutex); });
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(waiter.native_handle(), SCHED_FIFO, &param) != 0) {
        let_go.set_value();
        holder.join();
        waiter.join();
        GTEST_SKIP() << "this process may not schedule a thread in real time";
    }
    // The waiter may not have reached the lock yet; once it waits, the holder is boosted.
    int boosted = normal;
    for (int i = 0; i < 200000 && boosted == normal; ++i) {
        std::this_thread::yield();
        boosted = EffectivePriority(tid);
    }
    let_go.set_value();
    holder.join();
    waiter.join();
    EXPECT_GE(normal, 0) << "the holder ran in real time of its own";
    EXPECT_EQ(boosted, -1 - param.sched_priority);
}

} // namespace
