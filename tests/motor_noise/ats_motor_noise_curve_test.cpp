#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "motor_noise/ats_motor_noise_table.hpp"
#include "runtime/ats_error.hpp"

using Curve = AtsMotorNoiseTable::Track;

TEST(AtsMotorNoiseCurve, Evaluation) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    const Curve ramp({{0, 0}, {10, 1}});
    const Curve single({{5, 0.7f}});
    const Curve none({});
    // A step at 10: a point on an inner key comes from the segment to its left.
    const Curve step({{0, 0}, {10, 1}, {10, 3}, {20, 3}});
    const Curve bend({{0, 1}, {10, 2}, {20, 0}});
    // The same x twice at the start: that segment has no width.
    const Curve twin({{5, 1}, {5, 2}, {10, 3}});
    struct Case {
        const char* name;
        const Curve& curve;
        float x;
        float expected;
    };
    const Case cases[] = {
        {"ramp below the first key", ramp, -1, 0},
        {"ramp at the first key", ramp, 0, 0},
        {"ramp inside", ramp, 5, 0.5f},
        {"ramp at the last key", ramp, 10, 1},
        {"ramp beyond the last key", ramp, 20, 2},
        {"single point below it", single, -100, 0.7f},
        {"single point at it", single, 5, 0.7f},
        {"single point far beyond", single, 1e9f, 0.7f},
        {"no point", none, 3, 0},
        {"step on the inner key", step, 10, 1},
        {"step after it", step, 15, 3},
        {"bend first segment", bend, 5, 1.5f},
        {"bend second segment", bend, 15, 1},
        {"bend beyond the end", bend, 30, -2},
        {"twin after the twin", twin, 7, 2.4f},
        {"twin below", twin, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.curve.Item(c.x), c.expected);
    }
    EXPECT_TRUE(std::isnan(twin.Item(5))) << "0/0 on the twin key";
    EXPECT_TRUE(std::isnan(ramp.Item(NaN)));
    EXPECT_TRUE(std::isnan(bend.Item(NaN)));
    EXPECT_FLOAT_EQ(single.Item(NaN), 0.7f);
}

TEST(AtsMotorNoiseCurve, TableIndexing) {
    AtsMotorNoiseTable table({Curve({{0, 1}}), Curve({{0, 2}})});
    EXPECT_EQ(table.Length(), 2);
    EXPECT_FLOAT_EQ(table.Item(1).Item(0), 2);
    EXPECT_THROW(table.Item(2), IndexOutOfRangeError);
    EXPECT_THROW(table.Item(-1), IndexOutOfRangeError);
    EXPECT_EQ(AtsMotorNoiseTable().Length(), 0);
}
