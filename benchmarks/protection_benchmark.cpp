// Cost of one frame (AtsCore::Elapse) with the protection behaviour, beside the
// runtime alone, with the heap allocations each frame makes (counter
// "allocs/iter"; the frame path needs 0).
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchmarks/support/allocation_counter.hpp"
#include "protection/sf_ats.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_module.hpp"

namespace {
constexpr AtsBehaviourClass Protection[] = {AtsBehaviourClass::Of<SfAts>("SfAts")};

// A module directory with the parameter file and stop-pattern table the behaviour needs.
class ModuleFiles {
public:
    ModuleFiles() {
        _directory = std::filesystem::temp_directory_path() / "sfats_protection_benchmark";
        std::filesystem::create_directories(_directory);
        std::ofstream(_directory / "PluginParameters.txt")
            << "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n";
        std::ofstream(_directory / "stop_pattern.txt") << "0,0\n50,25\n100,35\n200,50\n";
        AtsModule::SetModulePath((_directory / "SfAts.dll").string());
    }
    ~ModuleFiles() {
        AtsModule::SetModulePath(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(_directory, ignored);
    }

private:
    std::filesystem::path _directory;
};

enum class Situation { Quiet, Warning, EmergencyBrake };

// Frames of 20 ms on a train at 72 km/h. Warning: a long-range beacon every
// 200 frames keeps bell, red lamp and chime going without reaching the
// emergency brake. EmergencyBrake: one unacknowledged warning, so that bell and
// chime sound and every frame overrides the handles.
void Frames(benchmark::State& state, AtsBehaviourRegistry registry, Situation situation) {
    ModuleFiles files;
    AtsCore::Load(registry);
    if (AtsCore::IsFailSafe()) {
        state.SkipWithError("Load failed");
        return;
    }
    AtsCore::SetVehicleSpec({8, 5, 1, 6, 10});
    AtsCore::SetPower(3);
    AtsCore::Initialize(0);
    AtsCore::SetBeaconData({25, 0, 0.0f, 250});  // skips the start-up
    std::array<int32_t, AtsArrayLength> panel{}, sound{};
    AtsVehicleState vehicle{0.0, 72.0f, 0, 0, 0, 0, 0, 0, 0};
    auto frame = [&] {
        vehicle.Time += 20;
        vehicle.Location += 0.4;
        AtsHandles handles = AtsCore::Elapse(vehicle, panel.data(), sound.data());
        benchmark::DoNotOptimize(handles);
    };
    frame();
    if (situation != Situation::Quiet) AtsCore::SetBeaconData({0, 0, 0.0f, 0});
    if (situation == Situation::EmergencyBrake)
        for (int i = 0; i < 300; ++i) frame();

    long long before = allocation_counter::Count();
    int64_t count = 0;
    for (auto _ : state) {
        if (situation == Situation::Warning && ++count % 200 == 0) AtsCore::SetBeaconData({0, 0, 0.0f, 0});
        frame();
    }
    state.counters["allocs/iter"] = allocation_counter::PerIteration(state, before);
    if (situation != Situation::Quiet && !(sound[0] == 0 && sound[1] == 0)) state.SkipWithError("not ringing");
    AtsCore::Dispose();
}

void PassThroughFrame(benchmark::State& state) { Frames(state, {}, Situation::Quiet); }
void ProtectionFrameQuiet(benchmark::State& state) { Frames(state, Protection, Situation::Quiet); }
void ProtectionFrameWarning(benchmark::State& state) { Frames(state, Protection, Situation::Warning); }
void ProtectionFrameEmergencyBrake(benchmark::State& state) { Frames(state, Protection, Situation::EmergencyBrake); }
}  // namespace

BENCHMARK(PassThroughFrame);
BENCHMARK(ProtectionFrameQuiet);
BENCHMARK(ProtectionFrameWarning);
BENCHMARK(ProtectionFrameEmergencyBrake);
