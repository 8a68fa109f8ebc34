/*
 * Checks the conversion of float samples to 16-bit integers: rounding, the limits, and the count
 * of clipped samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "wave_writer.hpp"

TEST(WaveWriter, ToPcm16RoundsHalvesAwayFromZeroAndClips) {
    constexpr float Step = 1.0f / 32768.0f;
    struct Case {
        float sample;
        int16_t pcm;
        bool clipped;
    };
    // The range is lopsided: -1 fits as -32768, while +1 would be 32768 and clips. The value just
    // below 0.5 catches rounding by adding 0.5, because that float sum becomes 1.
    const std::vector<Case> cases = {
        {0.0f, 0, false},
        {0.5f * Step, 1, false},
        {-0.5f * Step, -1, false},
        {std::nextafter(0.5f, 0.0f) * Step, 0, false},
        {std::nextafter(-0.5f, 0.0f) * Step, 0, false},
        {2.5f * Step, 3, false},  // away from zero, not to even
        {-2.5f * Step, -3, false},
        {1234.4997f * Step, 1234, false},
        {-1.0f, -32768, false},
        {32767.0f * Step, 32767, false},
        {1.0f, 32767, true},
        {std::nextafter(-1.0f, -2.0f), -32768, true},
        {std::numeric_limits<float>::quiet_NaN(), -32768, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        uint64_t clipped = 0;
        EXPECT_EQ(motor_noise_render::ToPcm16(c.sample, clipped), c.pcm);
        EXPECT_EQ(clipped, c.clipped ? 1u : 0u);
        // Clipped samples are left out because lround has no such limits.
        if (!c.clipped) {
            EXPECT_EQ(c.pcm, std::lround(c.sample * 32768.0f));
        }
    }
}
