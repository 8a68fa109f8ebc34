/*
 * Pins down the text form of integer series by running tables of values through encoder and
 * decoder in both directions. Sampled series become differences, with repeats folded as
 * value*count; step series become pairs of a gap in frames and a new value. The text carries
 * neither the order nor the length of a step series, so the decoder needs the one that applies
 * passed in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/report/series_encoding.hpp"

using namespace report;

TEST(SeriesEncoding, SampledSeriesAsDifferencesWithRuns) {
    struct Case {
        const char* Name;
        std::vector<int64_t> Values;
        int Order;
        std::string Text;
    };
    // The first value counts as a difference from zero, so 20,40,60,80,100 gives five times 20. In
    // order 2 the differences 1000,33,33,33,33 are differenced again to 1000,-967,0,0,0.
    const Case cases[] = {
        {"empty", {}, 1, ""},
        {"one value", {-7}, 1, "-7"},
        {"a steady step", {20, 40, 60, 80, 100}, 1, "20*5"},
        {"negative steps", {0, -3, -6, -2}, 1, "0,-3*2,4"},
        {"no differences", {5, 6, 8}, 0, "5,6,8"},
        {"a steady speed's location is zeros in order 2", {1000, 1033, 1066, 1099, 1132}, 2, "1000,-967,0*3"},
        {"values at the edge of 32 bits",
         {2147483647, -2147483648LL, 2147483647},
         1,
         "2147483647,-4294967295,4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(EncodeSampled(c.Values, c.Order), c.Text);
        EXPECT_EQ(DecodeSampled(c.Text, c.Order), c.Values);
    }
}

TEST(SeriesEncoding, StepSeriesAsChanges) {
    struct Case {
        const char* Name;
        std::vector<int64_t> Values;
        std::string Text;
    };
    // The first number of a pair is the gap since the last change, not a frame index: 0,1,1,0,0
    // drops at frame 3, two frames after frame 1, hence 2,0.
    const Case cases[] = {
        {"empty", {}, ""},
        {"constant", {0, 0, 0, 0}, "0,0"},
        {"on for two frames", {0, 1, 1, 0, 0}, "0,0,1,1,2,0"},
        {"changes in the last frame", {9, 9, 9, -10000}, "0,9,3,-10000"},
        {"every frame", {1, 2, 3}, "0,1,1,2,1,3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(EncodeChanges(c.Values), c.Text);
        EXPECT_EQ(DecodeChanges(c.Text, c.Values.size()), c.Values);
    }
}

// An hour of frames of a drive that speeds up and slows down: a few characters a frame at most.
TEST(SeriesEncoding, AnHourOfFramesStaysSmall) {
    std::vector<int64_t> time, location, speed;
    double metres = 0, kmh = 0;
    for (int i = 0; i < 180000; ++i) {
        time.push_back(int64_t{20} * i);
        double acceleration = (i / 3000) % 2 == 0 ? 1.5 : -1.5;  // km/h per second, 60 s each way
        kmh = std::max(0.0, std::min(100.0, kmh + acceleration * 0.02));
        metres += kmh / 3.6 * 0.02;
        location.push_back(std::llround(metres * 100));
        speed.push_back(std::llround(kmh * 100));
    }
    // Frames are 20 ms apart, so the whole series folds to 0,20*179999.
    EXPECT_LT(EncodeSampled(time, 1).size(), 20u);
    EXPECT_LT(EncodeSampled(location, 2).size(), 180000u * 3);
    EXPECT_LT(EncodeSampled(speed, 1).size(), 180000u * 2);
    EXPECT_EQ(DecodeSampled(EncodeSampled(location, 2), 2), location);
}

TEST(SeriesEncoding, MalformedTextIsAnError) {
    EXPECT_THROW(DecodeSampled("1,x", 1), std::invalid_argument);
    EXPECT_THROW(DecodeSampled("3*0", 1), std::invalid_argument);
    // Three numbers leave the second gap without a value.
    EXPECT_THROW(DecodeChanges("0,1,2", 4), std::invalid_argument);
}
