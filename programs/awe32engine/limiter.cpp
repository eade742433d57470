#include "programs/awe32engine/limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

float LimiterCurve(float x) {
    if (x <= Limiter::kThreshold)
        return x;
    // Slope 1 at the threshold, approaching the ceiling without reaching it.
    constexpr float kRoom = Limiter::kCeiling - Limiter::kThreshold;
    return Limiter::kThreshold + kRoom * std::tanh((x - Limiter::kThreshold) / kRoom);
}

void Limiter::SetRate(double rate_hz) {
    release_ = static_cast<float>(1.0 / (0.05 * rate_hz));
}

void Limiter::Process(float* left, float* right, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Recovering towards exactly 1, so a quiet signal is left as it was.
        if (gain_ < 1.0f)
            gain_ = std::min(1.0f, gain_ + release_);
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        if (peak * gain_ > kThreshold) {
            const float wanted = LimiterCurve(peak) / peak;
            gain_ = std::min(gain_, wanted);
        }
        if (gain_ < 1.0f) {
            left[i] *= gain_;
            right[i] *= gain_;
        }
    }
}

} // namespace engine
