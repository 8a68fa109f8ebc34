// Cost of bus lookups and of the lag step, with the heap allocations each
// iteration makes (counter "allocs/iter"; the frame path needs 0).
#include <benchmark/benchmark.h>

#include <string>

#include "benchmarks/support/allocation_counter.hpp"
#include "runtime/ats_bus.hpp"
#include "signal_processing/ats_operation_delay.hpp"

namespace {
// A bus as a few behaviours would fill it.
void Fill(AtsBus& bus) {
    // The remainder i % 4 picks the prefix, so i = 33 gives "Behaviour1.Value33" with the value
    // 33, the entry that the lookup benchmarks ask for.
    for (int i = 0; i < 64; ++i) bus.AddFp64("Behaviour" + std::to_string(i % 4) + ".Value" + std::to_string(i), i);
}

template <class Body>
void CountAllocations(benchmark::State& state, Body&& body) {
    // Read after the caller's setup and just before the loop, so that filling a bus does not count
    // towards the iterations.
    long long before = allocation_counter::Count();
    for (auto _ : state) body();
    state.counters["allocs/iter"] = allocation_counter::PerIteration(state, before);
}

void BusLookupByLiteral(benchmark::State& state) {
    AtsBus bus;
    Fill(bus);
    CountAllocations(state, [&] {
        ValueSet& entry = bus["Behaviour1.Value33"];
        entry.SetAsFp64(entry.AsFp64() + 1.0);
        benchmark::DoNotOptimize(&entry);
    });
}
BENCHMARK(BusLookupByLiteral);

void BusKeptEntry(benchmark::State& state) {
    AtsBus bus;
    Fill(bus);
    // Looked up once, ahead of the count, so that the loop shows the cost of the entry alone; the
    // difference from BusLookupByLiteral is the lookup.
    ValueSet& entry = bus["Behaviour1.Value33"];
    CountAllocations(state, [&] {
        entry.SetAsFp64(entry.AsFp64() + 1.0);
        benchmark::DoNotOptimize(&entry);
    });
}
BENCHMARK(BusKeptEntry);

void BusMissingKey(benchmark::State& state) {
    AtsBus bus;
    Fill(bus);
    CountAllocations(state, [&] {
        try {
            // Fill adds no such name, so the time includes throwing and catching; the handler
            // takes only exceptions derived from std::exception.
            bus["Behaviour1.Missing"];
        } catch (const std::exception& error) {
            benchmark::DoNotOptimize(error.what());
        }
    });
}
BENCHMARK(BusMissingKey);

void LagStep(benchmark::State& state) {
    AtsOperationDelay lag(0.0);
    lag.SetU(72.0);
    CountAllocations(state, [&] {
        lag.Calculate(16.0);
        benchmark::DoNotOptimize(lag.Y());
    });
}
BENCHMARK(LagStep);
}  // namespace
