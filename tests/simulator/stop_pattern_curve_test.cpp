#include <gtest/gtest.h>

#include <vector>

#include "tools/simulator/stop_pattern_curve.hpp"

using namespace simulator;

// The curve is the protection's own pattern (whose rule table is Pattern's):
// the table's points, the remaining distance and the target reach it as given.
TEST(StopPatternCurve, AllowedSpeedAtTheRemainingDistance) {
    const std::vector<PatternPoint> track = {{0, 0}, {50, 25}, {100, 35}, {200, 50}};
    struct Case {
        double remaining;
        double target;
        double allowed;
    };
    const Case cases[] = {
        {99.9, 0, 35},
        {250, 0, 50},
        {20, 25, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "remaining " << c.remaining << " target " << c.target);
        EXPECT_DOUBLE_EQ(AllowedSpeed(track, c.remaining, c.target), c.allowed);
    }
}

TEST(StopPatternCurve, TableOrderDecides) {
    // Distances written descending: the first row reaches the target speed 0,
    // so distances count from 200 m and nothing lies beyond: the last row's speed.
    const std::vector<PatternPoint> track = {{200, 50}, {100, 35}, {0, 0}};
    EXPECT_DOUBLE_EQ(AllowedSpeed(track, 10), 0);
    EXPECT_DOUBLE_EQ(AllowedSpeed(track, 300), 0);
}
