#pragma once
// The sound engine's output as a meter sees it: peak and RMS of what it plays, the samples that
// reached full scale, and its voices. The engine writes them into its shared record once a
// period; any process reads them without a lock.
#include "card/enginestate.h"

#include <cstdint>

namespace card {

// The meter's ballistics: the peak falls back at 20 dB a second after its last rise, the RMS
// is taken over about 300 ms.
inline constexpr double kPeakFallDbPerSecond = 20.0;
inline constexpr double kRmsWindowSeconds = 0.3;

// Safe on the audio thread: no lock, no allocation, no system call. `left` and `right` hold
// `frames` samples played at `sample_rate_hz`; `now_ns` is the period's time.
void PublishOutputLevel(EngineShared& shared, const float* left, const float* right, int frames,
                        double sample_rate_hz, std::uint64_t now_ns);
// From the control thread: voices sounding, and how many the synthesizer can play at once.
void PublishVoices(EngineShared& shared, int active, int polyphony);

struct OutputLevel {
    double peak_dbfs = -120.0; // -120: silence (or never measured)
    double rms_dbfs = -120.0;
    std::uint64_t clips = 0;
    std::uint64_t stamp_ns = 0;
    unsigned voices = 0;
    unsigned polyphony = 0;
};
inline constexpr double kSilenceDbfs = -120.0;

// What the record holds; the level of a meter not written for `stale_ns` reads as silence
// (an engine that ended, or stopped rendering).
OutputLevel ReadOutputLevel(const EngineShared& shared, std::uint64_t now_ns,
                            std::uint64_t stale_ns = 500'000'000);

// Amplitude (full scale 1.0) in dBFS, kSilenceDbfs at or below it.
double AmplitudeToDbfs(double amplitude);

} // namespace card
