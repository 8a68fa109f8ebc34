#include <gtest/gtest.h>

#include <filesystem>

#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/scenario_parser.hpp"
#include "tools/simulator/simulation_run.hpp"

using namespace simulator;
using test_support::TemporaryFolder;
namespace fs = std::filesystem;

namespace {
// A train at 36 km/h (1 m per 100 ms frame) over a short line; the pass-through
// module returns the driver's handles.
const std::string Head =
    "[vehicle]\nbrake notches = 8\npower notches = 2\n"
    "[train]\nacceleration = 1, 2\ndeceleration = 1,2,3,4,5,6,7,8\nemergency deceleration = 5\nstart speed = 36 km/h\n";

fs::path PassThroughModule() { return test_support::EnvironmentValue("SFATS_PASS_THROUGH_MODULE"); }

RunRecord RunText(const TemporaryFolder& folder, const std::string& text) {
    folder.Write("config/PluginParameters.txt", "[SfAts.dll]\n");
    folder.Write("config/run.scenario", text);
    Scenario scenario = LoadScenario(folder.Root() / "config" / "run.scenario");
    return RunScenario(scenario, RunSettings{PassThroughModule(), folder.Root() / "out"});
}

const FrameRecord& FrameAt(const RunRecord& run, int32_t timeMs) {
    for (const auto& frame : run.Frames)
        if (frame.TimeMs == timeMs) return frame;
    throw std::runtime_error("no frame at " + std::to_string(timeMs));
}
}  // namespace

TEST(SimulationRun, BeaconsAreReportedBetweenFramesWhenTheFrontPassesThem) {
    // The runs drive the pass-through module that CTest names.
    if (PassThroughModule().empty()) GTEST_SKIP() << "SFATS_PASS_THROUGH_MODULE is not set";
    TemporaryFolder folder;
    RunRecord run = RunText(folder, Head +
                                        "[line]\nat 0 m beacon type=25 optional=250\nat 10.5 m beacon type=0\n"
                                        "at 3 m beacon type=7 signal=2\nat -4 m beacon type=1\n"
                                        "[run]\nstep = 100 ms\nend = 2 s\n");
    ASSERT_EQ(run.Beacons.size(), 3u);
    // The beacon at the start location comes after Initialize, before the first frame.
    EXPECT_EQ(run.Beacons[0].Data.Type, 25);
    EXPECT_EQ(run.Beacons[0].TimeMs, 0);
    EXPECT_EQ(run.Beacons[0].KindNames, "InitializationMode");
    // Frame k sees the front at k m: 3 m is passed before the frame at 300 ms, 10.5 m before 1100 ms.
    EXPECT_EQ(run.Beacons[1].Data.Type, 7);
    EXPECT_EQ(run.Beacons[1].Data.Signal, 2);
    EXPECT_EQ(run.Beacons[1].TimeMs, 300);
    EXPECT_EQ(run.Beacons[2].TimeMs, 1100);
    EXPECT_DOUBLE_EQ(run.Beacons[2].Location, 10.5);
    EXPECT_EQ(run.Beacons[2].KindNames, "Long");
    EXPECT_NEAR(FrameAt(run, 1000).Location, 10.0, 1e-9);

    std::string events;
    for (const auto& event : run.Events) events += event.Text + "\n";
    EXPECT_NE(events.find("reported before the run's first frame"), std::string::npos) << events;
    EXPECT_NE(events.find("lies behind the start (0.0 m) and is never passed"), std::string::npos) << events;
    EXPECT_NE(events.find("no beacon kind answers to this number"), std::string::npos) << events;
    EXPECT_EQ(run.Frames.size(), 21u);
}

TEST(SimulationRun, DriverPanelAndTrainFollowTheScenario) {
    // The runs drive the pass-through module that CTest names.
    if (PassThroughModule().empty()) GTEST_SKIP() << "SFATS_PASS_THROUGH_MODULE is not set";
    TemporaryFolder folder;
    RunRecord run = RunText(folder, Head +
                                        "[driver]\nat 0 s reverser forward\nat 300 ms tap A1\nat 500 ms hold S for 250 ms\n"
                                        "at 1 s press B1\nat 1.2 s release B1\nat 1.5 s power 2\nat 2 s brake emergency\n"
                                        "[panel]\nat 200 ms A4 = on\nE4 element = 100\nat 0 s E4 = 5\n"
                                        "[run]\nstep = 100 ms\nend = 5 s\nend = 30 m\n");
    auto keys = [&](int32_t timeMs) { return FrameAt(run, timeMs).KeysDown; };
    const uint16_t S = 1u << 0, A1 = 1u << 1, B1 = 1u << 3;
    EXPECT_EQ(keys(200), 0);
    EXPECT_EQ(keys(300), A1);  // a tap lasts exactly one frame
    EXPECT_EQ(keys(400), 0);
    EXPECT_EQ(keys(500), S);
    EXPECT_EQ(keys(700), S);
    EXPECT_EQ(keys(800), 0);
    EXPECT_EQ(keys(1100), B1);
    EXPECT_EQ(keys(1200), 0);

    EXPECT_EQ(FrameAt(run, 100).LineA4, 0);
    EXPECT_EQ(FrameAt(run, 200).LineA4, 1);
    EXPECT_EQ(FrameAt(run, 0).LineE4, 5);  // at the element the scenario names

    // The train follows the handles the module returned: power from 1.5 s, the emergency brake from 2 s.
    EXPECT_NEAR(FrameAt(run, 1500).Speed, 36, 1e-9);
    EXPECT_NEAR(FrameAt(run, 2000).Speed, 36 + 0.5 * 2, 1e-9);
    EXPECT_TRUE(FrameAt(run, 2000).EmergencyBrake);
    EXPECT_EQ(FrameAt(run, 2000).Returned.Brake, 9);
    EXPECT_FALSE(FrameAt(run, 1900).EmergencyBrake);
    // The run ends at the first frame at or beyond 30 m.
    EXPECT_GE(run.Frames.back().Location, 30);
    EXPECT_LT(run.Frames[run.Frames.size() - 2].Location, 30);
}

TEST(SimulationRun, RunFolderHoldsTheModuleAsSfAtsDllWithItsConfiguration) {
    // The runs drive the pass-through module that CTest names.
    if (PassThroughModule().empty()) GTEST_SKIP() << "SFATS_PASS_THROUGH_MODULE is not set";
    TemporaryFolder folder;
    folder.Write("config/tables/pattern.csv", "0,0\n");
    folder.Write("config/.hidden", "x");
    // The simulator's own output kept inside the configuration is no configuration.
    folder.Write("config/sfats-sim-out/other/timeline.txt", "x");
    folder.Write("config/earlier/.sfats-sim-output", "x");
    folder.Write("config/earlier/frames.csv", "x");
    RunRecord run = RunText(folder, Head + "[run]\nend = 100 ms\n");
    fs::path module = folder.Root() / "out" / "module";
    EXPECT_EQ(run.ModuleCopy, module / "SfAts.dll");
    EXPECT_EQ(fs::file_size(module / "SfAts.dll"), fs::file_size(PassThroughModule()));
    EXPECT_TRUE(fs::exists(module / "PluginParameters.txt"));
    EXPECT_TRUE(fs::exists(module / "tables" / "pattern.csv"));
    EXPECT_FALSE(fs::exists(module / "run.scenario"));
    EXPECT_FALSE(fs::exists(module / ".hidden"));
    EXPECT_FALSE(fs::exists(module / "sfats-sim-out"));
    EXPECT_FALSE(fs::exists(module / "earlier"));

    // A second run replaces the first; a folder the simulator did not write is left alone.
    folder.Write("out/module/stale.txt", "x");
    RunText(folder, Head + "[run]\nend = 100 ms\n");
    EXPECT_FALSE(fs::exists(module / "stale.txt"));
    folder.Write("foreign/keep.txt", "x");
    EXPECT_THROW(PrepareRunFolder(folder.Root() / "foreign", PassThroughModule(), folder.Root() / "config"),
                 std::runtime_error);
    EXPECT_TRUE(fs::exists(folder.Root() / "foreign" / "keep.txt"));
}

TEST(SimulationRun, AModuleThatCannotBeLoadedIsNamed) {
    // The runs drive the pass-through module that CTest names.
    if (PassThroughModule().empty()) GTEST_SKIP() << "SFATS_PASS_THROUGH_MODULE is not set";
    TemporaryFolder folder;
    folder.Write("config/PluginParameters.txt", "");
    folder.Write("not_a_module.so", "no library here");
    Scenario scenario = ParseScenario(Head + "[run]\nend = 1 s\n", folder.Root() / "config" / "x.scenario");
    try {
        RunScenario(scenario, RunSettings{folder.Root() / "not_a_module.so", folder.Root() / "out"});
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("SfAts.dll"), std::string::npos) << error.what();
    }
}
