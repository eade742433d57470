/*
 * Keeps a level meter in the engine's shared record and reads it back in decibels. For each block,
 * PublishOutputLevel takes the previous peak and RMS from the record, lets them decay by the
 * block's duration and stores the result, so the record is the meter's only memory. Levels are
 * kept as linear amplitudes in the bits of 32-bit integers, and become decibels only in
 * ReadOutputLevel. Each field is a separate relaxed atomic, so a reader may see values from two
 * neighbouring blocks.
 */
#include "card/outputlevel.h"

#include <cmath>
#include <cstring>

namespace card {

namespace {

// NaN, infinity and negative values read as 0; otherwise one bad value would carry on through the
// decay from block to block.
float LoadFloat(const std::uint32_t& field) {
    const std::uint32_t bits = __atomic_load_n(&field, __ATOMIC_RELAXED);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) && value >= 0 ? value : 0.0f;
}

void StoreFloat(std::uint32_t& field, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    __atomic_store_n(&field, bits, __ATOMIC_RELAXED);
}

} // namespace

double AmplitudeToDbfs(double amplitude) {
    // Written as a negation so that NaN also counts as silence. Above zero, 1.0 gives 0 dB and 0.5
    // about -6.
    if (!(amplitude > 0))
        return kSilenceDbfs;
    const double db = 20.0 * std::log10(amplitude);
    return db < kSilenceDbfs ? kSilenceDbfs : db;
}

void PublishOutputLevel(EngineShared& shared, const float* left, const float* right, int frames,
                        double sample_rate_hz, std::uint64_t now_ns) {
    if (frames <= 0 || !(sample_rate_hz > 0))
        return;
    float peak = 0;
    double squares = 0;
    std::uint64_t clips = 0;
    for (int i = 0; i < frames; ++i) {
        for (float x : {left[i], right[i]}) {
            const float a = std::fabs(x);
            peak = a > peak ? a : peak;
            squares += static_cast<double>(x) * x;
            // Counts samples, not frames: a frame at full scale in both channels adds 2.
            clips += a >= 1.0f;
        }
    }
    // The engine is the only writer: the record holds the meter's own state.
    const double seconds = frames / sample_rate_hz;
    // The factor follows from the block's duration, so two blocks of 256 frames lower the peak as
    // much as one of 512.
    const double fall = std::pow(10.0, -kPeakFallDbPerSecond * seconds / 20.0);
    const float held = static_cast<float>(LoadFloat(shared.level_peak) * fall);
    const double mean = squares / (2.0 * frames);
    const double keep = std::exp(-seconds / kRmsWindowSeconds);
    const double rms_before = LoadFloat(shared.level_rms);
    // Averages squares rather than levels, weighting the old one by keep; a block as long as
    // kRmsWindowSeconds leaves it about 37 percent.
    const double rms = std::sqrt(keep * rms_before * rms_before + (1.0 - keep) * mean);
    StoreFloat(shared.level_peak, peak > held ? peak : held);
    StoreFloat(shared.level_rms, static_cast<float>(rms));
    if (clips)
        __atomic_fetch_add(&shared.level_clips, clips, __ATOMIC_RELAXED);
    __atomic_store_n(&shared.level_stamp_ns, now_ns, __ATOMIC_RELAXED);
}

void PublishVoices(EngineShared& shared, int active, int polyphony) {
    // Negative counts become 0 instead of wrapping to huge unsigned values.
    __atomic_store_n(&shared.voices_active, static_cast<std::uint32_t>(active > 0 ? active : 0),
                     __ATOMIC_RELAXED);
    __atomic_store_n(&shared.voices_polyphony,
                     static_cast<std::uint32_t>(polyphony > 0 ? polyphony : 0), __ATOMIC_RELAXED);
}

OutputLevel ReadOutputLevel(const EngineShared& shared, std::uint64_t now_ns,
                            std::uint64_t stale_ns) {
    OutputLevel level;
    level.stamp_ns = __atomic_load_n(&shared.level_stamp_ns, __ATOMIC_RELAXED);
    level.clips = __atomic_load_n(&shared.level_clips, __ATOMIC_RELAXED);
    level.voices = __atomic_load_n(&shared.voices_active, __ATOMIC_RELAXED);
    level.polyphony = __atomic_load_n(&shared.voices_polyphony, __ATOMIC_RELAXED);
    // A stamp of 0 means nothing was published and is not fresh. A stamp later than now_ns is
    // tested apart, because the unsigned difference would wrap and look stale.
    const bool fresh = level.stamp_ns != 0 && now_ns >= level.stamp_ns
                           ? now_ns - level.stamp_ns < stale_ns
                           : level.stamp_ns > now_ns; // written after `now_ns` was taken
    if (fresh) {
        level.peak_dbfs = AmplitudeToDbfs(LoadFloat(shared.level_peak));
        level.rms_dbfs = AmplitudeToDbfs(LoadFloat(shared.level_rms));
    } else {
        level.voices = 0;
    }
    return level;
}

} // namespace card
