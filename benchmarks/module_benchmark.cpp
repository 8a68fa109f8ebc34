// One frame (Elapse) through the exports of the built native modules, loaded by
// path as a host loads them: the shipped module and the one without behaviours
// side by side, so the difference is the behaviours' own cost.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "benchmarks/support/built_modules.hpp"
#include "benchmarks/support/drive_start.hpp"
#include "host/host_module.hpp"

namespace {
// warning: the shipped module's protection active: a long-range beacon every
// 200 frames keeps bell, red lamp and chime (with its strokes) going.
void Elapse(benchmark::State& state, const std::string& path, bool warning = false) {
    HostModule module(path);
    drive_start::Start(module);
    std::array<int32_t, AtsArrayLength> panel{};
    std::array<int32_t, AtsArrayLength> sound{};
    AtsVehicleState vehicle{};
    vehicle.Speed = 60.0f;
    int64_t frame = 0;
    for (auto _ : state) {
        if (warning && frame++ % 200 == 0) module.SetBeaconData(AtsBeaconData{0, 0, 0.0f, 0});
        vehicle.Time += 16;
        vehicle.Location += 0.27;
        benchmark::DoNotOptimize(module.Elapse(vehicle, panel.data(), sound.data()));
    }
    module.Dispose();
}

void ElapseSfAts(benchmark::State& state) { Elapse(state, built_modules::SfAtsModule()); }
void ElapseSfAtsWarning(benchmark::State& state) { Elapse(state, built_modules::SfAtsModule(), true); }
void ElapsePassThrough(benchmark::State& state) { Elapse(state, built_modules::PassThroughModule()); }
}  // namespace

BENCHMARK(ElapseSfAts);
BENCHMARK(ElapseSfAtsWarning);
BENCHMARK(ElapsePassThrough);
