/*
 * Checks what the two warning sounds write to the driver's sound array in each frame. A test steps
 * the driver, sets Enabled, calls Update and then reads the elements: 0 for the bell, 1 for the
 * looping chime, 21 and 22 for its left and right strokes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_driver.hpp"
#include "protection/continuous_warning_chime.hpp"
#include "protection/warning_bell.hpp"
#include "runtime/ats_records.hpp"

using protection_test::FrameDriver;
namespace Sound = AtsSoundControlInstruction;

TEST(WarningBell, WritesItsStateEveryFrame) {
    FrameDriver driver;
    WarningBell bell;
    for (bool enabled : {false, true, true, false, false}) {
        driver.Step(100);
        // A value that neither state writes, so an Update that skipped an unchanged state would
        // leave it here and fail.
        driver.Sound[0] = 12345;
        bell.Enabled = enabled;
        bell.Update();
        EXPECT_EQ(driver.Sound[0], enabled ? Sound::PlayLooping : Sound::Stop);
    }
}

namespace {
// One letter per frame: L left stroke, R right stroke, - none; the looping
// chime element must follow Enabled in every frame.
std::string Strokes(FrameDriver& driver, ContinuousWarningChime& chime, const std::vector<int32_t>& dts,
                    const std::string& enabled) {
    std::string strokes;
    for (size_t i = 0; i < dts.size(); ++i) {
        driver.Step(dts[i]);
        chime.Enabled = enabled[i] == '1';
        chime.Update();
        EXPECT_EQ(driver.Sound[1], chime.Enabled ? Sound::PlayLooping : Sound::Stop) << "frame " << i;
        // The side that does not strike must read Continue; Play on both, for instance, gives '?'
        // and fails the comparison.
        int32_t left = driver.Sound[21], right = driver.Sound[22];
        if (left == Sound::Play && right == Sound::Continue)
            strokes += 'L';
        else if (right == Sound::Play && left == Sound::Continue)
            strokes += 'R';
        else if (left == Sound::Continue && right == Sound::Continue)
            strokes += '-';
        else
            strokes += '?';
    }
    return strokes;
}
}  // namespace

TEST(ContinuousWarningChime, StrokesAlternateAfterMoreThan250Ms) {
    struct Case {
        const char* Name;
        std::vector<int32_t> Dts;
        std::string Enabled;
        std::string Strokes;
    };
    // A stroke sets the time back to 0: in 50 ms frames 300 strikes at frame 6, and a kept
    // remainder of 50 would strike again at frame 11, not 12. In the disabled case the 60 ms of
    // frame 4 can strike because the 200 ms of frame 1 were kept.
    const Case cases[] = {
        {"50 ms frames: every sixth frame, 250 is not enough", std::vector<int32_t>(12, 50), "111111111111",
         "-----L-----R"},
        {"251 ms frames: every frame, remainder dropped", std::vector<int32_t>(4, 251), "1111", "LRLR"},
        {"exactly 250 ms: no stroke until more has gathered", {250, 1, 250}, "111", "-L-"},
        {"disabled: no stroke, time kept; no restart and no return to the left",
         {200, 100, 100, 60, 100, 251},
         "100101",
         "---L-R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameDriver driver;
        driver.Repeat();
        ContinuousWarningChime chime;
        EXPECT_EQ(Strokes(driver, chime, c.Dts, c.Enabled), c.Strokes);
    }
}
