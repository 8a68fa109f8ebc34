#pragma once
// Replays a recording of the recorder module: drives a module with exactly the
// recorded calls and inputs, frame by frame, compares its results with the
// recorded ones and builds the same run record as a scenario run.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/simulator/run_record.hpp"

namespace simulator {
struct ReplaySettings {
    std::filesystem::path Recording;
    std::optional<std::filesystem::path> Module;  // default: the module the recording names
    std::filesystem::path Output;                 // the run folder
};

// Where a result of the module differs from the recorded one.
struct ReplayDifference {
    uint64_t Frame = 0;  // 1 for the first Elapse; calls before it count to frame 0
    int32_t TimeMs = 0;
    double Location = 0;
    std::string Output;  // "brake", "power", "reverser", "constant speed", "panel element 1", ...
    int32_t Recorded = 0;
    int32_t Now = 0;
};

struct ReplayResult {
    RunRecord Run;
    uint64_t Frames = 0;
    uint64_t DifferingFrames = 0;
    std::optional<ReplayDifference> First;
    uint64_t OtherDifferences = 0;  // results of GetPluginVersion
    std::vector<std::string> Notes;  // how the recording ends, when it ends early
    // Where the replayed module wrote its log file, when its configuration asks
    // for one: in the output folder, so that the log of the recorded drive stays.
    std::optional<std::filesystem::path> ModuleLog;
};

// Throws recording::RecordingError for a damaged or unreadable recording and
// std::runtime_error when the module cannot be loaded or the folder not made.
ReplayResult ReplayRecording(const ReplaySettings& settings);

// The report printed after a replay: the first difference and the count.
std::string ReplayReport(const ReplayResult& result);
}  // namespace simulator
