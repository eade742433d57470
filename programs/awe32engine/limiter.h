#pragma once
// The output's limiter: below its threshold (-6 dBFS) a signal passes unchanged, bit for bit;
// above it the peaks are bent into a soft knee that stays under the ceiling (-0.3 dBFS), so no
// sample reaches full scale however the mixer is set. The gain falls at once and recovers in
// about 50 ms, the same on both channels.
//
// Audio thread: Process is safe (no lock, no allocation, no system call).
namespace engine {

class Limiter {
public:
    static constexpr float kThreshold = 0.5011872f; // -6 dBFS
    static constexpr float kCeiling = 0.9660509f;   // -0.3 dBFS

    void SetRate(double rate_hz);
    void Process(float* left, float* right, int frames);
    float gain() const { return gain_; }

private:
    float release_ = 0.0005f; // gain recovered per frame
    float gain_ = 1.0f;
};

// The soft knee: what a sample of magnitude `x` (>= 0) becomes; x itself up to the threshold.
float LimiterCurve(float x);

} // namespace engine
