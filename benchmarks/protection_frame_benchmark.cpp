// One frame (Elapse) of the shipped module in each protection state, beside the
// module without behaviours, and a Load/Dispose cycle of both, all through the
// exports of copies of the built modules next to the shipped settings. Each
// benchmark counts the heap allocations it makes (counter "allocs/frame" or
// "allocs/cycle"); "reached" is 1 when the module showed the state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "tools/driver/frame_scenario.hpp"
#include "tools/driver/scratch_module.hpp"
#include "tools/host/host_module.hpp"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// The program exports these, so the loaded module's allocations are counted too.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
std::string ModulePath(const char* variable, const char* built) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : built;
}

std::string SfAtsModule() { return ModulePath("SFATS_MODULE", SFATS_BUILT_MODULE); }
std::string PassThroughModule() { return ModulePath("SFATS_PASS_THROUGH_MODULE", SFATS_BUILT_PASS_THROUGH_MODULE); }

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
    host.Load();
    FrameScenarioRun<HostModule> run(host, scenario);
    bool reached = run.Start();
    long long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(run.Frame());
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    state.counters["reached"] = reached ? 1 : 0;
    host.Dispose();
}

void ElapsePassThroughIdle(benchmark::State& state) { Frames(state, PassThroughModule(), FrameScenario::Idle); }
void ElapseSfAtsIdle(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Idle); }
void ElapseSfAtsWarning(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Warning); }
void ElapseSfAtsBraking(benchmark::State& state) { Frames(state, SfAtsModule(), FrameScenario::Braking); }

void LoadDispose(benchmark::State& state, const std::string& module) {
    ScratchModule scratch(module, ExampleFiles());
    HostModule host(scratch.Path().string());
    long long before = allocations.load();
    for (auto _ : state) {
        host.Load();
        host.Dispose();
    }
    state.counters["allocs/cycle"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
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
