// The opt-in log file: frames through the exports of the shipped module with
// the log file at its default level (Error) and at Information, and the cost
// of one log line, written to the file or dropped below its level. Counters:
// heap allocations per frame or per line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchmarks/support/allocation_counter.hpp"
#include "benchmarks/support/built_modules.hpp"
#include "benchmarks/support/frame_measurement.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_debug.hpp"
#include "base/ats_module.hpp"
#include "tests/support/scratch_module.hpp"
#include "host/host_module.hpp"

namespace {
std::string Parameters(const char* level) {
    return std::string(ScratchModule::DefaultParameters) + "LogFilePath = sfats.log\nLogLevel = " + level + "\n";
}

void Frames(benchmark::State& state, FrameScenario scenario, const char* level) {
    ScratchModule scratch(built_modules::SfAtsModule(), {});
    scratch.Write("PluginParameters.txt", Parameters(level));
    scratch.Write("stop_pattern.txt", ScratchModule::DefaultTable);
    HostModule host(scratch.Path().string());
    frame_measurement::MeasureFrames(state, host, scenario);
}

void ElapseLogFileErrorIdle(benchmark::State& state) { Frames(state, FrameScenario::Idle, "Error"); }
void ElapseLogFileErrorBraking(benchmark::State& state) { Frames(state, FrameScenario::Braking, "Error"); }
void ElapseLogFileInformationBraking(benchmark::State& state) { Frames(state, FrameScenario::Braking, "Information"); }

// One line of the kind a frame writes (the emergency relay picking up), in-process.
void LogLine(benchmark::State& state, const char* level) {
    ScratchModule scratch(built_modules::SfAtsModule(), {});
    scratch.Write("PluginParameters.txt", Parameters(level));
    AtsModule::SetModulePath(scratch.Path().string());
    AtsCore::Load({});
    double timer = 5000.25;
    long long before = allocation_counter::Count();
    for (auto _ : state) AtsDebug::LogInfo("TypeSController: URTimer: ", timer, ", EmR=true");
    state.counters["allocs/line"] = allocation_counter::PerIteration(state, before);
    AtsCore::Dispose();
    AtsModule::SetModulePath(std::nullopt);
}

// Every line reaches the file: 15000 lines of 59 bytes stay below its size limit.
void LogLineWrittenAtInformation(benchmark::State& state) { LogLine(state, "Information"); }
void LogLineDroppedAtError(benchmark::State& state) { LogLine(state, "Error"); }
}  // namespace

BENCHMARK(ElapseLogFileErrorIdle);
BENCHMARK(ElapseLogFileErrorBraking);
BENCHMARK(ElapseLogFileInformationBraking);
BENCHMARK(LogLineWrittenAtInformation)->Iterations(15000);
BENCHMARK(LogLineDroppedAtError);
