/*
 * Writes a finished run into its folder as a timeline, a table of frames, a picture and a report
 * page. TimelineText and FramesCsv only build text from the record, and WriteRunOutputs puts it on
 * disk. The run folder must exist already, since opening a file does not create it. The first file
 * that cannot be written ends the work with an exception, and those written before it stay.
 */
#include "tools/simulator/run_outputs.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/simulator/png_conversion.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_report.hpp"

namespace simulator {
namespace {
// The position is the key's bit in KeysDown, so the order must not change.
constexpr const char* KeyNames[] = {"S", "A1", "A2", "B1", "B2", "C1", "C2", "D",
                                    "E", "F",  "G",  "H",  "I",  "J",  "K",  "L"};

// Aligns to the right: "12.5" at width 8 gets four spaces in front. A longer text is returned
// whole, which shifts the column but never cuts a number.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Binary mode keeps the line ends as "\n" on Windows too. A file that did not open fails the same
// test, because writing to it leaves the stream failed.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
    if (!stream) throw std::runtime_error("Cannot write " + PathText(path));
}
}  // namespace

// Each label fills 11 columns, so that the values line up; the title line uses 11 spaces for the
// same reason. The results are used only for a scenario run, as a recording ends with its Closing
// text instead.
std::string TimelineText(const RunRecord& run, const std::vector<ExpectationResult>& results) {
    std::string text;
    text += (run.FromRecording ? "Recording: " : "Scenario:  ") + PathText(run.ScenarioFile) + "\n";
    if (!run.Title.empty()) text += "           " + run.Title + "\n";
    text += "Module:    " + PathText(run.ModuleSource) +
            (run.ModuleOrigin.empty() ? "" : " (" + run.ModuleOrigin + ")") + "\n";
    text += "Run as:    " + PathText(run.ModuleCopy) + "\n";
    // Emergency is the notch after the last service notch: 8 brake notches make it 9.
    text += "Vehicle:   " + std::to_string(run.Vehicle.BrakeNotches) + " brake notches (emergency " +
            std::to_string(run.Vehicle.BrakeNotches + 1) + "), " + std::to_string(run.Vehicle.PowerNotches) +
            " power notches; frame step " + std::to_string(run.StepMs) + " ms\n";
    const ModuleConfiguration& configuration = run.Configuration;
    if (configuration.LoadError) text += "Load:      fails: " + *configuration.LoadError + "\n";
    for (const auto& finding : configuration.Findings)
        text += std::string(finding.Severity == Finding::Level::Error ? "Error:     " : "Warning:   ") +
                finding.Line() + "\n";
    text += "\n      time   location       speed  event\n";
    for (const auto& event : run.Events) {
        // The widths 8, 9 and 7 plus their units end where the words of the heading end, so a
        // change here needs the same change in the heading.
        text += Padded(Fixed(event.TimeMs / 1000.0, 3), 8) + " s" + Padded(Fixed(event.Location, 1), 9) + " m" +
                Padded(Fixed(event.Speed, 1), 7) + " km/h  " + event.Text + "\n";
    }
    // The end is taken from the last frame; a run without frames, such as one whose module fails
    // to load, has no such line.
    if (!run.Frames.empty()) {
        const auto& last = run.Frames.back();
        text += Padded(Fixed(last.Seconds(), 3), 8) + " s" + Padded(Fixed(last.Location, 1), 9) + " m" +
                Padded(Fixed(last.Speed, 1), 7) + " km/h  end of the run (" + std::to_string(run.Frames.size()) +
                " frames)\n";
    }
    if (run.FromRecording) {
        if (!run.Closing.empty()) text += "\n" + run.Closing;
    } else if (results.empty()) {
        text += "\nExpectations: none (the scenario has no [expect] section, so the run checks nothing)\n";
    } else {
        // Counts the failures and prints the rest as met: one failure among four results reads "3
        // of 4 met".
        size_t failed = 0;
        for (const auto& result : results) failed += result.Passed ? 0 : 1;
        text += "\nExpectations: " + std::to_string(results.size() - failed) + " of " + std::to_string(results.size()) +
                " met\n";
        for (const auto& result : results)
            text += std::string(result.Passed ? "  ok      " : "  FAILED  ") + "line " +
                    std::to_string(result.Source.Line) + ": " + result.Source.Text +
                    (result.Detail.empty() ? "" : "  (" + result.Detail + ")") + "\n";
    }
    return text;
}

// The beacons the frame first saw ("<type>:<kinds>", kinds joined by "+"), and
// the allowed speed of every check made at them, each joined by spaces.
std::pair<std::string, std::string> BeaconCells(const RunRecord& run, const FrameRecord& frame) {
    std::string beacons, allowed;
    // Ties a check to the frame through a beacon seen at the frame's time. The locations are
    // compared without tolerance, so a check must carry exactly the Location of its beacon.
    auto seenHere = [&](double location) {
        for (const auto& beacon : run.Beacons)
            if (beacon.TimeMs == frame.TimeMs && beacon.Location == location) return true;
        return false;
    };
    for (const auto& beacon : run.Beacons) {
        if (beacon.TimeMs != frame.TimeMs) continue;
        std::string kinds = beacon.KindNames;
        // A comma would split the CSV cell. The search goes on from the "+" just put in, which
        // cannot match again. Type 3 with kinds "A, B" followed by type 5 without kinds gives
        // "3:A+B 5".
        for (size_t at = kinds.find(", "); at != std::string::npos; at = kinds.find(", ", at))
            kinds.replace(at, 2, "+");
        beacons += (beacons.empty() ? "" : " ") + std::to_string(beacon.Data.Type) + (kinds.empty() ? "" : ":" + kinds);
    }
    for (const auto& check : run.Checks)
        if (seenHere(check.BeaconLocation)) allowed += (allowed.empty() ? "" : " ") + Fixed(check.Limit, 1);
    return {beacons, allowed};
}

// The names in the heading and the values in each row are two separate lists that must keep the
// same order; a new column has to go into both at the same place.
std::string FramesCsv(const RunRecord& run) {
    std::string text =
        "time_s,location_m,speed_kmh,gradient_permille,driver_power,driver_brake,driver_reverser,power,brake,reverser,"
        "emergency_brake,white_lamp,red_lamp,line_a4,line_e4,bell,chime,chime_left,chime_right,bell_on,chime_on,keys,"
        "beacons,allowed_speed_kmh";
    // The elements the scenario names.
    for (int32_t element : run.WatchedPanel) text += ",panel_" + std::to_string(element);
    // The headings of the watched elements come from the run but their values from each frame, so
    // Panel and Sound of a frame must hold one value per watched element, in the same order.
    for (int32_t element : run.WatchedSound) text += ",sound_" + std::to_string(element);
    text += "\n";
    for (const auto& f : run.Frames) {
        auto [beacons, allowed] = BeaconCells(run, f);
        std::string keys;
        // Keys are joined by spaces to stay in one cell: KeysDown 5 has bits 0 and 2 set and gives
        // "S A2".
        for (int key = 0; key < 16; ++key)
            if (f.KeysDown & (1u << key)) keys += (keys.empty() ? "" : " ") + std::string(KeyNames[key]);
        text += Fixed(f.Seconds(), 3) + "," + Fixed(f.Location, 3) + "," + Fixed(f.Speed, 3) + "," +
                Fixed(f.Gradient, 1) + "," + std::to_string(f.Ordered.Power) + "," + std::to_string(f.Ordered.Brake) +
                "," + std::to_string(f.Ordered.Reverser) + "," + std::to_string(f.Returned.Power) + "," +
                std::to_string(f.Returned.Brake) + "," + std::to_string(f.Returned.Reverser) + "," +
                (f.EmergencyBrake ? "1" : "0") + "," + std::to_string(f.WhiteLamp) + "," + std::to_string(f.RedLamp) +
                "," + std::to_string(f.LineA4) + "," + std::to_string(f.LineE4) + "," + SoundInstructionText(f.Bell) +
                "," + SoundInstructionText(f.Chime) + "," + SoundInstructionText(f.ChimeLeft) + "," +
                SoundInstructionText(f.ChimeRight) + "," + (f.BellOn ? "1" : "0") + "," + (f.ChimeOn ? "1" : "0") +
                "," + keys + "," + beacons + "," + allowed;
        for (int32_t value : f.Panel) text += "," + std::to_string(value);
        for (int32_t value : f.Sound) text += "," + SoundInstructionText(value);
        text += "\n";
    }
    return text;
}

// The order matters for the picture, since the PNG is converted from the SVG file on disk.
OutputFiles WriteRunOutputs(const RunRecord& run, const std::vector<ExpectationResult>& results,
                            const ReplayResult* replay) {
    OutputFiles files;
    files.Timeline = run.RunFolder / "timeline.txt";
    files.Frames = run.RunFolder / "frames.csv";
    files.Picture = run.RunFolder / "picture.svg";
    WriteFile(files.Timeline, TimelineText(run, results));
    WriteFile(files.Frames, FramesCsv(run));
    WriteFile(files.Picture, PictureSvg(run));
    std::filesystem::path png = run.RunFolder / "picture.png";
    // A failed conversion does not fail the run: PicturePng is then left unset and the SVG
    // remains.
    if (ConvertSvgToPng(files.Picture, png)) files.PicturePng = png;
    files.Report = run.RunFolder / "report.html";
    WriteFile(files.Report, RunReportPage(run, results, replay));
    return files;
}
}  // namespace simulator
