#pragma once
// The measured loop of the frame benchmarks through the exports: a module led
// into a steady state, then one Elapse per iteration, with the allocations per
// frame (counter "allocs/frame") and whether the state was reached ("reached").
// Needs the allocation counter of the program (allocation_counter.hpp).
#include <benchmark/benchmark.h>

#include "tests/support/frame_scenario.hpp"
#include "host/host_module.hpp"

namespace frame_measurement {
inline void MeasureFrames(benchmark::State& state, HostModule& host, FrameScenario scenario) {
    host.Load();
    FrameScenarioRun<HostModule> run(host, scenario);
    bool reached = run.Start();
    long long before = allocation_counter::Count();
    for (auto _ : state) benchmark::DoNotOptimize(run.Frame());
    state.counters["allocs/frame"] = allocation_counter::PerIteration(state, before);
    state.counters["reached"] = reached ? 1 : 0;
    host.Dispose();
}
}  // namespace frame_measurement
