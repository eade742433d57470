#include "platform/windows/handles.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

struct Posted {
    bool to_task;
    std::uint16_t target;
    std::uint16_t message;
    std::uint16_t wparam;
    std::uintptr_t lparam;
};

// One table a process. Never destroyed: a driver unloaded at exit may still post.
struct HandleTable {
    std::mutex lock;
    std::condition_variable posted;
    std::unordered_map<HWND, std::shared_ptr<MessageHandler>> windows;
    std::shared_ptr<MessageHandler> task_handler;
    std::deque<Posted> queue;
    std::function<void()> waker;
    HWND next_window = 1;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;
    return *table;
}

// Task handles live above the window handles' range so that the two never meet.
constexpr HTASK kTaskBase = 0x8000;

bool Post(bool to_task, std::uint16_t target, std::uint16_t message, std::uint16_t wparam,
          std::uintptr_t lparam) {
    HandleTable& table = Table();
    std::function<void()> waker;
    {
        std::lock_guard guard(table.lock);
        if (to_task ? target != CurrentTask() : table.windows.count(target) == 0)
            return false;
        table.queue.push_back({to_task, target, message, wparam, lparam});
        waker = table.waker;
    }
    table.posted.notify_all();
    // Outside the lock: a waker may dispatch at once.
    if (waker)
        waker();
    return true;
}

} // namespace

HWND CreateMessageWindow(MessageHandler handler) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    // Handles are reused only after the 16-bit range wrapped, and never 0.
    for (int tries = 0; tries < kTaskBase; ++tries) {
        HWND window = table.next_window;
        table.next_window = window + 1 >= kTaskBase ? 1 : window + 1;
        if (table.windows.count(window) == 0) {
            table.windows.emplace(window, std::make_shared<MessageHandler>(std::move(handler)));
            return window;
        }
    }
    return 0;
}

void DestroyMessageWindow(HWND window) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    table.windows.erase(window);
}

HTASK CurrentTask() {
    return static_cast<HTASK>(kTaskBase | (getpid() & 0x7FFF));
}

void SetTaskHandler(MessageHandler handler) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    table.task_handler = handler ? std::make_shared<MessageHandler>(std::move(handler)) : nullptr;
}

bool PostMessage(HWND window, std::uint16_t message, std::uint16_t wparam, std::uintptr_t lparam) {
    return Post(false, window, message, wparam, lparam);
}

bool PostAppMessage(HTASK task, std::uint16_t message, std::uint16_t wparam,
                    std::uintptr_t lparam) {
    return Post(true, task, message, wparam, lparam);
}

void SetPostWaker(std::function<void()> waker) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    table.waker = std::move(waker);
}

int DispatchPostedMessages() {
    HandleTable& table = Table();
    std::deque<Posted> batch;
    {
        std::lock_guard guard(table.lock);
        // Only what is queued now: a handler that posts again is served on the next round.
        batch.swap(table.queue);
    }
    int delivered = 0;
    for (const Posted& posted : batch) {
        std::shared_ptr<MessageHandler> handler;
        {
            std::lock_guard guard(table.lock);
            if (posted.to_task) {
                handler = table.task_handler;
            } else if (auto it = table.windows.find(posted.target); it != table.windows.end()) {
                handler = it->second;
            }
        }
        // A window destroyed after the post, or a task without a handler, drops the message.
        if (handler && *handler) {
            (*handler)(posted.message, posted.wparam, posted.lparam);
            ++delivered;
        }
    }
    return delivered;
}

int WaitAndDispatchPostedMessages(int timeout_ms) {
    HandleTable& table = Table();
    {
        std::unique_lock guard(table.lock);
        table.posted.wait_for(guard, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                              [&] { return !table.queue.empty(); });
    }
    return DispatchPostedMessages();
}

} // namespace platform
