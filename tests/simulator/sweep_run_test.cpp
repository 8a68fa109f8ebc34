/*
 * Runs real sweeps in temporary folders and checks what they report, together with the parts they
 * build on: the speed limit from the emergency brake, the suggested stop-pattern table and the
 * reading of that table. A sweep file is loaded, run by a number of workers against the module,
 * and its result is turned into a summary, a CSV text or output files. Tests that run a sweep need
 * the module path in SFATS_MODULE and are skipped without it; the calculation and table-reading
 * tests run regardless. Expected speeds are recomputed here from the braking formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/scenario_parser.hpp"
#include "tools/simulator/stop_measures.hpp"
#include "tools/simulator/stop_pattern_suggestion.hpp"
#include "tools/simulator/sweep_file.hpp"
#include "tools/simulator/sweep_outputs.hpp"
#include "tools/simulator/sweep_run.hpp"

using namespace simulator;
using test_support::TemporaryFolder;
namespace fs = std::filesystem;

namespace {
// At most this many workers in tests: the machine is shared.
constexpr unsigned Jobs = 3;

// Read from the environment at each call. An empty path is the signal for a test to skip itself.
fs::path Module() { return test_support::EnvironmentValue("SFATS_MODULE"); }

// Binary mode keeps line endings as they are on disk. A file that cannot be opened yields an empty
// string, so a missing file shows up as a failed text comparison.
std::string Read(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Loads the file anew and runs it with the test module. Exceptions from loading or running pass
// through to the caller, which the load failure test depends on.
SweepResult Sweep(const fs::path& file, const fs::path& output, unsigned jobs = Jobs) {
    return RunSweep(LoadSweepFile(file), SweepSettings{Module(), output, jobs});
}

// A suggested table with its proof in a folder of its own.
void WriteSuggestion(const TemporaryFolder& folder, const TableSuggestion& suggestion,
                     const std::vector<PatternPoint>& rows) {
    // The parameters name the table by its bare file name, so the two have to lie in the same
    // folder.
    folder.Write("line/stop_pattern.csv", TableText(suggestion, rows));
    folder.Write("line/PluginParameters.txt", ParametersText("stop_pattern.csv"));
    folder.Write("line/proof.sweep", ProofSweepText(suggestion, rows));
}

// Length 300 in steps of 50 gives 7 rows, at 0, 50 and so on up to 300 m. The deceleration is in
// km/h per second, which the tests below convert with 4.5 / 3.6 = 1.25 m/s².
TableSuggestion ShortTable() {
    TableSuggestion suggestion;
    suggestion.Deceleration = 4.5;
    suggestion.RowStep = 50;
    suggestion.Length = 300;
    return suggestion;
}

// The emergency deceleration of 4.5 km/h/s is the figure the formulas below assume. Changing it
// here means changing them as well. Callers append their own sections, or further [train] settings
// first, since that section is still open at the end of this text.
const std::string Train =
    "[vehicle]\nbrake notches = 8\npower notches = 5\n"
    "[train]\nacceleration = 0.6, 1.2, 1.8, 2.4, 3.0\ndeceleration = 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4\n"
    "emergency deceleration = 4.5\n";
}  // namespace

TEST(StopMeasures, SafeSpeedIsTheEmergencyBrakesOwnLimit) {
    Scenario scenario = ParseScenario(Train + "[run]\nend = 10 s\n", "test.scenario");
    // Without resistance the train runs one frame step at v, then brakes at a: v dt + v^2 / 2a = distance.
    for (double distance : {20.0, 100.0, 300.0, 800.0}) {
        // Repeated for short and long distances, as the frame step weighs most where the braking
        // distance is short.
        SCOPED_TRACE(distance);
        double a = 4.5 / 3.6, dt = 0.05;
        // The positive root of the equation above, converted to km/h. For 100 m: sqrt(0.0025 +
        // 160) - 0.05 is about 12.60, times 1.25 is 15.75 m/s, or 56.7 km/h.
        double v = a * (std::sqrt(dt * dt + 2 * distance / a) - dt) * 3.6;
        double safe = SafeSpeed(scenario, 1000, 1000 + distance, 0);
        EXPECT_NEAR(safe, v, 0.1);
        // The result may fall short of the exact limit by up to 0.1 km/h but must not exceed it,
        // apart from rounding, because a limit that is too high would accept a train that
        // overruns.
        EXPECT_LE(safe, v + 1e-6);
    }
    EXPECT_EQ(SafeSpeed(scenario, 1000, 990, 0), 0.0);  // a stop point behind the beacon
    // A wet rail and a descent both lower it.
    double dry = SafeSpeed(scenario, 0, 300, 0);
    // At 300 m the dry limit is about 98 km/h; with 0.8 of the deceleration it drops to about 88
    // km/h, well over the 5 km/h demanded.
    scenario.Train.DecelerationFactor = 0.8;
    EXPECT_LT(SafeSpeed(scenario, 0, 300, 0), dry - 5);
    // Put back to 1 so that the next check measures the gradient alone.
    scenario.Train.DecelerationFactor = 1;
    EXPECT_LT(SafeSpeed(scenario, 0, 300, -20), dry - 5);
}

// A row's speed holds from just beyond the previous row's distance up to its own, so the train
// nearest to the stop point decides it. That is why each expected speed is computed from the
// previous row's distance.
TEST(SuggestTable, RowsFollowTheBrakingCurveOfThePreviousRowsDistance) {
    struct Case {
        const char* name;
        double margin, reaction;
    };
    const Case cases[] = {{"plain", 0, 0}, {"with a margin", 20, 0}, {"with a reaction time", 0, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableSuggestion suggestion = ShortTable();
        suggestion.Margin = c.margin;
        suggestion.Reaction = c.reaction;
        std::vector<PatternPoint> rows = SuggestTable(suggestion);
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(rows[0].Distance, 0);
        EXPECT_EQ(rows[0].Speed, 0);
        // The delay is the reaction time plus one frame of 0.05 s, during which the train runs on
        // unbraked.
        double a = 4.5 / 3.6, delay = c.reaction + 0.05;
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_DOUBLE_EQ(rows[i].Distance, 50.0 * i);
            // Row 2 covers distances from 50 m on. The plain case has 50 m of room and gives 40
            // km/h, the margin of 20 m leaves 30 m and gives 30 km/h, and the reaction time of 1.5
            // s gives 33 km/h.
            double room = rows[i - 1].Distance - c.margin;
            // With a margin the room of row 1 is negative, 0 - 20, and the square root would have
            // no real value, hence the case giving 0.
            double v = room > 0 ? a * (std::sqrt(delay * delay + 2 * room / a) - delay) * 3.6 : 0;
            // Speeds are rounded down to whole km/h, so rounding cannot let a train through too
            // fast.
            EXPECT_EQ(rows[i].Speed, std::floor(v)) << "row " << i;
            EXPECT_GE(rows[i].Speed, rows[i - 1].Speed);
        }
    }
    TableSuggestion plain = ShortTable(), cautious = ShortTable();
    cautious.Margin = 20;
    EXPECT_LT(SuggestTable(cautious).back().Speed, SuggestTable(plain).back().Speed);
}

// A round trip through the files: the rows written as text must come back exactly equal, which
// also shows that the parameters file leads to the table.
TEST(SuggestTable, TheModuleReadsTheTableAsWritten) {
    TemporaryFolder folder;
    TableSuggestion suggestion = ShortTable();
    std::vector<PatternPoint> rows = SuggestTable(suggestion);
    WriteSuggestion(folder, suggestion, rows);
    // No SfAts.dll is written here; the path serves to locate the configuration files next to it.
    ModuleConfiguration configuration = ReadModuleConfiguration(folder.Root() / "line" / "SfAts.dll");
    // The first finding is printed only if there is one, since the message must not index an empty
    // list.
    EXPECT_FALSE(configuration.HasErrors()) << (configuration.Findings.empty() ? "" : configuration.Findings[0].Line());
    ASSERT_EQ(configuration.StopPattern.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(configuration.StopPattern[i].Distance, rows[i].Distance);
        EXPECT_EQ(configuration.StopPattern[i].Speed, rows[i].Speed);
    }
}

TEST(SweepRun, TheSuggestedTablePassesItsOwnSweepAndARowRaisedBy5KmhFailsIt) {
    if (Module().empty()) GTEST_SKIP() << "SFATS_MODULE is not set";
    TemporaryFolder folder;
    TableSuggestion suggestion = ShortTable();
    std::vector<PatternPoint> rows = SuggestTable(suggestion);
    WriteSuggestion(folder, suggestion, rows);
    // Loaded once, from the unaltered rows, and used for every round below. Only the table on disk
    // changes, so the proof still measures against the original suggestion.
    SweepFile proof = LoadSweepFile(folder.Root() / "line" / "proof.sweep");
    SweepResult passed = RunSweep(proof, SweepSettings{Module(), folder.Root() / "out", Jobs});
    EXPECT_EQ(passed.Count(SweepPoint::Outcome::Passed), passed.Points.size()) << SweepSummary(proof, passed);
    // Run folders are kept for points that did not pass, so a fully passed sweep leaves no points
    // folder behind.
    EXPECT_FALSE(fs::exists(folder.Root() / "out" / "points"));

    // One row from the middle and the last one. Row 2 is raised from 40 to 45 km/h and first
    // applies at 50.5 m; the last row first applies at 250.5 m.
    for (size_t raised : {size_t{2}, rows.size() - 1}) {
        SCOPED_TRACE("row " + std::to_string(raised));
        std::vector<PatternPoint> lax = rows;
        lax[raised].Speed += 5;
        // Replaces the table in place. The parameters file still names it, so the next run reads
        // the raised row.
        folder.Write("line/stop_pattern.csv", TableText(suggestion, lax));
        SweepResult failed = RunSweep(proof, SweepSettings{Module(), folder.Root() / "out", Jobs});
        std::string summary = SweepSummary(proof, failed);
        // Without a failed point the loop below would check nothing and the test would pass
        // emptily.
        ASSERT_GT(failed.Count(SweepPoint::Outcome::Failed), 0u) << summary;
        // Only the distances the raised row covers fail, each by a train let through too fast.
        std::string distance = "signal.distance = " + SweepNumber(lax[raised - 1].Distance + 0.5) + " m";
        for (const auto& point : failed.Points) {
            if (point.Result == SweepPoint::Outcome::Passed) continue;
            EXPECT_NE(proof.PointText(point.Coordinates).find(distance), std::string::npos)
                << proof.PointText(point.Coordinates);
            ASSERT_FALSE(point.Failures.empty());
            EXPECT_NE(point.Failures[0].find("signal: let through at "), std::string::npos) << point.Failures[0];
            // The first axis holds the start speeds, and the point's first coordinate selects one
            // of them. For row 2 it must lie strictly between 40 and 45 km/h: slower trains are
            // allowed by both tables, and faster ones are braked by both.
            double speed = *proof.Axes[0].Numbers[point.Coordinates[0]];
            EXPECT_LT(speed, lax[raised].Speed);
            EXPECT_GT(speed, rows[raised].Speed);
        }
        // The summary names the worst point by its axes.
        EXPECT_NE(summary.find("Worst overrun: "), std::string::npos) << summary;
        EXPECT_NE(summary.find(distance + " (point "), std::string::npos) << summary;
        EXPECT_NE(summary.find("the pattern is too lax there"), std::string::npos) << summary;
        // Its run folder is kept with the point's scenario, and without a module.
        const SweepPoint* first = nullptr;
        // Takes the first point that failed its checks, leaving out points that could not run.
        for (const auto& point : failed.Points)
            if (!first && point.Result == SweepPoint::Outcome::Failed) first = &point;
        // Kept is dereferenced below, so both the point and its folder must exist first.
        ASSERT_TRUE(first && first->Kept);
        EXPECT_TRUE(fs::exists(*first->Kept / "frames.csv"));
        EXPECT_TRUE(fs::exists(*first->Kept / "failures.txt"));
        bool hasScenario = false, hasModule = false;
        for (const auto& entry : fs::recursive_directory_iterator(*first->Kept)) {
            hasScenario = hasScenario || entry.path().extension() == ".scenario";
            // Looks for the module file under its own name and for any entry called module, at any
            // depth.
            hasModule = hasModule || entry.path().filename() == "SfAts.dll" || entry.path().filename() == "module";
        }
        EXPECT_TRUE(hasScenario);
        EXPECT_FALSE(hasModule);
        EXPECT_FALSE(fs::exists(folder.Root() / "out" / ".workers"));
    }
}

// Four speeds and three signal locations make 12 points. The train starts at 100 m, so the points
// with the signal at 50 m, which are 0, 3, 6 and 9, cannot run, and the sweep has to carry on with
// the others.
TEST(SweepRun, RowsComeInGridOrderWhateverTheWorkersAndAPointThatCannotRunIsReportedInItsRow) {
    if (Module().empty()) GTEST_SKIP() << "SFATS_MODULE is not set";
    TemporaryFolder folder;
    folder.Write("line/stop_pattern.csv", "0, 0\n100, 40\n200, 60\n400, 85\n");
    folder.Write("line/PluginParameters.txt", ParametersText("stop_pattern.csv"));
    folder.Write("line/test.sweep", Train +
                                        "start location = 100 m\n[line]\n"
                                        "signal: at 300 m beacon kind=SpeedLimitBySignal distance=200\n"
                                        "[driver]\nat 0 s reverser forward\n[panel]\nat 0 s A4 = on\n"
                                        "[run]\nend = 40 s\n[expect]\nthe train stops before 700 m\n"
                                        "[sweep]\nstart speed = 40 km/h to 100 km/h step 20 km/h\n"
                                        "signal.location = 50 m, 150 m, 250 m\n");
    // The same sweep with one worker and with three, into separate folders, so that neither run
    // can find the other's files.
    SweepResult one = Sweep(folder.Root() / "line" / "test.sweep", folder.Root() / "one", 1);
    SweepResult three = Sweep(folder.Root() / "line" / "test.sweep", folder.Root() / "three", 3);
    SweepFile sweep = LoadSweepFile(folder.Root() / "line" / "test.sweep");
    EXPECT_EQ(one.Workers, 1u);
    EXPECT_EQ(three.Workers, 3u);
    // The kept folders differ by the sweep's folder only.
    std::string csvOne = SweepCsv(sweep, one), csvThree = SweepCsv(sweep, three);
    // Comparing the whole text covers the order of the rows and their values at once.
    EXPECT_EQ(csvOne, csvThree);
    ASSERT_EQ(one.Points.size(), 12u);
    for (size_t i = 0; i < one.Points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(three.Points[i].Index, i);
        // Coordinate 1 belongs to the signal's location, whose first value is the 50 m one.
        bool behind = three.Points[i].Coordinates[1] == 0;
        EXPECT_EQ(three.Points[i].Result == SweepPoint::Outcome::NotRun, behind);
        if (behind) {
            EXPECT_NE(three.Points[i].Error.find("the beacon 'signal' at 50.0 m lies behind the start (100.0 m)"),
                      std::string::npos)
                << three.Points[i].Error;
            // File names count from one and are padded to the width of the largest number, here
            // two digits: index 0 becomes test-01.scenario and index 9 becomes test-10.scenario.
            EXPECT_TRUE(fs::exists(*three.Points[i].Kept /
                                   ("test-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".scenario")));
        } else {
            // One entry for the scenario's single signal beacon, and it must hold a measurement.
            ASSERT_EQ(three.Points[i].Stops.size(), 1u);
            EXPECT_TRUE(three.Points[i].Stops[0]);
        }
    }
    EXPECT_NE(csvOne.find(",not run,,the beacon 'signal' at 50.0 m lies behind the start"), std::string::npos)
        << csvOne;
}

// A module whose Load fails brakes in every frame, so every point would stop in time: an error, not a pass.
TEST(SweepRun, AModuleThatFailsAtLoadIsAnErrorNotAPass) {
    if (Module().empty()) GTEST_SKIP() << "SFATS_MODULE is not set";
    struct Case {
        const char* name;
        const char* parameters;
        const char* table;
        const char* message;
    };
    // Each case breaks the configuration in a different place: the order of the table rows, the
    // key naming the table, and the file it names. The third table row has 100 after 200, which
    // explains the 3 in the expected location.
    const Case cases[] = {
        {"descending table", "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.csv\n", "0, 0\n200, 40\n100, 60\n",
         "stop_pattern.csv:3: the distance 100 follows 200"},
        {"no table key", "[SfAts.dll]\nLong = 0\n", "0, 0\n", "StStopPatternTablePath is missing"},
        {"missing table", "[SfAts.dll]\nStStopPatternTablePath = nowhere.csv\n", "0, 0\n", "nowhere.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        folder.Write("line/stop_pattern.csv", c.table);
        folder.Write("line/PluginParameters.txt", c.parameters);
        folder.Write("line/test.sweep", Train + "[run]\nend = 2 s\n[sweep]\nstart speed = 30 km/h, 60 km/h\n");
        // Caught by hand because two parts of the message are checked, the general statement and
        // the cause of this case. Reaching ADD_FAILURE means that no exception came.
        try {
            Sweep(folder.Root() / "line" / "test.sweep", folder.Root() / "out");
            ADD_FAILURE() << "the sweep ran";
        } catch (const std::runtime_error& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("The module fails at Load"), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
        // The workers' folder has to be removed when the sweep ends by an exception, too.
        EXPECT_FALSE(fs::exists(folder.Root() / "out" / ".workers"));
    }
}

// A sweep's module is chosen as for a run, so its summary (terminal and sweep.html) says which one ran and why.
TEST(SweepRun, TheSummaryNamesTheModuleAndWhyItWasChosen) {
    if (Module().empty()) GTEST_SKIP() << "SFATS_MODULE is not set";
    TemporaryFolder folder;
    folder.Write("line/stop_pattern.csv", "0, 0\n100, 40\n");
    folder.Write("line/PluginParameters.txt", ParametersText("stop_pattern.csv"));
    folder.Write("line/test.sweep", Train + "[run]\nend = 2 s\n[sweep]\nstart speed = 30 km/h\n");
    SweepFile sweep = LoadSweepFile(folder.Root() / "line" / "test.sweep");
    // The fourth setting is the reason for the choice of module, which the summary prints in
    // brackets after the path.
    SweepResult result = RunSweep(sweep, SweepSettings{Module(), folder.Root() / "out", 1, "--module"});
    std::string summary = SweepSummary(sweep, result);
    // The line breaks at both ends pin this down as a whole line of the summary.
    std::string line = "\nModule:   " + PathText(Module()) + " (--module)\n";
    EXPECT_NE(summary.find(line), std::string::npos) << summary;
    SweepOutputFiles files = WriteSweepOutputs(sweep, result);
    EXPECT_NE(Read(files.Page).find(" (--module)"), std::string::npos);
}

TEST(SweepRun, TheDriversAcknowledgementAndAWetRailAreAxes) {
    if (Module().empty()) GTEST_SKIP() << "SFATS_MODULE is not set";
    TemporaryFolder folder;
    folder.Write("line/stop_pattern.csv", "0, 0\n");
    folder.Write("line/PluginParameters.txt", ParametersText("stop_pattern.csv"));
    // A long-range beacon: the train is braked unless the driver acknowledges within 5 s.
    folder.Write("line/test.sweep", Train +
                                        "start speed = 60 km/h\n[line]\nat 100 m beacon kind=Long\n"
                                        "[driver]\nat 0 s reverser forward\n[panel]\nat 0 s A4 = on\n"
                                        "[run]\nend = 40 s\n[expect]\nnever the emergency brake is on\n"
                                        "[sweep]\nacknowledge = 1 s, 4.5 s, 6 s, never\n");
    SweepResult result = Sweep(folder.Root() / "line" / "test.sweep", folder.Root() / "out");
    // The points follow the order of the axis: 1 s and 4.5 s are within the 5 s and pass; 6 s and
    // never are too late and fail, as the scenario forbids the emergency brake.
    ASSERT_EQ(result.Points.size(), 4u);
    EXPECT_EQ(result.Points[0].Result, SweepPoint::Outcome::Passed);
    EXPECT_EQ(result.Points[1].Result, SweepPoint::Outcome::Passed);
    EXPECT_EQ(result.Points[2].Result, SweepPoint::Outcome::Failed);
    EXPECT_EQ(result.Points[3].Result, SweepPoint::Outcome::Failed);
    ASSERT_TRUE(result.Points[2].Kept);
    std::string timeline = Read(*result.Points[2].Kept / "timeline.txt");
    // Shows that the driver of the third point did acknowledge, at 6 s, so the failure comes from
    // the delay and not from a missing action.
    EXPECT_NE(timeline.find("driver: acknowledges, holds S for 1 s (6.00 s after the bell started)"), std::string::npos)
        << timeline;

    // The emergency brake on a wet rail: the stop lies further on.
    folder.Write("line/stop_pattern.csv", "0, 0\n1000, 10\n");
    folder.Write("line/wet.sweep", Train +
                                       "start speed = 60 km/h\n[line]\nsignal: at 100 m beacon kind=SpeedLimitBySignal "
                                       "distance=400\n"
                                       "[driver]\nat 0 s reverser forward\n[run]\nend = 40 s\n"
                                       "[sweep]\ndeceleration factor = 1, 0.5\n");
    // The new table allows 10 km/h at any distance up to 1000 m, so a train at 60 km/h with 400 m
    // to go is braked at the beacon in both points. Their stops then differ by the braking
    // distance alone.
    SweepResult wet = Sweep(folder.Root() / "line" / "wet.sweep", folder.Root() / "wet");
    ASSERT_EQ(wet.Points.size(), 2u);
    ASSERT_TRUE(wet.Points[0].Stops[0] && wet.Points[1].Stops[0]);
    const StopPatternMeasure& dry = *wet.Points[0].Stops[0];
    const StopPatternMeasure& slippery = *wet.Points[1].Stops[0];
    EXPECT_TRUE(dry.Braked);
    ASSERT_TRUE(dry.StopMargin && slippery.StopMargin);
    // 60 km/h at 4.5 km/h/s: about 111 m of braking, twice that at half the deceleration.
    EXPECT_NEAR(*dry.StopMargin - *slippery.StopMargin, 111, 3);
    // The limit over 400 m at 1.25 m/s² is sqrt(1000) = 31.6 m/s, about 114 km/h. The tolerance
    // absorbs the small loss from the frame step.
    EXPECT_NEAR(dry.SafeSpeed, std::sqrt(2 * 1.25 * 400) * 3.6, 3);
}
