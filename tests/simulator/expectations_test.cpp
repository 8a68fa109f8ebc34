/*
 * Checks how expectation lines are judged against a recorded run. Each test builds a RunRecord by
 * hand, frame by frame, turns scenario text into expectations through the parser itself, and hands
 * both to EvaluateExpectations. A change in the grammar can therefore fail these tests as well as
 * a change in the evaluation. The detail texts are compared too, whole or by a piece, so their
 * wording is fixed here.
 */
#include <gtest/gtest.h>

#include <span>

#include "tools/simulator/expectations.hpp"
#include "tools/simulator/scenario_parser.hpp"

using namespace simulator;

namespace {
// A train braking to a stand at 37 m, 100 ms per frame: the bell rings from
// 0.2 s to 0.5 s and the emergency brake comes on at 0.4 s.
RunRecord BrakingRun() {
    RunRecord run;
    const double speeds[] = {36, 36, 30, 20, 10, 0, 0, 0};
    const double locations[] = {0, 10, 20, 28, 34, 37, 37, 37};
    for (int i = 0; i < 8; ++i) {
        FrameRecord frame;
        frame.TimeMs = i * 100;
        frame.Location = locations[i];
        frame.Speed = speeds[i];
        // Both ends count: frames 2 to 5 lie at 200, 300, 400 and 500 ms, the 4 frames of the red
        // lamp case. Frame 6 is dark again, so the same check stretched to 0.6 s fails there.
        frame.BellOn = i >= 2 && i <= 5;
        frame.EmergencyBrake = i >= 4;
        frame.RedLamp = frame.BellOn ? 1 : 0;
        frame.Returned.Brake = frame.EmergencyBrake ? 9 : 0;
        run.Frames.push_back(frame);
    }
    return run;
}

// The lines go in last because [expect] is the last header. The sections before it give the parser
// what it insists on, such as an end and one acceleration per power notch; no run is driven from
// them, and their 1 s has no bearing on the recorded frames.
std::vector<Expectation> Expectations(const std::string& lines) {
    std::string text =
        "[vehicle]\nbrake notches = 8\npower notches = 1\n[train]\nacceleration = 1\ndeceleration = 1,1,1,1,1,1,1,1\n"
        "emergency deceleration = 1\n[run]\nend = 1 s\n[expect]\n" +
        lines;
    return ParseScenario(text, "e.scenario").Expectations;
}
// One expectation line, whether it passes on a run, and part of its detail.
struct Case {
    const char* line;
    bool passes;
    const char* detail;
};

void ExpectOutcomes(const RunRecord& run, std::span<const Case> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto results = EvaluateExpectations(Expectations(c.line), run);
        // Fatal, since results[0] is read next; a wrong count leaves this function and skips the
        // remaining cases.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Passed, c.passes) << results[0].Detail;
        EXPECT_NE(results[0].Detail.find(c.detail), std::string::npos) << results[0].Detail;
    }
}
}  // namespace

TEST(Expectations, EachKindPassesAndFailsWithWhatTheRunShowed) {
    RunRecord run = BrakingRun();
    // A moment or place is judged at the first frame that reaches it: 0.35 s at 0.40 s, 25 m at
    // the frame of 28.0 m. A span that ends at a place takes in the frame that reaches it, so 'by
    // 15 m' still sees the bell at 20 m, 0.20 s; one that ends at a time takes only frames up to
    // it. Stopping before a place is strict: the stand at 37 m passes for 38 m and fails for 37 m.
    const Case cases[] = {
        {"by 0.4 s the emergency brake is on", true, "first at 0.40 s"},
        {"by 0.3 s the emergency brake is on", false, "not in any frame up to 0.30 s; first at 0.40 s"},
        {"at 0.35 s the emergency brake is on", true, "at 0.40 s"},
        {"at 0.3 s the bell is off", false, "at 0.30 s, 28.0 m the bell was on"},
        {"at 2 s the bell is off", false, "the run ended at 0.70 s, before 2.00 s"},
        {"from 0.2 s to 0.5 s the red lamp is on", true, "in all 4 frames"},
        // A span: the bell of 0.2 s to 0.5 s does not meet a check meant for later.
        {"between 0.25 s and 0.45 s the bell is on", true, "first at 0.30 s"},
        {"between 0.55 s and 0.7 s the bell is on", false,
         "not in any frame between 0.55 s and 0.70 s; only before it, first at 0.20 s"},
        {"between 0 s and 0.15 s the emergency brake is on", false, "0.15 s; first at 0.40 s"},
        {"between 25 m and 30 m the emergency brake is on", true, "first at 0.40 s, 34.0 m"},
        {"between 10 m and 0.35 s the emergency brake is on", false, "between 10.0 m and 0.35 s"},
        {"between 40 m and 50 m the bell is off", false, "the train never reached 40.0 m (furthest 37.0 m)"},
        {"after 0.6 s the bell is on", false, "only before it"},
        {"after 30 m the emergency brake is on", true, "first at 0.40 s"},
        {"after 2 s the bell is off", false, "the run ended at 0.70 s, before 2.00 s"},
        {"never speed is above 40 km/h", true, "in none of 8 frames"},
        {"from 0.2 s to 0.6 s the red lamp is on", false, "at 0.60 s, 37.0 m the red lamp was off"},
        {"the red lamp is off at the end", true, "at the end (0.70 s, 37.0 m)"},
        {"always speed is at most 36 km/h", true, ""},
        {"never speed is above 35 km/h", false, "at 0.00 s, 0.0 m the speed was 36.0 km/h"},
        {"never brake is emergency", false, "at 0.40 s"},
        {"at 25 m: speed is 20 km/h", true, "at 0.30 s, 28.0 m the speed was 20.0 km/h"},
        {"by 15 m the bell is on", true, "first at 0.20 s"},
        {"by 5 m the bell is on", false, "not in any frame up to 5.0 m"},
        {"at end the train is stopped", true, ""},
        {"at 100 m the train is stopped", false, "the train never reached 100.0 m (furthest 37.0 m)"},
        {"the train stops before 38 m", true, "the train stood at 0.50 s, 37.0 m"},
        {"the train stops before 37 m", false, "the front reached 37.0 m at 0.50 s"},
        {"the train stops between 36 m and 38 m", true, ""},
        {"the train stops between 10 m and 36 m", false, "the train stood only at 0.50 s, 37.0 m"},
        {"the train passes 37 m", true, "at 0.50 s"},
        {"the train passes 40 m", false, "no further than 37.0 m"},
        {"at end brake is 9", true, ""},
    };
    ExpectOutcomes(run, cases);
}

TEST(Expectations, EveryStandCountsForStopsBetween) {
    RunRecord run;
    // Two stands: frames 1 and 2 at 5 m, then frame 4 at 9 m. The speed of frame 3 is what keeps
    // them apart.
    const double speeds[] = {10, 0, 0, 10, 0};
    const double locations[] = {0, 5, 5, 5, 9};
    for (int i = 0; i < 5; ++i) {
        FrameRecord frame;
        frame.TimeMs = i * 1000;
        frame.Speed = speeds[i];
        frame.Location = locations[i];
        run.Frames.push_back(frame);
    }
    EXPECT_TRUE(EvaluateExpectations(Expectations("the train stops between 8 m and 10 m"), run)[0].Passed);
    EXPECT_TRUE(EvaluateExpectations(Expectations("the train stops between 4 m and 6 m"), run)[0].Passed);
    auto missed = EvaluateExpectations(Expectations("the train stops between 6 m and 8 m"), run)[0];
    EXPECT_FALSE(missed.Passed);
    // A stand is told once, by its first frame: 1.00 s appears and 2.00 s does not.
    EXPECT_EQ(missed.Detail, "the train stood only at 1.00 s, 5.0 m; 4.00 s, 9.0 m");
    // One early stand is enough, though the train later goes on to 9 m. The limit itself is
    // excluded, so 5 m fails.
    EXPECT_TRUE(EvaluateExpectations(Expectations("the train stops before 6 m"), run)[0].Passed);
    EXPECT_FALSE(EvaluateExpectations(Expectations("the train stops before 5 m"), run)[0].Passed);
}

TEST(Expectations, StandsCountOnlyAfterMoving) {
    RunRecord run;
    for (int i = 0; i < 3; ++i) {
        FrameRecord frame;
        // Only the time is set, so the test relies on a fresh FrameRecord having no speed.
        // Standing short of 10 m throughout must still not count as a stop.
        frame.TimeMs = i * 100;
        run.Frames.push_back(frame);
    }
    auto results = EvaluateExpectations(Expectations("the train stops before 10 m"), run);
    EXPECT_FALSE(results[0].Passed);
    EXPECT_EQ(results[0].Detail, "the train never moved");
}

TEST(Expectations, ElementsTheScenarioNamesAreCheckedFromTheirRecordedValues) {
    // Panel element 100 counts up 0, 1, 2, 3; sound element 7 plays looping
    // from the second frame (then Continue) and stops in the fourth.
    RunRecord run;
    // Entry k of a frame's Panel and Sound holds the value of entry k of these lists, so both
    // sides must be filled in the same order.
    run.WatchedPanel = {100};
    run.WatchedSound = {7};
    const int32_t sound[] = {-10000, 0, 2, -10000};
    for (int i = 0; i < 4; ++i) {
        FrameRecord frame;
        frame.TimeMs = 250 + 250 * i;
        frame.Location = 3.7 * i;
        frame.Panel = {i};
        frame.Sound = {sound[i]};
        // The flag stays set under Continue. That is why at 0.75 s the element counts as on, while
        // 'is looping', which asks for the value of PlayLooping, fails on the recorded 2.
        frame.SoundLooping = {i == 1 || i == 2};
        run.Frames.push_back(frame);
    }
    const Case cases[] = {
        {"at 0.5 s panel element 100 is 1", true, ""},
        {"at 0.5 s panel element 100 is 2", false, "panel element 100 was 1"},
        {"by 0.7 s panel element 100 is at least 2", false, "first at 0.75 s"},
        {"at 0.25 s panel element 100 is off", true, ""},
        {"always panel element 100 is on", false, "at 0.25 s, 0.0 m panel element 100 was off"},
        {"from 0.5 s to 0.75 s sound element 7 is on", true, "in all 2 frames"},
        {"at 0.75 s sound element 7 is continue", true, ""},
        {"at 0.75 s sound element 7 is looping", false, "sound element 7 was Continue"},
        {"at end sound element 7 is off", true, ""},
        {"at end sound element 7 is stop", true, ""},
    };
    ExpectOutcomes(run, cases);
}
