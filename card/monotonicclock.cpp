/*
 * Folds the clock's two fields into one count: 2 s and 5 ns give 2000000005.
 */
#include "card/monotonicclock.h"

#include <ctime>

namespace card {

std::uint64_t MonotonicNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

} // namespace card
