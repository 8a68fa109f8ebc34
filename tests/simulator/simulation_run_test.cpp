#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_module.hpp"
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
    RunRecord run =
        RunText(folder, Head +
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

TEST(SimulationRun, RunFolderHoldsTheModuleUnderItsOwnNameWithItsConfiguration) {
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
    // PassThrough.so natively, PassThrough.dll for Windows: PassThrough.dll on both.
    EXPECT_EQ(run.ModuleCopy, module / "PassThrough.dll");
    EXPECT_EQ(fs::file_size(module / "PassThrough.dll"), fs::file_size(PassThroughModule()));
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

// The copy's name is the section the module reads: its own name with .dll, or
// the one the run is told (run --as), whichever platform built the module.
TEST(SimulationRun, TheModuleCopyIsNamedAsTheVehicleNamesIt) {
    if (PassThroughModule().empty()) GTEST_SKIP() << "SFATS_PASS_THROUGH_MODULE is not set";
    struct Case {
        const char* Module;
        const char* CopyName;
        const char* Expected;
    };
    const Case cases[] = {
        {"MyAts.so", "", "MyAts.dll"},
        {"MyAts.dll", "", "MyAts.dll"},
        {"my.ats.module.so", "", "my.ats.module.dll"},
        {"build.so", "MyAts.dll", "MyAts.dll"},
        {"MyAts.dll", "Vehicle.DLL", "Vehicle.DLL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Module) + " as '" + c.CopyName + "'");
        TemporaryFolder folder;
        fs::copy_file(PassThroughModule(), folder.Root() / c.Module);
        // The log file that the section of the copy's name sets is the module's own, and no configuration.
        folder.Write("config/PluginParameters.txt", std::string("[") + c.Expected +
                                                        "]\nLogFilePath = own.log\n"
                                                        "[Other.dll]\nLogFilePath = other.log\n");
        folder.Write("config/own.log", "x");
        folder.Write("config/other.log", "x");
        fs::path copy =
            PrepareRunFolder(folder.Root() / "out", folder.Root() / c.Module, folder.Root() / "config", c.CopyName);
        EXPECT_EQ(copy, folder.Root() / "out" / "module" / c.Expected);
        EXPECT_TRUE(fs::is_regular_file(copy));
        EXPECT_FALSE(fs::exists(folder.Root() / "out" / "module" / "own.log"));
        EXPECT_TRUE(fs::exists(folder.Root() / "out" / "module" / "other.log"));
    }
}

// A run knows the keys of the shipped module's behaviour, not those of another
// module's own behaviours: the keys of its section all count as read.
TEST(SimulationRun, OnlyTheShippedModulesUnreadKeysAreReported) {
    TemporaryFolder folder;
    const std::string keys = "StStopPatternTablePath = table.csv\nVigilanceTimeout = 60\n";
    folder.Write("ats/PluginParameters.txt", "[SfAts.dll]\n" + keys + "[MyAts.dll]\n" + keys);
    folder.Write("ats/table.csv", "0,0\n100,40\n");
    auto unread = [&](const char* module) {
        fs::path file = folder.Root() / "ats" / module;
        std::string text;
        for (const auto& finding : ReadModuleConfiguration(file, ReadKeysOfModuleFile(file)).Findings)
            if (finding.Text.find("reads no key") != std::string::npos) text += finding.Line() + "\n";
        return text;
    };
    EXPECT_NE(unread("SfAts.dll").find("PluginParameters.txt:3:"), std::string::npos) << unread("SfAts.dll");
    EXPECT_EQ(unread("sfats.DLL"), unread("SfAts.dll"));
    EXPECT_EQ(unread("MyAts.dll"), "");
}

// A vehicle's folder as docs/installing.md lays it out, with what a drive and
// earlier runs leave there: the run copies only the configuration, and its own
// module copy meets no other module file.
TEST(SimulationRun, TheVehicleFolderLayoutRunsWithOnlyItsConfigurationCopied) {
    if (PassThroughModule().empty()) GTEST_SKIP() << "SFATS_PASS_THROUGH_MODULE is not set";
    TemporaryFolder folder;
    fs::path ats = folder.Root() / "ats";
    fs::create_directories(ats);
    fs::copy_file(PassThroughModule(), ats / "SfAts.dll");
    folder.Write("ats/PluginParameters.txt",
                 "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n"
                 "LogFilePath = logs\\SfAts.log\n");
    folder.Write("ats/stop_pattern.txt", "0,0\n");
    folder.Write("ats/run.scenario", Head + "[run]\nend = 100 ms\n");
    struct Entry {
        const char* Name;
        bool Copied;
    };
    const Entry entries[] = {
        {"SfAtsRecorder.dll", false},
        {"Other.DLL", false},
        {"native.so", false},
        {"tool.exe", false},
        {"recording.sfrec", false},
        {"logs/SfAts.log", false},
        {"logs/SfAts.log.1", false},
        {"logs/notes.txt", true},
        {"Recorder.txt", true},
        {"SfAts.log", true},
        {"kept/.sfats-sim-output", false},
    };
    for (const auto& entry : entries) folder.Write(std::string("ats/") + entry.Name, "x");
    Scenario scenario = LoadScenario(ats / "run.scenario");
    RunModule module = ChooseRunModule(std::nullopt, scenario.Module, scenario.Configuration, PassThroughModule());
    EXPECT_EQ(module.File, ats / "SfAts.dll");
    RunRecord run = RunScenario(scenario, RunSettings{module.File, folder.Root() / "out", module.Origin, module.Notes});
    fs::path copy = folder.Root() / "out" / "module";
    EXPECT_EQ(fs::file_size(copy / "SfAts.dll"), fs::file_size(PassThroughModule()));
    EXPECT_TRUE(fs::exists(copy / "PluginParameters.txt"));
    EXPECT_TRUE(fs::exists(copy / "stop_pattern.txt"));
    // The module copy writes a log of its own where LogFilePath points; none of the folder's is copied.
    auto copied = [&](const char* name) {
        std::ifstream in(copy / name, std::ios::binary);
        return in && std::string(std::istreambuf_iterator<char>(in), {}) == "x";
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(copied(entry.Name), entry.Copied);
    }
    EXPECT_FALSE(fs::exists(copy / "kept"));
    EXPECT_FALSE(run.Frames.empty());
}

// Which module a run drives: the command line's, the scenario's, the
// configuration folder's SfAts.dll when this system can load it, else the tool's.
TEST(SimulationRun, TheModuleComesFromTheCommandLineTheScenarioTheFolderOrBesideTheTool) {
    if (PassThroughModule().empty()) GTEST_SKIP() << "SFATS_PASS_THROUGH_MODULE is not set";
    TemporaryFolder folder;
    fs::path loadable = folder.Root() / "loadable", foreign = folder.Root() / "foreign",
             empty = folder.Root() / "empty";
    fs::create_directories(loadable);
    fs::create_directories(empty);
    fs::copy_file(PassThroughModule(), loadable / "SfAts.dll");
    fs::copy_file(PassThroughModule(), loadable / "MyAts.dll");
    // Of another system: an ELF file for Windows, a PE file elsewhere.
#if defined(_WIN32)
    const std::string foreignModule(
        "\x7f"
        "ELF\x01\x01\x01",
        7);
#else
    const std::string foreignModule("MZ\x90\x00");
#endif
    folder.Write("foreign/SfAts.dll", foreignModule);
    folder.Write("foreign/MyAts.dll", foreignModule);
    fs::path given = folder.Root() / "given.dll", scenario = folder.Root() / "scenario.dll",
             tool = folder.Root() / "tool.dll";
    struct Case {
        const char* Name;
        std::optional<fs::path> CommandLine, Scenario;
        fs::path Configuration, RunAs, Expected;
        std::string Origin;
        const char* Note;
    };
    const Case cases[] = {
        {"--module first", given, scenario, loadable, "MyAts.dll", given, "--module", nullptr},
        {"then the scenario's", std::nullopt, scenario, loadable, "MyAts.dll", scenario,
         "module = in the scenario's [run]", nullptr},
        {"then the folder's", std::nullopt, std::nullopt, loadable, "", loadable / "SfAts.dll",
         "SfAts.dll in the configuration folder", nullptr},
        {"the folder's of the name it runs as", std::nullopt, std::nullopt, loadable, "MyAts.dll",
         loadable / "MyAts.dll", "MyAts.dll in the configuration folder", nullptr},
        {"a foreign DLL is passed over", std::nullopt, std::nullopt, foreign, "", tool, "the module beside sfats-sim",
         "SfAts.dll is no module this build"},
        {"of the name it runs as too", std::nullopt, std::nullopt, foreign, "MyAts.dll", tool,
         "the module beside sfats-sim", "MyAts.dll is no module this build"},
        {"else beside the tool", std::nullopt, std::nullopt, empty, "MyAts.dll", tool, "the module beside sfats-sim",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RunModule chosen = ChooseRunModule(c.CommandLine, c.Scenario, c.Configuration, tool, c.RunAs);
        EXPECT_EQ(chosen.File, c.Expected);
        EXPECT_EQ(chosen.Origin, c.Origin);
        ASSERT_EQ(chosen.Notes.size(), c.Note ? 1u : 0u);
        if (c.Note) {
            EXPECT_NE(chosen.Notes[0].find(c.Note), std::string::npos) << chosen.Notes[0];
        }
    }
#if !defined(_WIN32)
    // Natively the folder's Linux build of the module of that name runs, beside its Windows DLL.
    fs::copy_file(PassThroughModule(), foreign / "MyAts.so");
    RunModule native = ChooseRunModule(std::nullopt, std::nullopt, foreign, tool, "MyAts.dll");
    EXPECT_EQ(native.File, foreign / "MyAts.so");
    EXPECT_EQ(native.Origin, "MyAts.so in the configuration folder");
#endif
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
        EXPECT_NE(std::string(error.what()).find("not_a_module.dll"), std::string::npos) << error.what();
    }
}

// With the module's log asked for, the timeline tells the module's own decision lines; it adds no guess
// of its own about what a key does, whatever the lines show.
TEST(SimulationRun, TheTimelineTellsTheModulesDecisionsInItsOwnWords) {
    fs::path module = test_support::EnvironmentValue("SFATS_MODULE");
    if (module.empty()) GTEST_SKIP() << "SFATS_MODULE is not set";
    TemporaryFolder folder;
    folder.Write("config/PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = table.csv\n");
    folder.Write("config/table.csv", "0,0\n100,40\n");
    // Lines A4 and E4 stay dead: S acknowledges nothing, B1 resets nothing.
    folder.Write("config/run.scenario", Head +
                                            "[line]\nat 40.3 m beacon kind=Long\n"
                                            "[driver]\nat 0 s reverser forward\nat 45 m hold S for 1 s\n"
                                            "at 120 m tap B1\n[run]\nend = 15 s\n");
    Scenario scenario = LoadScenario(folder.Root() / "config" / "run.scenario");
    for (bool moduleLog : {true, false}) {
        SCOPED_TRACE(moduleLog ? "with the module's log" : "without");
        RunSettings settings{module, folder.Root() / "out"};
        settings.ModuleLog = moduleLog;
        RunRecord run = RunScenario(scenario, settings);
        std::string told, driver;
        for (const auto& event : run.Events) {
            if (event.Text.rfind("module's log: ", 0) == 0) told += event.Text + "\n";
            if (event.Text.rfind("driver: ", 0) == 0) driver += event.Text + "\n";
        }
        EXPECT_EQ(driver, "driver: reverser forward\ndriver: hold S for 1.00 s\ndriver: tap B1\n");
        if (!moduleLog) {
            EXPECT_EQ(told, "");
            continue;
        }
        EXPECT_NE(told.find("module's log: SfAts: EmergencyBrake: the warning of the Long beacon (type 0) at "),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("so holding S acknowledged nothing"), std::string::npos) << told;
        EXPECT_NE(told.find("module's log: SfAts: ResetRefused: B1 is pressed while line E4 (panel element 241) is "
                            "dead: the emergency brake stays on"),
                  std::string::npos)
            << told;
        EXPECT_TRUE(fs::exists(folder.Root() / "out" / "module.log"));
    }
}

// The lines under a beacon and the checks of the picture are what the module
// traced: two kinds on one number give both decisions, in their order; a module
// without the protection gets the beacon lines alone.
TEST(SimulationRun, TheBeaconLinesAndChecksAreTheProtectionsOwnDecisions) {
    fs::path module = test_support::EnvironmentValue("SFATS_MODULE");
    if (module.empty() || PassThroughModule().empty()) GTEST_SKIP() << "SFATS_MODULE or the pass-through is not set";
    TemporaryFolder folder;
    folder.Write("config/PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = table.csv\nLong = 55\n");
    folder.Write("config/table.csv", "0,0\n100,40\n");
    folder.Write("config/run.scenario", Head +
                                            "[line]\nat 0 m beacon type=61 optional=10\n"
                                            "at 10.5 m beacon type=55 optional=50\n"
                                            "at 12.5 m beacon kind=SpeedLimitBySignal distance=50\n"
                                            "[run]\nstep = 100 ms\nend = 3 s\n");
    Scenario scenario = LoadScenario(folder.Root() / "config" / "run.scenario");
    auto notes = [](const RunRecord& run) {
        std::string lines;
        for (const auto& event : run.Events)
            if (event.Text.rfind("  ", 0) == 0) lines += event.Text + "\n";
        return lines;
    };

    RunSettings settings{module, folder.Root() / "out"};
    settings.ModuleLog = true;
    RunRecord run = RunScenario(scenario, settings);
    EXPECT_EQ(notes(run),
              "  IllegalDeparturePrevention: ignored (the run is just initialised)\n"
              "  Long: warning; hold S while line A4 is live within 5 s to acknowledge\n"
              "  speed check: limit 50 km/h, speed 36.0 km/h: below the limit\n"
              "  stop pattern: allowed 40.0 km/h at 50.0 m before the stop point (62.0 m), speed 36.0 km/h: below "
              "the pattern\n");
    ASSERT_EQ(run.Checks.size(), 2u);
    EXPECT_EQ(run.Checks[0].Type, SpeedCheck::Kind::Immediate);
    EXPECT_EQ(run.Checks[0].Limit, 50.0);
    EXPECT_FALSE(run.Checks[0].Reached);
    EXPECT_EQ(run.Checks[0].TimeMs, 1100);
    EXPECT_EQ(run.Checks[1].Type, SpeedCheck::Kind::StopPattern);
    EXPECT_EQ(run.Checks[1].Limit, 40.0);
    EXPECT_DOUBLE_EQ(run.Checks[1].StopPoint, 62.0);
    EXPECT_DOUBLE_EQ(run.Checks[1].BeaconLocation, 12.5);
    EXPECT_FALSE(run.Checks[1].Curve.empty());

    settings.Module = PassThroughModule();
    run = RunScenario(scenario, settings);
    EXPECT_EQ(notes(run), "");
    EXPECT_TRUE(run.Checks.empty());
    EXPECT_EQ(run.Beacons.size(), 3u);
}
