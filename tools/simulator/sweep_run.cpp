/*
 * Runs every point of a sweep's grid on several threads and gathers one SweepPoint for each.
 * Sweep::Run prepares one module copy per worker, then the workers draw point indices from a
 * shared counter and RunPoint expands, parses, runs and judges each point. A point that fails or
 * cannot run also gets a folder with its files. The module copies have to exist before the threads
 * start, and may be unloaded only after the threads have joined and before the worker folders are
 * removed.
 */
#include "tools/simulator/sweep_run.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tools/simulator/expectations.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_module.hpp"
#include "tools/simulator/run_outputs.hpp"
#include "tools/simulator/run_report.hpp"
#include "tools/simulator/scenario_parser.hpp"
#include "tools/simulator/simulation_run.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace fs = std::filesystem;

namespace {
// The log of a worker's module, relative to the module's folder (the module resolves it there).
constexpr const char* WorkerLogName = "module.log";
// Binary mode keeps line ends as they are in text on every platform. A file that cannot be opened
// ends in the same throw, because writing to such a stream leaves it failed.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
    if (!stream) throw std::runtime_error("Cannot write " + PathText(path));
}

// "0042" for point 42 of a grid of 1000 or more.
std::string PointName(size_t index, size_t count) {
    std::string number = std::to_string(index + 1);
    size_t width = std::to_string(count).size();
    // The comparison comes first because the sizes are unsigned and a negative difference would
    // wrap. Index 6 of 12 points gives "07", so the names sort in grid order.
    return std::string(width > number.size() ? width - number.size() : 0, '0') + number;
}

// Why a scenario's run would not be the run its author meant: a beacon behind the start is never passed.
std::optional<std::string> CannotRun(const Scenario& scenario) {
    // Looks only at beacons placed by location and returns the first one that lies behind the
    // start. A beacon exactly at the start is accepted.
    for (const auto& item : scenario.Line) {
        if (item.At.Type != Trigger::Kind::Location || !std::holds_alternative<BeaconAction>(item.What)) continue;
        if (item.At.Value < scenario.Train.StartLocation)
            return "the beacon " +
                   (item.Label.empty() ? "of line " + std::to_string(item.Source.Line) : "'" + item.Label + "'") +
                   " at " + Fixed(item.At.Value, 1) + " m lies behind the start (" +
                   Fixed(scenario.Train.StartLocation, 1) + " m)";
    }
    return std::nullopt;
}

// Keeps references to the sweep and the settings, so both must outlive it. Run sets _moduleOrigin
// and _stopCount before any thread starts and the workers only read them, which is why they need
// no lock.
class Sweep {
public:
    Sweep(const SweepFile& sweep, const SweepSettings& settings) : _sweep(sweep), _settings(settings) {}

    SweepResult Run() {
        SweepResult result;
        result.Output = _settings.Output;
        result.Module = _settings.Module;
        result.ModuleOrigin = _settings.ModuleOrigin;
        size_t count = _sweep.PointCount();
        // Sized before the threads start: each worker assigns to a different element and the
        // vector never moves, so results need no lock and stay in grid order.
        result.Points.resize(count);
        // No more workers than points and at least one: 16 jobs for 6 points give 6 workers. The
        // inner max keeps the upper bound from falling below the lower one on an empty grid, which
        // std::clamp does not allow.
        unsigned workers = static_cast<unsigned>(std::clamp<size_t>(_settings.Jobs, 1, std::max<size_t>(count, 1)));
        result.Workers = workers;

        PrepareOutputFolder(_settings.Output);
        fs::path workerRoot = _settings.Output / ".workers";
        // The configuration is read in this process, one worker after the other, before any runs.
        std::vector<PreparedModule> modules;
        for (unsigned i = 0; i < workers; ++i)
            modules.push_back(
                PrepareModule(workerRoot / std::to_string(i + 1), _settings.Module, _sweep.Base.Configuration));
        // A module whose Load fails brakes in every frame, so every point would stop in time and pass: such a
        // sweep would prove nothing.
        const ModuleConfiguration& configuration = modules.front().Configuration;
        // The first copy speaks for all, since each is prepared from the same module and
        // configuration. failure is a copy of the error, which matters because configuration
        // refers into modules and is dangling after the clear below.
        if (auto failure = configuration.LoadError ? configuration.LoadError : configuration.StopPatternError) {
            modules.clear();
            std::error_code ignored;
            fs::remove_all(workerRoot, ignored);
            throw std::runtime_error(
                "The module fails at Load, so every point would brake from its first frame "
                "and the sweep would prove nothing: " +
                *failure);
        }
        result.StopNames = StopPatternBeaconNames(_sweep.Base, configuration);
        // Every point names the module in its [run] section, so a run of the point alone tells it that way.
        _moduleOrigin =
            ChooseRunModule(std::nullopt, _settings.Module, _sweep.Base.Configuration, _settings.Module).Origin;
        _stopCount = result.StopNames.size();

        // Every worker's module writes its log beside itself, for the checks its runs make: the environment
        // is the process's, so it is set once for all threads.
        LogFileRedirection redirection(WorkerLogName, "Information");
        auto started = std::chrono::steady_clock::now();
        std::atomic<size_t> next{0};
        std::exception_ptr fatal;
        std::mutex fatalLock;
        auto work = [&](PreparedModule& module) {
            try {
                // Each fetch of the counter hands an index to exactly one worker, so a worker with
                // quick points simply takes more of them.
                for (size_t index = next++; index < count; index = next++)
                    result.Points[index] = RunPoint(index, module);
            } catch (...) {
                // An exception that left a thread's function would end the process, so the first
                // one is stored and later ones are dropped. RunPoint handles parse and run errors
                // itself; what arrives here is, for example, a failed WriteText.
                std::lock_guard<std::mutex> lock(fatalLock);
                if (!fatal) fatal = std::current_exception();
                // Makes the other workers stop at their next draw; points already running are
                // finished.
                next = count;
            }
        };
        std::vector<std::thread> threads;
        // Starts at 1 because the calling thread is the first worker itself; with one worker no
        // thread is created. std::ref is needed because std::thread copies its arguments
        // otherwise.
        for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work, std::ref(modules[i]));
        work(modules.front());
        for (auto& thread : threads) thread.join();
        result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        modules.clear();  // unloads every copy before its folder goes
        // A folder that cannot be removed does not fail the sweep. A stored exception is rethrown
        // only after this cleanup, so the worker folders are removed on that path too.
        std::error_code ignored;
        fs::remove_all(workerRoot, ignored);
        if (fatal) std::rethrow_exception(fatal);
        return result;
    }

private:
    // Runs concurrently on several threads, each with its own index and module. A parse error, a
    // beacon behind the start and an exception from the run each end early as NotRun with the
    // reason in Error.
    SweepPoint RunPoint(size_t index, PreparedModule& module) {
        SweepPoint point;
        point.Index = index;
        point.Coordinates = _sweep.Coordinates(index);
        size_t count = _sweep.PointCount();
        std::string name = PointName(index, count);
        fs::path folder = _settings.Output / "points" / name;
        fs::path scenarioFile = folder / (PathText(_sweep.File.stem()) + "-" + name + ".scenario");
        // The same text is parsed below and saved by keep, so the kept scenario is what was really
        // run. scenarioFile is only a name until keep writes it.
        std::string text = ExpandPoint(_sweep, index, _settings.Module, _sweep.Base.Configuration);
        // Reads point.Error and point.Failures, so both must be complete before the call. Without
        // a run it writes only the marker, the scenario and failures.txt. Kept is set last, after
        // every file has been written.
        auto keep = [&](const RunRecord* run, const std::vector<ExpectationResult>& results) {
            fs::create_directories(folder);
            WriteText(folder / ".sfats-sim-output",
                      "Written by sfats-sim; the next run into this folder replaces it.\n");
            WriteText(scenarioFile, text);
            std::string why = point.Error.empty() ? "" : "not run: " + point.Error + "\n";
            for (const auto& failure : point.Failures) why += failure + "\n";
            WriteText(folder / "failures.txt",
                      "Point " + std::to_string(index + 1) + ": " + _sweep.PointText(point.Coordinates) + "\n" + why);
            if (run) {
                WriteText(folder / "timeline.txt", TimelineText(*run, results));
                WriteText(folder / "frames.csv", FramesCsv(*run));
                WriteText(folder / "picture.svg", PictureSvg(*run));
                WriteText(folder / "report.html", RunReportPage(*run, results, nullptr));
            }
            point.Kept = folder;
        };

        std::optional<Scenario> scenario;
        try {
            scenario = ParseScenario(text, scenarioFile);
        } catch (const std::exception& error) {
            point.Result = SweepPoint::Outcome::NotRun;
            point.Error = error.what();
            keep(nullptr, {});
            return point;
        }
        if (auto why = CannotRun(*scenario)) {
            point.Result = SweepPoint::Outcome::NotRun;
            point.Error = *why;
            keep(nullptr, {});
            return point;
        }
        RunRecord run;
        try {
            RunSettings settings;
            settings.Output = folder;
            settings.ModuleOrigin = _moduleOrigin;
            // The same file name that Run gave to the redirection, beside this worker's own copy,
            // so workers do not share a log.
            settings.RedirectedModuleLog = module.Copy.parent_path() / WorkerLogName;
            run = RunScenario(*scenario, module, settings);
        } catch (const std::exception& error) {
            point.Result = SweepPoint::Outcome::NotRun;
            point.Error = error.what();
            keep(nullptr, {});
            return point;
        }
        std::vector<ExpectationResult> results = EvaluateExpectations(scenario->Expectations, run);
        point.Expectations = results.size();
        for (const auto& expectation : results)
            if (expectation.Passed)
                ++point.ExpectationsMet;
            else
                point.Failures.push_back("line " + std::to_string(expectation.Source.Line) + ": " +
                                         expectation.Source.Text + " (" + expectation.Detail + ")");
        // One slot per stop-pattern beacon; a slot stays empty when the run has no measure for it.
        point.Stops.resize(_stopCount);
        for (auto& measure : MeasureStopPatterns(*scenario, run)) {
            // A failed measure is left out of the verdict only if it was not predicted, has a stop
            // margin and the sweep does not count overruns after braking. Such a point can still
            // pass, and its measure is stored all the same.
            bool counts = measure.Predicted || _sweep.OverrunAfterBrakingFails || !measure.StopMargin;
            if (std::string failure = measure.Failure(); !failure.empty() && counts) point.Failures.push_back(failure);
            // The first measure of an ordinal is kept, though a later one can still add a failure
            // above. The move has to come last, since the lines before it read the measure.
            if (measure.Ordinal < point.Stops.size() && !point.Stops[measure.Ordinal])
                point.Stops[measure.Ordinal] = std::move(measure);
        }
        // Speed is signed, so the absolute value lets backward motion count as well.
        for (const auto& frame : run.Frames) point.HighestSpeed = std::max(point.HighestSpeed, std::abs(frame.Speed));
        // The verdict rests on Failures alone, so it has to follow both the expectations and the
        // stop measures.
        point.Result = point.Failures.empty() ? SweepPoint::Outcome::Passed : SweepPoint::Outcome::Failed;
        if (point.Result == SweepPoint::Outcome::Failed) keep(&run, results);
        return point;
    }

    const SweepFile& _sweep;
    const SweepSettings& _settings;
    size_t _stopCount = 0;
    std::string _moduleOrigin;
};
}  // namespace

size_t SweepResult::Count(SweepPoint::Outcome outcome) const {
    return static_cast<size_t>(
        std::count_if(Points.begin(), Points.end(), [&](const SweepPoint& point) { return point.Result == outcome; }));
}

SweepResult RunSweep(const SweepFile& sweep, const SweepSettings& settings) { return Sweep(sweep, settings).Run(); }

// A count of 0 is treated like no count at all and falls through to the environment variable.
unsigned SweepJobs(std::optional<unsigned> jobs) {
    if (jobs && *jobs > 0) return *jobs;
    if (const char* value = std::getenv("SFATS_JOBS")) {
        char* end = nullptr;
        long parsed = std::strtol(value, &end, 10);
        // The whole value must be a positive number: "8" is taken, while "8x", "-2" and an empty
        // value fall through to the number of cores.
        if (end != value && *end == '\0' && parsed > 0) return static_cast<unsigned>(parsed);
    }
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is not known.
    return cores > 0 ? cores : 1;
}
}  // namespace simulator
