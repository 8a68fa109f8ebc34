#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/simulator/run_outputs.hpp"

using namespace simulator;

namespace {
// A train at 36 km/h (1 m per 100 ms) from 12.4 m that brakes to a stand at
// 20.7 m; a stop-pattern beacon at 14.4 m with its stop point at 30.4 m.
RunRecord StoppingRun() {
    RunRecord run;
    run.Vehicle = AtsVehicleSpec{8, 5, 1, 6, 4};
    const double locations[] = {12.4, 13.4, 14.4, 15.4, 17.0, 18.9, 20.1, 20.7, 20.7, 20.7};
    for (int i = 0; i < 10; ++i) {
        FrameRecord frame;
        frame.TimeMs = 1300 + 100 * i;
        frame.Location = locations[i];
        frame.Speed = i < 7 ? 36.0 - 5.0 * i : 0.0;
        frame.KeysDown = i == 4 ? 1u : 0u;  // S held
        frame.Returned.Brake = i >= 4 ? 6 : 0;
        run.Frames.push_back(frame);
    }
    run.Beacons.push_back(BeaconPass{1500, 14.4, AtsBeaconData{50, 0, 16.0f, 0}, "SpeedLimitBySignal"});
    SpeedCheck check;
    check.Location = 14.4;
    check.BeaconLocation = 14.4;
    check.StopPoint = 30.4;
    check.Limit = 25;
    check.Speed = 26;
    for (int i = 0; i <= 16; ++i) check.Curve.push_back({14.4 + i, 25.0 - i});
    run.Checks.push_back(check);
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(RunOutputs, TimelineSaysWhenThereIsNothingToCheckAndShowsNoEmptyDetail) {
    RunRecord run = StoppingRun();
    EXPECT_NE(TimelineText(run, {}).find("Expectations: none (the scenario has no [expect] section"),
              std::string::npos);
    ExpectationResult passed{SourceLine{"x.scenario", 7, "never the bell is on"}, true, ""};
    std::string text = TimelineText(run, {passed});
    EXPECT_NE(text.find("  ok      line 7: never the bell is on\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("()"), std::string::npos) << text;
}

TEST(RunOutputs, FramesCsvNamesTheBeaconsOfEachFrameAndTheAllowedSpeedOfTheirChecks) {
    RunRecord run = StoppingRun();
    run.Beacons.push_back(BeaconPass{1500, 14.4, AtsBeaconData{55, 0, 0.0f, 40}, "Long, SpeedLimitImmediately"});
    std::vector<std::string> lines = Lines(FramesCsv(run));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_NE(lines[0].find(",keys,beacons,allowed_speed_kmh"), std::string::npos) << lines[0];
    // The frame at 1.5 s first saw both beacons; the others saw none.
    EXPECT_EQ(lines[3].substr(0, 6), "1.500,");
    const std::string cells = ",50:SpeedLimitBySignal 55:Long+SpeedLimitImmediately,25.0";
    EXPECT_EQ(lines[3].substr(lines[3].size() - cells.size()), cells) << lines[3];  // the one check, once
    EXPECT_EQ(lines[2].substr(lines[2].size() - 2), ",,") << lines[2];

    // A column for every element the scenario names, with the frame's value.
    run.WatchedPanel = {17};
    run.WatchedSound = {5};
    for (auto& frame : run.Frames) {
        frame.Panel = {frame.TimeMs / 100};
        frame.Sound = {frame.TimeMs == 1500 ? 0 : 2};
        frame.SoundLooping = {false};
    }
    lines = Lines(FramesCsv(run));
    EXPECT_NE(lines[0].find(",allowed_speed_kmh,panel_17,sound_5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[3].find(",25.0,15,PlayLooping"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(",,16,Continue"), std::string::npos) << lines[4];
}

TEST(RunOutputs, PictureDrawsThePatternUntilTheStandWrapsTheTitleAndLabelsBothPlots) {
    RunRecord run = StoppingRun();
    run.Title = std::string(40, 'a') + " " + std::string(60, 'b') + " " + std::string(70, 'c') + " end";
    std::string svg = PictureSvg(run);

    // Every word of the title stands in the picture, on two lines.
    for (const char* word : {"aaaa", "bbbb", "cccc", " end<"}) EXPECT_NE(svg.find(word), std::string::npos) << word;
    EXPECT_EQ(svg.find("..."), std::string::npos);

    // The beacon is labelled over distance and over time.
    EXPECT_NE(svg.find(">SpeedLimitBySignal 14 m<"), std::string::npos);
    EXPECT_NE(svg.find(">SpeedLimitBySignal 1.5 s<"), std::string::npos);

    // The pattern's curve has points from 14.4 m up to the stand at 20.7 m only: 7 of its 17.
    std::smatch curve;
    ASSERT_TRUE(
        std::regex_search(svg, curve, std::regex("<polyline points=\"([^\"]*)\" fill=\"none\" stroke=\"#e08a00\"")));
    std::stringstream points(curve[1].str());
    int count = 0;
    for (std::string point; points >> point;) ++count;
    EXPECT_EQ(count, 7);

    // The S key has a strip, and the brake notch strip carries its value.
    EXPECT_NE(svg.find(">S key held<"), std::string::npos);
    EXPECT_NE(svg.find("font-weight=\"normal\">6</text>"), std::string::npos);
}

// Far from the origin a grid step no longer moves a double, and a location
// that is not a number has no grid at all: the picture still ends, and stays
// small.
TEST(RunOutputs, PictureEndsAtAnyLocation) {
    struct Case {
        const char* name;
        double offset;
    };
    const Case cases[] = {
        {"1e16 m", 1e16},
        {"1e300 m", 1e300},
        {"the largest double", 1.7976931348623157e308},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord run = StoppingRun();
        for (auto& frame : run.Frames) frame.Location += c.offset;
        for (auto& beacon : run.Beacons) beacon.Location += c.offset;
        for (auto& check : run.Checks) {
            check.Location += c.offset;
            check.BeaconLocation += c.offset;
            check.StopPoint += c.offset;
            for (auto& point : check.Curve) point.Distance += c.offset;
        }
        std::string svg = PictureSvg(run);
        EXPECT_LT(svg.size(), 1u << 20);
        EXPECT_NE(svg.find("</svg>"), std::string::npos);
    }
}

// Every beacon label lies inside the picture, the right-most one too; a
// replay's first difference is marked in both plots and in the legend.
TEST(RunOutputs, PictureKeepsTheRightMostBeaconLabelInsideAndMarksTheFirstDifference) {
    RunRecord run = StoppingRun();
    run.Beacons.push_back(
        BeaconPass{2200, 20.7, AtsBeaconData{1, 0, 0.0f, 0}, "IllegalDeparturePreventionTimerStart, Short"});
    run.FirstDifference = DifferenceMark{1700, 17.0, "panel element 10 (WhiteLamp)"};
    std::string svg = PictureSvg(run);
    std::smatch width;
    ASSERT_TRUE(std::regex_search(svg, width, std::regex("<svg [^>]*width=\"([0-9.]+)\"")));
    const double pictureWidth = std::stod(width[1].str());
    // A label's extent at the 9-pixel font's 5.4 pixels a character, from its anchor.
    std::regex label(
        "<text x=\"([0-9.]+)\" y=\"[0-9.]+\" font-size=\"9\" fill=\"#[0-9a-f]+\"( "
        "text-anchor=\"(end|start)\")?>([^<]*)</text>");
    size_t labels = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it, ++labels) {
        const std::smatch& m = *it;
        double x = std::stod(m[1].str());
        double extent = m[4].str().size() * 5.4;
        bool leftward = m[3].str() == "end";
        SCOPED_TRACE(m[4].str());
        EXPECT_LE(leftward ? x : x + extent, pictureWidth);
        EXPECT_GE(leftward ? x - extent : x, 0.0);
    }
    EXPECT_EQ(labels, 6u);  // two beacons and the first difference, in both plots
    EXPECT_NE(svg.find(">first difference: panel element 10 (WhiteLamp)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">first difference from the recording</text>"), std::string::npos);
    EXPECT_EQ(PictureSvg(StoppingRun()).find("first difference"), std::string::npos);
}
