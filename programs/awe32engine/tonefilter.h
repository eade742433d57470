#pragma once
// The card's analogue side, done in the audio callback: low- and high-shelf filters (the
// mixer's bass and treble, the effects engine's equalizer) and the echo of the delay types.
// Shelf is safe on the audio thread throughout; Echo as said below.
#include <vector>

namespace engine {

// One biquad shelf (the usual audio-EQ form, slope 1), for one channel.
class Shelf {
public:
    enum class Kind { Low, High };
    void Set(Kind kind, double corner_hz, double gain_db, double rate_hz);
    float Process(float x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }
    bool flat() const { return flat_; }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
    bool flat_ = true;
};

// A stereo echo: each channel's delay line feeds back into itself, or with `panning` into the
// other channel, so repeats alternate left and right.
class Echo {
public:
    // Not on the audio thread (allocates): room for the longest delay at the highest rate.
    void Reserve(double max_delay_ms, double max_rate_hz);
    // Audio thread: safe once reserved (no allocation; a longer delay is cut to the room).
    void Set(double delay_ms, double feedback, bool panning, double rate_hz);
    void Process(float* left, float* right, int frames);

private:
    std::vector<float> left_, right_;
    std::size_t at_ = 0;
    std::size_t room_ = 0;
    double feedback_ = 0;
    bool panning_ = false;
};

} // namespace engine
