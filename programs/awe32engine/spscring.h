#pragma once
// A ring between one producer thread and one consumer thread, for trivially copyable items:
// the control loop's decisions to the audio callback, the callback's samples to the capture's
// writer. Its storage is allocated once, by the constructor.
//
// Audio thread: Push, Pop and Available are safe (no lock, no allocation, no system call).
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

template <typename T> class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Not on the audio thread: allocates.
    explicit SpscRing(std::size_t capacity)
        : capacity_(capacity), items_(std::make_unique<T[]>(capacity)) {}

    // All `count` items, or none when they do not fit (false).
    bool Push(const T* items, std::size_t count) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        if (capacity_ - (tail - head) < count)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            items_[(tail + i) % capacity_] = items[i];
        tail_.store(tail + count, std::memory_order_release);
        return true;
    }
    bool Push(const T& item) { return Push(&item, 1); }

    // Up to `max` items; how many were taken.
    std::size_t Pop(T* out, std::size_t max) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t count = tail - head < max ? tail - head : max;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = items_[(head + i) % capacity_];
        head_.store(head + count, std::memory_order_release);
        return count;
    }

    std::size_t Available() const {
        return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
    }
    std::size_t capacity() const { return capacity_; }

private:
    const std::size_t capacity_;
    std::unique_ptr<T[]> items_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace engine
