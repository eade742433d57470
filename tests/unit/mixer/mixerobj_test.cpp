/*
 * Checks the arithmetic on mixer values: the doubling and halving of gain factors, and the limits
 * that a preset's eight values are brought into.
 */
#include "mixer/mixerobj.h"

#include <gtest/gtest.h>

namespace {

TEST(GainFactor, StepsBetweenOneAndEight) {
    struct Case {
        std::uint8_t factor, up, down;
    };
    // The ends hold: 1 stays 1 on the way down and 8 stays 8 on the way up.
    const Case cases[] = {{1, 2, 1}, {2, 4, 1}, {4, 8, 2}, {8, 8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.factor));
        EXPECT_EQ(mixer::GainUp(c.factor), c.up);
        EXPECT_EQ(mixer::GainDown(c.factor), c.down);
    }
}

TEST(SanitizedPreset, BringsEveryValueIntoItsRange) {
    struct Case {
        std::array<std::uint8_t, 8> in, out;
    };
    // The first seven values are cut to their upper limits. The last is a gain factor and goes
    // down to the nearest of 1, 2, 4 and 8, so 3 gives 2 and 7 gives 4; 0 is raised to 1.
    const Case cases[] = {
        {{31, 15, 15, 31, 31, 11, 11, 8}, {31, 15, 15, 31, 31, 11, 11, 8}},
        {{32, 16, 255, 100, 32, 12, 200, 255}, {31, 15, 15, 31, 31, 11, 11, 8}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 0, 0, 2}},
        {{0, 0, 0, 0, 0, 0, 0, 7}, {0, 0, 0, 0, 0, 0, 0, 4}},
        {{0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mixer::Sanitized({c.in}).values, c.out);
}

} // namespace
