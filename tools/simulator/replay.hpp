#pragma once
// Replays a recording of the recorder module: drives a module with exactly the
// recorded calls and inputs, frame by frame, compares its results with the
// recorded ones and builds the same run record as a scenario run.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/simulator/run_record.hpp"

namespace simulator {
struct ReplaySettings {
    std::filesystem::path Recording;
    std::optional<std::filesystem::path> Module;  // default: the module the recording names
    std::filesystem::path Output;                 // the run folder
    // A configuration folder: the replay drives a copy of the module inside a
    // copy of it (output/module), as a run does, instead of the module where it lies.
    std::optional<std::filesystem::path> Configuration;
};

// Where a result of the module first differs from the recorded one.
struct ReplayDifference {
    uint64_t Frame = 0;  // 1 for the first Elapse; calls before it count to frame 0
    int32_t TimeMs = 0;
    double Location = 0;
    std::string Output;  // "brake", "power", "panel element 10 (WhiteLamp)", ... (OutputDifference::Output)
    int32_t Recorded = 0;
    int32_t Now = 0;
};

// One output's differences over the whole replay.
struct OutputDifference {
    enum class Kind { Brake, Power, Reverser, ConstantSpeed, Panel, Sound, PluginVersion };
    Kind Type = Kind::Brake;
    int32_t Element = -1;  // panel and sound elements
    std::string Name;      // the element's configured names ("WhiteLamp"), "" when none
    // "brake", "power", "reverser", "constant speed", "panel element 10 (WhiteLamp)",
    // "sound element 5", "the result of GetPluginVersion".
    std::string Output;
    ReplayDifference First;
    std::string RecordedText, NowText;  // the first difference's values in words ("emergency brake", "none")
    uint64_t Frames = 0;                // frames (calls, for GetPluginVersion) that differ
    // First and last frame of each stretch of consecutive differing frames.
    std::vector<std::pair<uint64_t, uint64_t>> Stretches;
};

struct ReplayResult {
    RunRecord Run;
    uint64_t Frames = 0;
    uint64_t DifferingFrames = 0;
    std::optional<ReplayDifference> First;
    uint64_t OtherDifferences = 0;              // results of GetPluginVersion
    std::vector<OutputDifference> Differences;  // in the order they first differ
    std::vector<std::string> Notes;             // how the recording ends, when it ends early
    // Where the replayed module wrote its log file, when its configuration asks
    // for one: in the output folder, so that the log of the recorded drive stays.
    std::optional<std::filesystem::path> ModuleLog;
};

// Throws recording::RecordingError for a damaged or unreadable recording and
// std::runtime_error when the module cannot be loaded or the folder not made.
ReplayResult ReplayRecording(const ReplaySettings& settings);

// The report printed after a replay: the first difference, the count and the
// summary per output.
std::string ReplayReport(const ReplayResult& result);

// The summary per output as CSV, one row per output that differs (written as
// differences.csv into the run folder; docs/recording.md gives the columns).
std::string DifferencesCsv(const ReplayResult& result);
// Writes DifferencesCsv into the run folder as differences.csv and returns its
// path; throws std::runtime_error naming the file when it cannot be written.
std::filesystem::path WriteDifferences(const ReplayResult& result);
}  // namespace simulator
