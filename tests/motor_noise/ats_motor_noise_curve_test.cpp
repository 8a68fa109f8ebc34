/*
 * Checks how a motor noise curve turns an x into a value, and how a parsed text table becomes a
 * set of such curves. The evaluation cases build curves directly from points already in ascending
 * x, while the conversion cases feed text through AtsParser::ParseTable, whose rows may come in
 * any order, and compare the sorted points or the type of error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "motor_noise/ats_motor_noise_table.hpp"
#include "parameter_files/ats_parser.hpp"
#include "platform/ats_error.hpp"

using Curve = AtsMotorNoiseTable::Track;

TEST(AtsMotorNoiseCurve, Evaluation) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    const Curve ramp({{0, 0}, {10, 1}});
    const Curve single({{5, 0.7f}});
    const Curve none({});
    // A step at 10: a point on an inner key comes from the segment to its left.
    const Curve step({{0, 0}, {10, 1}, {10, 3}, {20, 3}});
    // Beyond the last key the last segment is extended, not held: its slope is (0 - 2) / (20 - 10)
    // = -0.2, so x = 30 gives 2 + 20 * -0.2 = -2, with no clamp at zero.
    const Curve bend({{0, 1}, {10, 2}, {20, 0}});
    // The same x twice at the start: that segment has no width.
    const Curve twin({{5, 1}, {5, 2}, {10, 3}});
    struct Case {
        const char* name;
        // A reference to one of the curves above, which therefore have to outlive the array of
        // cases.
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
    // A single point is a constant whatever x is, so even NaN does not reach the result.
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

TEST(AtsMotorNoiseCurve, ConversionSortsPointsStably) {
    using Points = std::vector<Curve::Point>;
    // The first column is x and each further column feeds one track; a row too short for a track
    // adds no point to it, so the second track gets only the rows for 20 and 30.
    AtsMotorNoiseTable table(
        AtsParser::ParseTable(std::string_view("30, 3, 0.3\n10, 1\n20, 2, 0.2\n5, 0.5\n5.0, 0.7\n")));
    ASSERT_EQ(table.Length(), 2);
    EXPECT_EQ(table.Item(0).Pairs(), (Points{{5, 0.5f}, {5, 0.7f}, {10, 1}, {20, 2}, {30, 3}}));
    EXPECT_EQ(table.Item(1).Pairs(), (Points{{20, 0.2f}, {30, 0.3f}}));
    EXPECT_TRUE(std::isnan(table.Item(0).Item(5))) << "5 and 5.0 are two points at one x";
    // Interpolated from the later of the twin points: 0.7 + 2.5 * (1 - 0.7) / (10 - 5) = 0.85.
    // Swapping the twins while sorting would change this value.
    EXPECT_FLOAT_EQ(table.Item(0).Item(7.5f), 0.85f);

    AtsMotorNoiseTable descending(AtsParser::ParseTable(std::string_view("30, 3\n20, 2\n10, 1\n")));
    AtsMotorNoiseTable ascending(AtsParser::ParseTable(std::string_view("10, 1\n20, 2\n30, 3\n")));
    EXPECT_EQ(descending.Item(0).Pairs(), ascending.Item(0).Pairs());

    // With an x column alone there is no value column, hence no track.
    EXPECT_EQ(AtsMotorNoiseTable(AtsParser::ParseTable(std::string_view("0\n1\n"))).Length(), 0);
}

TEST(AtsMotorNoiseCurve, ConversionErrors) {
    EXPECT_THROW(AtsMotorNoiseTable(AtsParser::ParseTable(std::string_view("0, fast\n"))), FormatError);
    EXPECT_THROW(AtsMotorNoiseTable(AtsParser::ParseTable(std::string_view("slow, 1\n"))), FormatError);
    // A well-formed number, but larger than a float can hold, so it is told apart from text that
    // is no number.
    EXPECT_THROW(AtsMotorNoiseTable(AtsParser::ParseTable(std::string_view("0, 1e60\n"))), OverflowError);
}
