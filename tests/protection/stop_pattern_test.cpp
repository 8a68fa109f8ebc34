/*
 * Checks how the distance left to a stopping point becomes an allowed speed, first on Pattern
 * alone and then through TypeSTController. The Pattern tests create a pattern from a position, a
 * distance and a target speed, and read the allowed speed back at once or after Update has moved
 * the train. The controller test gives the train a speed with FrameDriver, passes a beacon to
 * ReceiveScs and reads the outcome as the brake of a separate TypeSController. That controller
 * must have its start-up skipped beforehand and be updated afterwards for the brake to show the
 * beacon's effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_driver.hpp"
#include "protection/pattern.hpp"
#include "protection/type_st_controller.hpp"
#include "support/test_support.hpp"

using protection_test::Beacon;
using protection_test::FrameDriver;

namespace {
// One track of points, distance then speed. The lookup takes the nearest point at or beyond the
// distance left, so 80 m gives the 35 of the 100 m point.
const Pattern::TableType StopTable = {{{0, 0}, {50, 25}, {100, 35}, {200, 50}}};
}  // namespace

TEST(Pattern, LookupByRemainingDistance) {
    struct Case {
        const char* Name;
        double Distance;
        double Target;
        double Expected;
    };
    // A target speed shifts the lookup by the distance of the first point that reaches it. For
    // target 30 that is {100, 35}, an offset of 100: 50 m left is looked up as 150 and gives 50.
    // For target 80 no point qualifies, so 60 m is looked up unshifted and gives 35.
    const Case cases[] = {
        {"between points: nearest point beyond", 120, 0, 50},
        {"exactly at a point", 100, 0, 35},
        {"just beyond a point", 50.5, 0, 35},
        {"first interval", 49, 0, 25},
        {"beyond the table: last point", 250, 0, 50},
        {"at the stop point", 0, 0, 0},
        {"past the stop point", -10, 0, 0},
        {"offset from the first point reaching the target", 0, 30, 35},
        {"a point whose speed equals the target reaches it", 0, 25, 25},
        {"distances count from the offset", 50, 30, 50},
        {"beyond the table after the offset", 150, 30, 50},
        {"no point reaches the target: offset 0", 60, 80, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pattern pattern(StopTable);
        pattern.Create(1000.0, c.Distance, c.Target);
        EXPECT_TRUE(pattern.IsEnabled());
        EXPECT_EQ(pattern.IndicatedVelocity(), c.Expected);
        EXPECT_EQ(pattern.CurrentDistance(), c.Distance);
        EXPECT_EQ(pattern.EndPosition(), 1000.0 + c.Distance);
        EXPECT_EQ(pattern.TargetVelocity(), c.Target);
    }
}

TEST(Pattern, FollowsTheTrainWhileActiveAndNothingWhileInactive) {
    Pattern pattern(StopTable);
    // An update without a created pattern must not switch it on.
    pattern.Update(0.0);
    EXPECT_FALSE(pattern.IsEnabled());
    EXPECT_EQ(pattern.IndicatedVelocity(), Pattern::MaximumVelocity);
    EXPECT_EQ(pattern.TargetVelocity(), Pattern::MaximumVelocity);

    pattern.Create(0.0, 300.0, 0.0);
    EXPECT_EQ(pattern.IndicatedVelocity(), 50.0);
    // The end stays at 300 m, so position 220 leaves 80 m.
    pattern.Update(220.0);  // 80 m left
    EXPECT_EQ(pattern.IndicatedVelocity(), 35.0);
    EXPECT_EQ(pattern.CurrentDistance(), 80.0);

    pattern.Reset();
    // Had Reset not ended the pattern, 10 m would be left here and the speed would be 25.
    pattern.Update(290.0);
    EXPECT_FALSE(pattern.IsEnabled());
    EXPECT_EQ(pattern.IndicatedVelocity(), Pattern::MaximumVelocity);
    EXPECT_EQ(pattern.EndPosition(), 0.0);
    EXPECT_EQ(pattern.CurrentDistance(), 0.0);
}

TEST(Pattern, UsesTheTrackOfTableIndex) {
    // Both tracks have a point at 100 m, with speeds 30 and 60, so the 60 below can come only from
    // track 1.
    Pattern pattern(Pattern::TableType{{{0, 0}, {100, 30}}, {{0, 5}, {100, 60}}});
    pattern.TableIndex = 1;
    pattern.Create(0.0, 80.0, 0.0);
    EXPECT_EQ(pattern.IndicatedVelocity(), 60.0);
    pattern.Reset();
    // The chosen track outlives a reset.
    EXPECT_EQ(pattern.TableIndex, 1);
}

TEST(TypeSTController, StopsWhenTheSpeedReachesThePattern) {
    struct Case {
        const char* Name;
        double Dx;  // metres per 100 ms: 1 m is 36 km/h
        float Distance;
        bool Stops;
        std::string Line;
    };
    // 35/36 m in 100 ms is 35 km/h, which equals the speed allowed at 100 m, and equality already
    // stops.
    const Case cases[] = {
        {"speed equal to the allowed speed", 35.0 / 36.0, 100.0f, true,
         "TypeSTController: ReceiveScs: Limit: 35km/h, Actual: 35km/h"},
        {"speed below", 0.5, 120.0f, false, "TypeSTController: ReceiveScs: Limit: 50km/h, Actual: 18km/h"},
        {"speed above", 1.0, 50.0f, true, "TypeSTController: ReceiveScs: Limit: 25km/h, Actual: 36km/h"},
        {"backwards, compared by absolute speed", -1.0, 100.0f, true,
         "TypeSTController: ReceiveScs: Limit: 35km/h, Actual: 36km/h"},
        {"no distance left: standing still stops", 0.0, 0.0f, true,
         "TypeSTController: ReceiveScs: Limit: 0km/h, Actual: 0km/h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameDriver driver;
        driver.Repeat();
        driver.Step(100, c.Dx);
        TypeSController s;
        // Without the skip, the first update would turn all outputs off and hide the brake.
        s.SkipInitialization();
        TypeSTController st{Pattern(StopTable)};
        test_support::LogCapture log;
        st.ReceiveScs(Beacon(50, 0, c.Distance, 0), s);
        s.Update();
        EXPECT_EQ(s.OutApplyBrake(), c.Stops);
        std::vector<std::string> expected;
        // On a stop, the call to RunImmediately is logged before the comparison that led to it.
        if (c.Stops) expected.push_back("TypeSController: Called: RunImmediately()");
        expected.push_back(c.Line);
        EXPECT_EQ(log.Texts(), expected);

        // The pattern is off again whether or not the train was stopped, so the beacon makes a
        // single comparison and no lasting limit.
        const Pattern& pattern = st.StopPattern;
        EXPECT_FALSE(pattern.IsEnabled());
        EXPECT_EQ(pattern.IndicatedVelocity(), Pattern::MaximumVelocity);
        EXPECT_EQ(pattern.TargetVelocity(), Pattern::MaximumVelocity);
        EXPECT_EQ(pattern.EndPosition(), 0.0);
        EXPECT_EQ(pattern.CurrentDistance(), 0.0);
    }
}
