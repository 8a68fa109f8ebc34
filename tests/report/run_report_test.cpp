/*
 * Checks the report data and the HTML page built from a small hand-made run, mostly by searching
 * the output for exact JSON fragments. Each test starts from a fresh ShortRun and changes only
 * what it examines, so the expected strings can be worked out from that fixture. Passing a null
 * replay gives a plain run report; passing a ReplayResult adds recorded values, a summary per
 * output and the marked stretches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/report/report_assets.hpp"
#include "tools/simulator/run_report.hpp"

using namespace simulator;

namespace {
// Eight frames of 50 ms at 10 m/s; S held in frame 2, B1 in frame 6.
RunRecord ShortRun() {
    RunRecord run;
    run.RunFolder = std::filesystem::path("/runs/out/long");
    run.ScenarioFile = std::filesystem::path("/runs/scenarios/long.scenario");
    run.ModuleCopy = std::filesystem::path("/runs/out/long/module/SfAts.dll");
    run.Vehicle = AtsVehicleSpec{8, 5, 1, 6, 4};
    run.StepMs = 50;
    for (int i = 0; i < 8; ++i) {
        FrameRecord frame;
        frame.TimeMs = 50 * i;
        // 36 km/h is 10 m/s, so a 50 ms frame advances 0.5 m; speed and location have to be
        // changed together to stay consistent.
        frame.Location = 100 + 0.5 * i;
        frame.Speed = 36;
        // Bit 0 is key S and bit 3, value 8, is key B1.
        frame.KeysDown = i == 2 ? 1u : i == 6 ? 8u : 0u;
        frame.RedLamp = i >= 3 ? 1 : 0;
        // The single value belongs to the single entry of WatchedPanel, so element 77 counts from
        // 0 to 7.
        frame.Panel = {i};
        run.Frames.push_back(frame);
    }
    run.WatchedPanel = {77};
    // Time and location are those of frame index 3, where the red lamp comes on.
    run.Events.push_back(RunEvent{RunEvent::Kind::Module, 150, 101.5, 36, "red lamp on"});
    return run;
}

// Returns the text after the first "from" up to the next "to". A missing "from" gives an empty
// string; a missing "to" gives the rest of the text, because substr clamps the count.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    size_t start = text.find(from);
    if (start == std::string::npos) return "";
    start += from.size();
    return text.substr(start, text.find(to, start) - start);
}
}  // namespace

TEST(RunReport, FramesStripsAndEventsOfARun) {
    std::string data = RunReportData(ShortRun(), {}, nullptr);
    EXPECT_NE(data.find("\"kind\":\"run\""), std::string::npos);
    EXPECT_NE(data.find("\"frames\":8"), std::string::npos);
    // The first value is followed by differences, with *n for a repeat: 0, then seven steps of 50,
    // makes eight frames.
    EXPECT_NE(data.find("\"time\":\"0,50*7\""), std::string::npos);
    // The steps are 10000, 50, 50 and so on when counted from zero, so their own differences are
    // 10000, -9950 and then six zeros.
    EXPECT_NE(data.find("\"location\":\"10000,-9950,0*6\""), std::string::npos);  // cm, second differences
    EXPECT_NE(data.find("\"speed\":\"3600,0*7\""), std::string::npos);
    // Changes are pairs of frames since the previous change and new value: 0 at index 0, then 1
    // three frames later.
    EXPECT_NE(data.find("{\"name\":\"red lamp\",\"group\":\"lamps\",\"changes\":\"0,0,3,1\"}"), std::string::npos);
    // The S key always, B1 because it was held, the panel element the scenario names.
    EXPECT_NE(data.find("{\"name\":\"key S\",\"group\":\"keys\",\"changes\":\"0,0,2,1,1,0\"}"), std::string::npos);
    // The gaps add up: 0 at index 0, 1 at index 6, and 0 again at index 7.
    EXPECT_NE(data.find("{\"name\":\"key B1\",\"group\":\"keys\",\"changes\":\"0,0,6,1,1,0\"}"), std::string::npos);
    EXPECT_EQ(data.find("\"key A1\""), std::string::npos);
    EXPECT_NE(
        data.find("{\"name\":\"panel 77\",\"group\":\"elements\",\"changes\":\"0,0,1,1,1,2,1,3,1,4,1,5,1,6,1,7\"}"),
        std::string::npos);
    EXPECT_EQ(data.find("\"recorded\""), std::string::npos);  // only a replay has recorded results
    EXPECT_NE(
        data.find(
            "\"events\":[{\"t\":150,\"location\":101.5,\"speed\":36,\"kind\":\"module\",\"text\":\"red lamp on\"}]"),
        std::string::npos);
    EXPECT_EQ(data.find("\"replay\""), std::string::npos);
}

TEST(RunReport, PathsRelativeToTheRunFolder) {
    std::string data = RunReportData(ShortRun(), {}, nullptr);
    // Two steps up from /runs/out/long reach /runs, which also holds the scenarios folder.
    EXPECT_EQ(Between(data, "\"source\":\"", "\""), "../../scenarios/long.scenario");
    EXPECT_EQ(Between(data, "\"module\":\"", "\""), "module/SfAts.dll");
}

TEST(RunReport, WhyLoadFails) {
    RunRecord run = ShortRun();
    EXPECT_NE(RunReportData(run, {}, nullptr).find("\"loadError\":null"), std::string::npos);
    // The warning comes first in the list, yet the error behind it is the one reported, prefixed
    // with its place.
    run.Configuration.Findings.push_back(Finding{Finding::Level::Warning, "a warning", ""});
    run.Configuration.Findings.push_back(
        Finding{Finding::Level::Error, "StStopPatternTablePath is missing", "P.txt:2"});
    EXPECT_EQ(Between(RunReportData(run, {}, nullptr), "\"loadError\":\"", "\""),
              "P.txt:2: StStopPatternTablePath is missing");
    // An explicit LoadError takes precedence over the error finding, which is still in the list.
    run.Configuration.LoadError = "AtsStorage: The file does not exist: x.csv";
    EXPECT_EQ(Between(RunReportData(run, {}, nullptr), "\"loadError\":\"", "\""),
              "AtsStorage: The file does not exist: x.csv");
}

TEST(RunReport, ReplayWithRecordedResultsAndDifferingStretches) {
    RunRecord run = ShortRun();
    ReplayResult replay;
    replay.Frames = 8;
    replay.DifferingFrames = 3;
    // Frame numbers in a replay result count from 1, so frame 3 is index 2, at 100 ms and 101 m.
    replay.First = ReplayDifference{3, 100, 101, "brake", 0, 9};
    replay.Notes.push_back("the recording ends without Dispose");
    OutputDifference brake;
    brake.Output = "brake";
    brake.First = *replay.First;
    brake.RecordedText = "0";
    brake.NowText = "emergency brake";
    brake.Frames = 3;
    brake.Stretches = {{3, 4}, {7, 7}};
    OutputDifference lamp;
    lamp.Type = OutputDifference::Kind::Panel;
    lamp.Output = "panel element 1 (RedLamp)";
    lamp.First = ReplayDifference{4, 150, 101.5, lamp.Output, 1, 0};
    lamp.Frames = 2;
    // Overlaps the brake stretch 3 to 4 in frame 4, which lets the joined marks be told apart from
    // a plain list.
    lamp.Stretches = {{4, 5}};
    OutputDifference version;
    version.Type = OutputDifference::Kind::PluginVersion;
    version.Output = "the result of GetPluginVersion";
    version.Stretches = {{1, 1}};  // calls, not frames: no mark
    replay.Differences = {brake, lamp, version};
    for (size_t i = 0; i < run.Frames.size(); ++i) {
        RecordedResults recorded;
        // The recorded lamp equals the lamp of the run, so the lamp difference exists only in
        // replay.Differences.
        recorded.RedLamp = run.Frames[i].RedLamp;
        // Indices 2, 3 and 6 are the frames 3, 4 and 7 of the brake stretches above.
        bool differs = i == 2 || i == 3 || i == 6;
        recorded.Returned.Brake = differs ? 0 : run.Frames[i].Returned.Brake;
        run.Frames[i].Returned.Brake = differs ? 9 : 0;
        run.Frames[i].EmergencyBrake = differs;
        run.Frames[i].Recorded = recorded;
    }
    std::string data = RunReportData(run, {}, &replay);
    EXPECT_NE(data.find("\"kind\":\"replay\""), std::string::npos);
    EXPECT_NE(data.find("\"notes\":[\"the recording ends without Dispose\"]"), std::string::npos);
    // Brake is 9 from index 2, 0 from 4, 9 from 6 and 0 from 7, while the recorded value stays 0
    // throughout and needs a single pair.
    EXPECT_NE(
        data.find(
            "{\"name\":\"brake\",\"group\":\"handles\",\"changes\":\"0,0,2,9,2,0,2,9,1,0\",\"recorded\":\"0,0\"}"),
        std::string::npos);
    EXPECT_NE(data.find("{\"name\":\"emergency "
                        "brake\",\"group\":\"handles\",\"changes\":\"0,0,2,1,2,0,2,1,1,0\",\"recorded\":\"0,0\"}"),
              std::string::npos);
    // The overall first difference carries raw numbers, whereas the summary per output carries the
    // RecordedText and NowText strings.
    EXPECT_NE(
        data.find("\"first\":{\"frame\":3,\"t\":100,\"location\":101,\"output\":\"brake\",\"recorded\":0,\"now\":9}"),
        std::string::npos);
    // The summary per output; the marks join the stretches of every output.
    EXPECT_NE(data.find("\"outputs\":[{\"output\":\"brake\",\"frames\":3,\"first\":{\"frame\":3,\"t\":100,"
                        "\"location\":101,\"recorded\":\"0\",\"now\":\"emergency brake\"},\"stretches\":2},"
                        "{\"output\":\"panel element 1 (RedLamp)\",\"frames\":2,"),
              std::string::npos);
    // 3 to 4 and 4 to 5 merge into 3 to 5, and 7 stays separate. The version stretch would
    // otherwise have added a mark at frame 1.
    EXPECT_NE(data.find("\"stretches\":[{\"from\":3,\"to\":5},{\"from\":7,\"to\":7}],\"stretchesLeftOut\":0"),
              std::string::npos);
}

TEST(RunReport, ThePageHoldsEverythingItNeeds) {
    RunRecord run = ShortRun();
    run.Title = "A title with <b> and </script>";
    std::string page = RunReportPage(run, {}, nullptr);
    // Searching backwards from position 0 can match only at the very start, so this means the page
    // begins with the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find(std::string(report::PlotLibraryScript())), std::string::npos);
    EXPECT_NE(page.find(std::string(report::PageScript())), std::string::npos);
    EXPECT_NE(page.find(std::string(report::PlotLibraryStyle())), std::string::npos);
    // The page title takes the scenario's file name, not run.Title, which appears in the data
    // instead.
    EXPECT_NE(page.find("<title>SfAts run: long.scenario</title>"), std::string::npos);
    EXPECT_NE(page.find("SfAtsReport.showRun("), std::string::npos);
    // Nothing loads from elsewhere, and the data cannot end its script element early.
    EXPECT_EQ(page.find("<script src"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    // Between stops at the first closing tag, so an unescaped one in the title would cut the data
    // short and the comparison below would fail.
    std::string data = Between(page, "<script id=\"report-data\" type=\"application/json\">", "</script>");
    EXPECT_EQ(data, RunReportData(run, {}, nullptr));
    EXPECT_NE(data.find("A title with \\u003cb> and \\u003c/script>"), std::string::npos);
}
