// The MIDI output device skeleton every driver we build stands on, called from two threads.
#include "platform/windows/driverclient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

using namespace platform;

namespace {

// The long-message handler holds the first buffer until the test lets it go.
std::mutex g_lock;
std::condition_variable g_changed;
bool g_entered = false;
bool g_release = false;
int g_applied = 0;

MIDIOUTCAPS Capabilities() {
    MIDIOUTCAPS caps{};
    std::strncpy(caps.szPname, "Held", sizeof caps.szPname - 1);
    return caps;
}
void IgnoreShort(std::uint32_t) {}
void HoldLong(const std::uint8_t*, std::size_t) {
    std::unique_lock guard(g_lock);
    ++g_applied;
    g_entered = true;
    g_changed.notify_all();
    g_changed.wait(guard, [] { return g_release; });
}

constinit MidiOutDevice device{{Capabilities, IgnoreShort, HoldLong, nullptr}};

std::uint32_t SendLong(MIDIHDR& header) {
    return device.Message(0, MODM_LONGDATA, reinterpret_cast<std::uintptr_t>(&header), 0);
}

TEST(MidiOutDeviceThreads, ABufferFromAnotherThreadWhileOneIsAppliedIsRefusedWithNotReady) {
    std::uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
    MIDIHDR first{};
    first.lpData = reinterpret_cast<std::uintptr_t>(bytes);
    first.dwBufferLength = sizeof bytes;
    MIDIHDR second = first;
    auto sender = std::async(std::launch::async, [&] { return SendLong(first); });
    {
        std::unique_lock guard(g_lock);
        g_changed.wait(guard, [] { return g_entered; });
    }
    EXPECT_EQ(SendLong(second), MIDIERR_NOTREADY);
    EXPECT_EQ(second.dwFlags & MHDR_DONE, 0u) << "a refused buffer stays the caller's";
    {
        std::lock_guard guard(g_lock);
        g_release = true;
    }
    g_changed.notify_all();
    EXPECT_EQ(sender.get(), MMSYSERR_NOERROR);
    EXPECT_NE(first.dwFlags & MHDR_DONE, 0u);
    // Once the first is done, the next is taken.
    EXPECT_EQ(SendLong(second), MMSYSERR_NOERROR);
    EXPECT_NE(second.dwFlags & MHDR_DONE, 0u);
    EXPECT_EQ(g_applied, 2);
}

} // namespace
