#pragma once
// Runs every point of a sweep with the real module, exactly as `run` runs a
// scenario: points on several workers at once, each worker with its own copy
// of the module (loaded once, a fresh Load and Dispose for every point).
// Failing points keep their run folder with the point's scenario.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/simulator/stop_measures.hpp"
#include "tools/simulator/sweep_file.hpp"

namespace simulator {

struct SweepSettings {
    std::filesystem::path Module;  // the module file to run
    std::filesystem::path Output;  // the sweep's folder
    unsigned Jobs = 1;             // workers
    std::string ModuleOrigin;      // why that module, as a run's timeline tells it
};

struct SweepPoint {
    enum class Outcome { Passed, Failed, NotRun };
    size_t Index = 0;
    std::vector<size_t> Coordinates;
    Outcome Result = Outcome::Passed;
    std::string Error;        // why the point could not run
    size_t Expectations = 0;  // [expect] lines
    size_t ExpectationsMet = 0;
    std::vector<std::string> Failures;                     // each failed expectation and stop-point verdict
    std::vector<std::optional<StopPatternMeasure>> Stops;  // per stop-pattern beacon of the scenario
    double HighestSpeed = 0;                               // km/h
    std::optional<std::filesystem::path> Kept;             // the point's run folder, kept because it failed
};

struct SweepResult {
    std::filesystem::path Output;
    std::filesystem::path Module;
    std::string ModuleOrigin;
    std::vector<std::string> StopNames;  // the scenario's stop-pattern beacons
    std::vector<SweepPoint> Points;      // in grid order
    unsigned Workers = 0;
    double Seconds = 0;  // wall-clock time of the runs

    size_t Count(SweepPoint::Outcome outcome) const;
};

// Throws std::runtime_error when the output folder cannot be made, the
// module cannot be loaded or its Load would fail (a module in its fail-safe
// state brakes everywhere, so every point would pass); a point that cannot
// run is reported in its row.
SweepResult RunSweep(const SweepFile& sweep, const SweepSettings& settings);

// The number of workers: jobs when given, else SFATS_JOBS when set, else every core.
unsigned SweepJobs(std::optional<unsigned> jobs);
}  // namespace simulator
