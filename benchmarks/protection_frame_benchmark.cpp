// One frame (Elapse) of the shipped module in each protection state, beside the
// module without behaviours and the plain C module that only copies the handles, and a Load/Dispose cycle of both, all through the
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
#include "tests/support/frame_scenario.hpp"
#include "tests/support/scratch_module.hpp"
#include "host/host_module.hpp"

namespace {
using built_modules::PassThroughModule;
using built_modules::SfAtsModule;
using built_modules::ShippedSettings;
using built_modules::TrivialModule;

void Frames(benchmark::State& state, const std::string& module, FrameScenario scenario) {
    ScratchModule scratch(module, ShippedSettings());
    HostModule host(scratch.Path().string());
    frame_measurement::MeasureFrames(state, host, scenario);
}

void ElapseTrivialIdle(benchmark::State& state) { Frames(state, TrivialModule(), FrameScenario::Idle); }
void ElapsePassThroughIdle(benchmark::State& state) { Frames(state, PassThroughModule(), FrameScenario::Idle); }
void ElapseSfAtsIdle(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Idle); }
void ElapseSfAtsWarning(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Warning); }
void ElapseSfAtsBraking(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Braking); }

void LoadDispose(benchmark::State& state, const std::string& module) {
    ScratchModule scratch(module, ShippedSettings());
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

BENCHMARK(ElapseTrivialIdle);
BENCHMARK(ElapsePassThroughIdle);
BENCHMARK(ElapseSfAtsIdle);
BENCHMARK(ElapseSfAtsWarning);
BENCHMARK(ElapseSfAtsBraking);
BENCHMARK(LoadDisposePassThrough);
BENCHMARK(LoadDisposeSfAts);
