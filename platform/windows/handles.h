#pragma once
// Window and task handles: entries of a small table whose posted messages are delivered by the
// loop of the program that owns them (the Qt event loop in MERIDOLA, a tool's own loop).
#include <cstdint>
#include <functional>

namespace platform {

using HWND = std::uint16_t;
using HTASK = std::uint16_t;

// What a window or task gets: message, 16-bit parameter, pointer-sized parameter.
using MessageHandler =
    std::function<void(std::uint16_t message, std::uint16_t wparam, std::uintptr_t lparam)>;

HWND CreateMessageWindow(MessageHandler handler);
void DestroyMessageWindow(HWND window);
HTASK CurrentTask(); // this program's task handle
void SetTaskHandler(MessageHandler handler);

// Queue a message for the owner's loop; false for an unknown handle.
bool PostMessage(HWND window, std::uint16_t message, std::uint16_t wparam, std::uintptr_t lparam);
bool PostAppMessage(HTASK task, std::uint16_t message, std::uint16_t wparam, std::uintptr_t lparam);

// How a program's loop learns that something was posted: a Qt program installs a waker that
// schedules DispatchPostedMessages on its event loop. Without one, the tool calls it itself.
void SetPostWaker(std::function<void()> waker);
// Delivers every queued message; returns how many.
int DispatchPostedMessages();
// Waits up to `timeout_ms` for a posted message, then dispatches; returns how many.
int WaitAndDispatchPostedMessages(int timeout_ms);

} // namespace platform
