// The engine's level meter in its shared record: peak and RMS in dBFS, the samples at full
// scale counted, the peak's fall, and a meter nobody writes any more reading as silence.
#include "card/outputlevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<card::EngineShared> Fresh() {
    auto shared = std::make_unique<card::EngineShared>();
    std::memset(shared.get(), 0, sizeof *shared);
    return shared;
}

TEST(OutputLevel, AFullScaleSquareReadsZeroDbfsAndCountsItsClips) {
    auto shared = Fresh();
    std::vector<float> left(441, 1.0f), right(441, -1.0f);
    // 300 ms of it: the RMS has reached most of its value.
    for (int i = 0; i < 100; ++i)
        card::PublishOutputLevel(*shared, left.data(), right.data(), 441, 44100, 1000 + i);
    const card::OutputLevel level = card::ReadOutputLevel(*shared, 2000);
    EXPECT_NEAR(level.peak_dbfs, 0.0, 0.01);
    EXPECT_NEAR(level.rms_dbfs, 0.0, 0.5);
    EXPECT_EQ(level.clips, 100u * 882u);
}

TEST(OutputLevel, TheRmsOfASineIsThreeDecibelsBelowItsPeak) {
    auto shared = Fresh();
    std::vector<float> wave(44100);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * i / 44100.0));
    // Three seconds: ten windows of the RMS.
    for (int second = 0; second < 3; ++second)
        for (std::size_t at = 0; at < wave.size(); at += 441)
            card::PublishOutputLevel(*shared, wave.data() + at, wave.data() + at, 441, 44100, 1);
    const card::OutputLevel level = card::ReadOutputLevel(*shared, 1);
    EXPECT_NEAR(level.peak_dbfs, -6.02, 0.05);
    EXPECT_NEAR(level.rms_dbfs, -9.03, 0.1);
    EXPECT_EQ(level.clips, 0u);
}

TEST(OutputLevel, ThePeakFallsTwentyDecibelsASecondAndAStaleMeterIsSilent) {
    auto shared = Fresh();
    std::vector<float> loud(441, 0.5f), quiet(441, 0.0f);
    card::PublishOutputLevel(*shared, loud.data(), loud.data(), 441, 44100, 1);
    for (int i = 0; i < 50; ++i) // half a second of silence
        card::PublishOutputLevel(*shared, quiet.data(), quiet.data(), 441, 44100, 1);
    EXPECT_NEAR(card::ReadOutputLevel(*shared, 1).peak_dbfs, -6.02 - 10.0, 0.1);
    const card::OutputLevel stale = card::ReadOutputLevel(*shared, 1 + 600'000'000);
    EXPECT_EQ(stale.peak_dbfs, card::kSilenceDbfs);
    EXPECT_EQ(stale.rms_dbfs, card::kSilenceDbfs);
    EXPECT_EQ(card::ReadOutputLevel(*Fresh(), 5).peak_dbfs, card::kSilenceDbfs); // never written
}

} // namespace
