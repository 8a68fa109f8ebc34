/*
 * Checks the path from sweep text to runnable scenarios: the text is parsed into a base scenario
 * plus axes, the axes span a grid of points, and one point is written back out as scenario text
 * that the ordinary scenario parser must accept. Everything works on strings in memory. Nearly all
 * tests share one scenario text, Approach, whose labels and line count are part of the expected
 * results. Error tests compare message text, some by fragments and some in full, so rewording a
 * message means changing it here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "tools/simulator/scenario_parser.hpp"
#include "tools/simulator/sweep_file.hpp"

using namespace simulator;

namespace {
const std::string Approach =
    "# A stop-pattern approach\n"
    "[vehicle]\nbrake notches = 8\npower notches = 2\n"
    "[train]\nacceleration = 1, 2\ndeceleration = 1,2,3,4,5,6,7,8\nemergency deceleration = 4.5\n"
    "start speed = 60 km/h   # overwritten by the axis\n"
    "[line]\n"
    "signal: at 400 m beacon kind=SpeedLimitBySignal distance=300 m   # the beacon under test\n"
    "bell: at 10 s signal 2\n"
    "[driver]\n"
    "brake: at 30 s brake 4\n"
    "[run]\nend = 90 s\n";

// Appends the [sweep] section last, so the scenario's own lines keep their numbers. The path
// serves only as the name that error messages begin with; no such file is created here.
SweepFile Parse(const std::string& axes, const std::string& scenario = Approach) {
    return ParseSweepFile(scenario + "[sweep]\n" + axes, "dir/test.sweep");
}
}  // namespace

// Each case gives one axis line and the values expected from it, as text. The values are compared
// as strings, so spelling counts: "100m" comes out as "100 m" and "20 KM/H" in lower case, while
// 1500 ms is not converted to seconds.
TEST(SweepFile, AxesReadRangesAndListsWithUnits) {
    struct Case {
        const char* name;
        std::string axis;
        std::vector<std::string> values;
    };
    // A range includes its end only when a step lands on it: 20 to 29 step 5 gives 20 and 25,
    // since 30 would lie beyond. The decimal case guards against summing the step: adding 0.1 to
    // 0.7 three times in doubles ends just below 1, which would not print as "1". A unit written
    // once, on the end value, holds for the start and the step too.
    const std::vector<Case> cases = {
        {"range with units throughout",
         "start speed = 20 km/h to 30 km/h step 5 km/h",
         {"20 km/h", "25 km/h", "30 km/h"}},
        {"units once", "start speed = 20 to 30 km/h step 5", {"20 km/h", "25 km/h", "30 km/h"}},
        {"range that does not reach its end", "start speed = 20 km/h to 29 km/h step 5 km/h", {"20 km/h", "25 km/h"}},
        {"no drift in decimal steps", "deceleration factor = 0.7 to 1 step 0.1", {"0.7", "0.8", "0.9", "1"}},
        {"list and range together", "signal.distance = 50 m, 100m to 200 m step 100 m", {"50 m", "100 m", "200 m"}},
        {"location of a beacon", "signal.location = 450 m", {"450 m"}},
        {"time of a driver item", "brake.time = 20 s, 1500 ms", {"20 s", "1500 ms"}},
        {"time of a line item", "bell.time = 5 s", {"5 s"}},
        {"acknowledgement", "acknowledge = 1 s to 2 s step 0.5 s, never", {"1 s", "1.5 s", "2 s", "never"}},
        {"end by location", "end = 1000 m, 2000 m", {"1000 m", "2000 m"}},
        {"upper case", "Start Speed = 20 KM/H", {"20 km/h"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SweepFile sweep = Parse(c.axis + "\n");
        // Stops the case here if the count is wrong, because the next line indexes the first axis.
        ASSERT_EQ(sweep.Axes.size(), 1u);
        EXPECT_EQ(sweep.Axes[0].Values, c.values);
    }
}

TEST(SweepFile, ErrorsNameTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char* name;
        // The whole file text rather than just an axis, since some cases need a file without a
        // [sweep] section or with a broken scenario.
        std::string text;
        std::string message;
    };
    const std::string at = "dir/test.sweep:18: ";  // the first axis line, where every message below begins
    // The last two cases reach the limits separately. In the grid case each range stays small, 0
    // to 1000 step 0.1 and 0 to 10000 step 1 being 10001 values each, but their product is about
    // 100 million points. In the range case a single axis has 2000001 values, so the error can
    // name that axis line, whereas the grid error belongs to no single line.
    const std::vector<Case> cases = {
        {"unknown axis", Approach + "[sweep]\nspeed = 20 km/h\n",
         at + "unknown axis 'speed'; expected one of: start speed"},
        {"wrong unit", Approach + "[sweep]\nstart speed = 20 m\n", at + "the axis 'start speed' takes a speed in km/h"},
        {"unit on a plain number", Approach + "[sweep]\ngradient = 5 m\n", at + "takes a plain number"},
        {"unknown label", Approach + "[sweep]\nsignl.distance = 5 m\n",
         at + "no [line] or [driver] item has the label 'signl'"},
        {"time of an item placed by location", Approach + "[sweep]\nsignal.time = 5 s\n",
         at + "the [line] item 'signal' (line 11) is placed by location: sweep 'signal.location'"},
        {"distance of no beacon", Approach + "[sweep]\nbrake.distance = 5 m\n",
         at + "is no beacon, so it has no 'distance'"},
        {"unknown field", Approach + "[sweep]\nsignal.speed = 5 km/h\n", at + "unknown field 'speed'"},
        {"zero step", Approach + "[sweep]\nstart speed = 20 km/h to 30 km/h step 0 km/h\n", at + "must be more than 0"},
        {"range downwards", Approach + "[sweep]\nstart speed = 30 km/h to 20 km/h step 5 km/h\n",
         at + "must not end below"},
        {"mixed units in a range", Approach + "[sweep]\nbrake.time = 1 s to 2000 ms step 1 s\n",
         at + "the same unit throughout"},
        {"never where it means nothing", Approach + "[sweep]\nstart speed = never\n", at + "expected a speed in km/h"},
        {"an empty value", Approach + "[sweep]\nstart speed = 20 km/h,\n", at + "found an empty value"},
        {"a list of notches", Approach + "[sweep]\ndeceleration = 1\n", at + "sweep 'deceleration factor' instead"},
        {"the module", Approach + "[sweep]\nmodule = a.so\n", at + "the setting 'module' cannot be swept"},
        {"repeated axis", Approach + "[sweep]\nstart speed = 20 km/h\nstart speed = 30 km/h\n",
         "dir/test.sweep:19: the axis 'start speed' is given a second time (first at line 18)"},
        {"times and locations", Approach + "[sweep]\nend = 10 s, 100 m\n", at + "either times or locations"},
        {"no [sweep]", Approach, "dir/test.sweep: the sweep file has no [sweep] section"},
        {"no axis", Approach + "[sweep]\n# nothing\n", "the [sweep] section names no axis"},
        {"the scenario's own errors",
         "[vehicle]\nbrake notches = 8\npower notches = 2\n[sweep]\nstart speed = 20 km/h\n",
         "dir/test.sweep: the scenario has no [train] section"},
        {"a grid far too large",
         Approach + "[sweep]\nstart speed = 0 to 1000 km/h step 0.1\nsignal.distance = 0 to 10000 m step 1\n",
         "the grid has more than a million points"},
        {"a range far too long", Approach + "[sweep]\nstart speed = 0 to 1000000 km/h step 0.5\n",
         at + "the range has more than a million values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message = test_support::MessageOf<ScenarioError>([&] { ParseSweepFile(c.text, "dir/test.sweep"); });
        // The first colon followed by a space is the one after the line number, as the colon
        // before "18" is followed by a digit. What comes after it is the wording proper.
        size_t colon = c.message.find(": ");
        // rfind with position 0 tests whether the text starts with the prefix, without searching
        // further.
        bool located = c.message.rfind(at, 0) == 0;
        // A located message is checked in two parts, prefix and wording, so a case may quote just
        // a fragment from the middle, such as "takes a plain number". Other messages must appear
        // as one unbroken piece.
        EXPECT_NE(message.find(located ? c.message.substr(colon + 2) : c.message), std::string::npos) << message;
        if (located) {
            EXPECT_EQ(message.rfind(at, 0), 0u) << message;
        }
    }
}

// The messages that list what an axis can name are made from the axis entries
// and the fields of labelled items: each names every choice, in order, in full.
TEST(SweepFile, MessagesListEveryAxisAndFieldInOrder) {
    struct Case {
        const char* name;
        std::string axis;
        std::string message;
    };
    // These texts are complete, so adding an axis, a field or a label kind, or changing their
    // order, has to be followed here. The numbers 11 and 14 are the lines of signal and brake in
    // Approach.
    const std::vector<Case> cases = {
        {"axes", "speed = 20 km/h",
         "unknown axis 'speed'; expected one of: start speed, start location, gradient, resistance, emergency "
         "deceleration, deceleration factor, step, end, acknowledge, or <label>.<field> of a labelled [line] or "
         "[driver] item (location, time, distance, optional)"},
        {"fields of a beacon", "signal.speed = 5 km/h",
         "unknown field 'speed' of the [line] item 'signal' (line 11); expected location, distance or optional"},
        {"fields of a driver item", "brake.speed = 5 km/h",
         "unknown field 'speed' of the [driver] item 'brake' (line 14); expected time"},
        {"a list of notches", "acceleration = 1",
         "the axis 'acceleration' is a list, one value per notch; sweep 'deceleration factor' instead"},
        {"a setting no axis", "initial handles = removed", "the setting 'initial handles' cannot be swept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality instead of a search: the message must carry the location, the wording and then
        // the offending line itself, indented by four spaces, with nothing before or after.
        EXPECT_EQ(test_support::MessageOf<ScenarioError>([&] { Parse(c.axis + "\n"); }),
                  "dir/test.sweep:18: " + c.message + "\n    " + c.axis);
    }
}
// Three speeds and two distances make 6 points. The index is split like a number with mixed
// digits: 3 = 1 * 2 + 1 gives the coordinates {1, 1}, which is 30 km/h and 200 m, and 5 = 2 * 2 +
// 1 gives {2, 1}.
TEST(SweepFile, PointsComeInGridOrderTheLastAxisFastest) {
    SweepFile sweep = Parse("start speed = 20 km/h to 40 km/h step 10 km/h\nsignal.distance = 100 m, 200 m\n");
    EXPECT_EQ(sweep.PointCount(), 6u);
    EXPECT_EQ(sweep.Coordinates(0), (std::vector<size_t>{0, 0}));
    EXPECT_EQ(sweep.Coordinates(1), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(sweep.Coordinates(5), (std::vector<size_t>{2, 1}));
    EXPECT_EQ(sweep.PointText(sweep.Coordinates(3)), "start speed = 30 km/h, signal.distance = 200 m");
}

TEST(SweepFile, APointIsTheScenarioWithItsValuesWrittenIn) {
    // Axes on settings that are written and on ones that are not (deceleration factor, acknowledge, and a
    // beacon field the line leaves out), two on one line, and the module and configuration as absolute paths.
    std::string scenario = Approach + "[expect]\nthe train stops before 700 m\n";
    // Four axes have two values and three have one, so the grid has 2 * 2 * 2 * 2 = 16 points.
    // Axes with a single value do not change the index but must still be written into each point.
    SweepFile sweep = Parse(
        "start speed = 20 km/h, 45 km/h\nsignal.distance = 100 m, 250 m\n"
        "signal.location = 500 m, 600m\nsignal.optional = 7\ndeceleration factor = 0.8\n"
        "acknowledge = 2 s, never\nbrake.time = 12 s\n",
        scenario);
    ASSERT_EQ(sweep.PointCount(), 16u);
    // The weights are the products of the value counts of the later axes: 8 for the speed, 4 for
    // the distance, 2 for the location and 1 for the acknowledgement. That makes index 12, which
    // the text below counts from one as point 13.
    size_t point = 1 * 8 + 1 * 4 + 0 * 2 + 0;  // 45 km/h, 250 m, 500 m, 2 s
    // The folder names contain spaces to show that such paths survive being written into the text
    // and parsed again.
    const std::filesystem::path module = std::filesystem::current_path() / "modules" / "My Module" / "SfAts.so";
    const std::filesystem::path configuration = std::filesystem::current_path() / "lines" / "a line";
    std::string text = ExpandPoint(sweep, point, module, configuration);
    // Just the value is replaced; the spacing and the trailing comment of the line stay as they
    // were.
    EXPECT_NE(text.find("start speed = 45 km/h   # overwritten by the axis\n"), std::string::npos) << text;
    // Three axes meet on this line. The location and distance are replaced, the distance now
    // without its unit, and the optional field, which the line did not have, is added ahead of the
    // comment.
    EXPECT_NE(
        text.find(
            "signal: at 500 m beacon kind=SpeedLimitBySignal distance=250 optional=7   # the beacon under test\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("# Point 13 of 16 of "), std::string::npos) << text;
    // The expanded text has to be a plain scenario, so the sweep section must be gone.
    EXPECT_EQ(text.find("[sweep]"), std::string::npos) << text;

    // Parsing the text again proves that the values mean what was intended, beyond merely standing
    // in the right place.
    simulator::Scenario s = ParseScenario(text, "out/point.scenario");
    EXPECT_DOUBLE_EQ(s.Train.StartSpeed, 45);
    EXPECT_DOUBLE_EQ(s.Train.DecelerationFactor, 0.8);
    ASSERT_TRUE(s.AcknowledgeAfter);
    EXPECT_DOUBLE_EQ(*s.AcknowledgeAfter, 2);
    // The item is looked up by its label, because the parsed order need not be the written one.
    const ScheduledAction* signal = nullptr;
    for (const auto& item : s.Line)
        if (item.Label == "signal") signal = &item;
    ASSERT_NE(signal, nullptr);
    EXPECT_DOUBLE_EQ(signal->At.Value, 500);
    EXPECT_FLOAT_EQ(std::get<BeaconAction>(signal->What).Data.Distance, 250);
    EXPECT_EQ(std::get<BeaconAction>(signal->What).Data.Optional, 7);
    EXPECT_DOUBLE_EQ(s.Driver[0].At.Value, 12);
    ASSERT_TRUE(s.Module);
    EXPECT_EQ(*s.Module, module.lexically_normal());
    EXPECT_EQ(s.Configuration, configuration.lexically_normal());
    // The scenario keeps the sweep file's line numbers up to the first added line.
    EXPECT_EQ(s.Expectations[0].Source.Line, sweep.Base.Expectations[0].Source.Line + 4);

    // The last point: the other value of every axis; never acknowledges.
    simulator::Scenario last = ParseScenario(ExpandPoint(sweep, 15, module, configuration), "out/point.scenario");
    EXPECT_FALSE(last.AcknowledgeAfter);
    // The signal is expected at index 1 although Approach writes it before the bell.
    EXPECT_DOUBLE_EQ(last.Line[1].At.Value, 600);
}

TEST(SweepFile, SettingsMissingFromTheScenarioAreAdded) {
    // No [driver] section at all, and the run ends by time: an axis of end locations adds a second end.
    const std::string scenario =
        "[vehicle]\nbrake notches = 8\npower notches = 2\n"
        "[train]\nacceleration = 1, 2\ndeceleration = 1,2,3,4,5,6,7,8\nemergency deceleration = 4.5\n"
        "[run]\nend = 90 s\n";
    // One value per axis, so index 0 is the only point.
    SweepFile sweep = Parse("acknowledge = 3 s\nend = 700 m\nresistance = 0.1\n", scenario);
    simulator::Scenario s = ParseScenario(ExpandPoint(sweep, 0, "/m/SfAts.so", "/c"), "out/point.scenario");
    ASSERT_TRUE(s.AcknowledgeAfter);
    EXPECT_DOUBLE_EQ(*s.AcknowledgeAfter, 3);
    ASSERT_TRUE(s.EndLocation);
    EXPECT_DOUBLE_EQ(*s.EndLocation, 700);
    EXPECT_DOUBLE_EQ(s.EndTime, 90);
    EXPECT_DOUBLE_EQ(s.Train.Resistance, 0.1);
}
