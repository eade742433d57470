/*
 * Computes the coefficients of a shelf filter and runs a stereo echo. Shelf::Set replaces
 * coefficients only; the sample history that Shelf::Process keeps is left alone, so a gain can
 * change in mid-stream. Echo::Reserve has to come before Echo::Set, because it fixes the room that
 * Set cuts delays to.
 */
#include "programs/awe32engine/tonefilter.h"

#include <cmath>

namespace engine {

void Shelf::Set(Kind kind, double corner_hz, double gain_db, double rate_hz) {
    flat_ = std::fabs(gain_db) < 0.01;
    // Half the gain in dB as a factor: 12 dB gives 10^0.3, about 2, and the shelf itself then
    // reaches a * a, about 4.
    const double a = std::pow(10.0, gain_db / 40.0);
    const double w0 = 2.0 * M_PI * corner_hz / rate_hz;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0); // slope 1
    const double root = 2.0 * std::sqrt(a) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (kind == Kind::Low) {
        b0 = a * ((a + 1) - (a - 1) * cosw + root);
        b1 = 2 * a * ((a - 1) - (a + 1) * cosw);
        b2 = a * ((a + 1) - (a - 1) * cosw - root);
        a0 = (a + 1) + (a - 1) * cosw + root;
        a1 = -2 * ((a - 1) + (a + 1) * cosw);
        a2 = (a + 1) + (a - 1) * cosw - root;
    } else {
        b0 = a * ((a + 1) + (a - 1) * cosw + root);
        b1 = -2 * a * ((a - 1) + (a + 1) * cosw);
        b2 = a * ((a + 1) + (a - 1) * cosw - root);
        a0 = (a + 1) - (a - 1) * cosw + root;
        a1 = 2 * ((a - 1) - (a + 1) * cosw);
        a2 = (a + 1) - (a - 1) * cosw - root;
    }
    // Process never divides, so a0 has to be scaled to 1 here.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

void Echo::Reserve(double max_delay_ms, double max_rate_hz) {
    room_ = static_cast<std::size_t>(max_delay_ms * max_rate_hz / 1000.0);
    left_.reserve(room_);
    right_.reserve(room_);
}

void Echo::Set(double delay_ms, double feedback, bool panning, double rate_hz) {
    auto length = static_cast<std::size_t>(delay_ms * rate_hz / 1000.0);
    // Before Reserve the room is 0 and nothing is cut, so assign would allocate.
    if (room_ > 0 && length > room_)
        length = room_;
    // An unchanged length keeps the sounding repeats; a new one clears them, since at_ could lie
    // past the new end.
    if (length != left_.size()) {
        left_.assign(length, 0.0f);
        right_.assign(length, 0.0f);
        at_ = 0;
    }
    feedback_ = feedback;
    panning_ = panning;
}

void Echo::Process(float* left, float* right, int frames) {
    // A delay under one sample leaves no line, and the modulo below would divide by zero.
    if (left_.empty())
        return;
    for (int i = 0; i < frames; ++i) {
        // The slot holds what was stored one delay ago. Both sides are read before either is
        // overwritten, as panning crosses them.
        const float dl = left_[at_], dr = right_[at_];
        const float in_l = left[i], in_r = right[i];
        if (panning_) {
            // The input enters on the left; each repeat crosses to the other side.
            left_[at_] = static_cast<float>(0.5f * (in_l + in_r) + feedback_ * dr);
            right_[at_] = static_cast<float>(feedback_ * dl);
        } else {
            left_[at_] = static_cast<float>(in_l + feedback_ * dl);
            right_[at_] = static_cast<float>(in_r + feedback_ * dr);
        }
        left[i] = in_l + dl;
        right[i] = in_r + dr;
        at_ = (at_ + 1) % left_.size();
    }
}

} // namespace engine
