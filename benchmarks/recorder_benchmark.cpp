// The recorder's cost per frame: Elapse through the recorder module in front of
// a copy of the shipped module, beside the same copy driven alone, with the
// heap allocations per frame (the recorder's frame path needs 0). A host makes
// some 60 frames a second; a benchmark makes millions, far more than the
// writing thread can take, so the frames run in batches with a pause (not
// timed) after each, in which the thread catches up. The recording is read
// back at the end: a recording that stopped early (its buffer full) would have
// measured frames that record nothing, and fails the benchmark.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "benchmarks/support/allocation_counter.hpp"
#include "benchmarks/support/built_modules.hpp"
#include "benchmarks/support/drive_start.hpp"
#include "host/host_module.hpp"
#include "recording/recording_format.hpp"
#include "recording/recording_reader.hpp"

namespace {
namespace fs = std::filesystem;

// A vehicle folder, removed at the end: the recorder, the module as SfAts.dll
// with the shipped settings, and Recorder.txt.
struct Folder {
    Folder() : Root(fs::temp_directory_path() / ("sfats-recorder-benchmark-" + std::to_string(::getpid()))) {
        fs::path module = built_modules::SfAtsModule();
        fs::remove_all(Root);
        fs::create_directories(Root);
        fs::copy_file(module, Root / "SfAts.dll");
        fs::copy_file(built_modules::RecorderModule(), Root / "SfAtsRecorder.so");
        for (const char* file : {"PluginParameters.txt", "stop_pattern.txt"})
            fs::copy_file(module.parent_path() / file, Root / file);
        std::ofstream(Root / "Recorder.txt") << "Module = SfAts.dll\nRecording = drive.sfrec\n";
    }
    ~Folder() { fs::remove_all(Root); }
    fs::path Root;
};

const fs::path& VehicleFolder() {
    static const Folder folder;
    return folder.Root;
}

// warning: a long-range beacon every 200 frames keeps bell, red lamp and chime
// going, so that the arrays change in some frames.
void Elapse(benchmark::State& state, const char* file, bool warning) {
    HostModule module((VehicleFolder() / file).string());
    drive_start::Start(module);
    std::array<int32_t, AtsArrayLength> panel{};
    std::array<int32_t, AtsArrayLength> sound{};
    AtsVehicleState vehicle{};
    vehicle.Speed = 60.0f;
    int64_t frame = 0;
    long long before = allocation_counter::Count();
    for (auto _ : state) {
        if (warning && frame % 200 == 0) module.SetBeaconData(AtsBeaconData{0, 0, 0.0f, 0});
        vehicle.Time += 16;
        vehicle.Location += 0.27;
        benchmark::DoNotOptimize(module.Elapse(vehicle, panel.data(), sound.data()));
        if (++frame % 2048 == 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            state.ResumeTiming();
        }
    }
    state.counters["allocs/iter"] = allocation_counter::PerIteration(state, before);
    module.Dispose();
    if (std::string(file) == "SfAts.dll") return;
    recording::RecordingReader reader((VehicleFolder() / "drive.sfrec").string());
    recording::RecordedCall call;
    int64_t recorded = 0;
    while (reader.Next(call)) recorded += call.Kind == recording::CallKind::Elapse;
    if (recorded != frame) state.SkipWithError("the recording stopped early: the writing thread did not keep up");
}

void ElapseModuleAlone(benchmark::State& state) { Elapse(state, "SfAts.dll", false); }
void ElapseThroughRecorder(benchmark::State& state) { Elapse(state, "SfAtsRecorder.so", false); }
void ElapseModuleAloneWarning(benchmark::State& state) { Elapse(state, "SfAts.dll", true); }
void ElapseThroughRecorderWarning(benchmark::State& state) { Elapse(state, "SfAtsRecorder.so", true); }

// The writing thread's checksum of each chunk, and the reader's: bytes per second.
void Crc32Of64KB(benchmark::State& state) {
    std::string bytes(64 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
    for (auto _ : state) benchmark::DoNotOptimize(recording::Crc32(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
}  // namespace

BENCHMARK(ElapseModuleAlone);
BENCHMARK(ElapseThroughRecorder);
BENCHMARK(ElapseModuleAloneWarning);
BENCHMARK(ElapseThroughRecorderWarning);
BENCHMARK(Crc32Of64KB);
