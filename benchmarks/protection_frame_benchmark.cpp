// One frame (Elapse) of the shipped module in each protection state, beside the
// module without behaviours, and a Load/Dispose cycle of both, all through the
// exports of copies of the built modules next to the shipped settings. Each
// benchmark counts the heap allocations it makes (counter "allocs/frame" or
// "allocs/cycle"); "reached" is 1 when the module showed the state.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/support/allocation_counter.hpp"
#include "benchmarks/support/built_modules.hpp"
#include "benchmarks/support/frame_measurement.hpp"
#include "tools/driver/frame_scenario.hpp"
#include "tools/driver/scratch_module.hpp"
#include "tools/host/host_module.hpp"

namespace {
using built_modules::PassThroughModule;
using built_modules::SfAtsModule;

// The shipped settings beside the module sources, when there are any.
std::vector<std::filesystem::path> ExampleFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* name : {"PluginParameters.txt", "stop_pattern.txt"}) {
        std::filesystem::path file = std::filesystem::path(SFATS_SOURCE_DIR) / "module" / name;
        if (std::filesystem::exists(file)) files.push_back(file);
    }
    return files;
}

void Frames(benchmark::State& state, const std::string& module, FrameScenario scenario) {
    ScratchModule scratch(module, ExampleFiles());
    HostModule host(scratch.Path().string());
    frame_measurement::MeasureFrames(state, host, scenario);
}

void ElapsePassThroughIdle(benchmark::State& state) { Frames(state, PassThroughModule(), FrameScenario::Idle); }
void ElapseSfAtsIdle(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Idle); }
void ElapseSfAtsWarning(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Warning); }
void ElapseSfAtsBraking(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Braking); }

void LoadDispose(benchmark::State& state, const std::string& module) {
    ScratchModule scratch(module, ExampleFiles());
    HostModule host(scratch.Path().string());
    long long before = allocation_counter::Count();
    for (auto _ : state) {
        host.Load();
        host.Dispose();
    }
    state.counters["allocs/cycle"] = allocation_counter::PerIteration(state, before);
}

void LoadDisposePassThrough(benchmark::State& state) { LoadDispose(state, PassThroughModule()); }
void LoadDisposeSfAts(benchmark::State& state) { LoadDispose(state, SfAtsModule()); }
}  // namespace

BENCHMARK(ElapsePassThroughIdle);
BENCHMARK(ElapseSfAtsIdle);
BENCHMARK(ElapseSfAtsWarning);
BENCHMARK(ElapseSfAtsBraking);
BENCHMARK(LoadDisposePassThrough);
BENCHMARK(LoadDisposeSfAts);
