// Cost of a motor-noise frame (AtsMotorNoise::Update for 8 tracks, with the
// heap allocations per iteration: counter "allocs/iter", which must be 0) and
// speed of the offline render (counter "x_real_time": seconds of sound
// rendered per second of work).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/support/allocation_counter.hpp"
#include "motor_noise/ats_motor_noise.hpp"
#include "offline_renderer.hpp"
#include "platform/software_audio_device.hpp"
#include "tone_synthesis.hpp"
#include "wave_writer.hpp"

namespace {
constexpr int TrackCount = 8;
using Curve = AtsMotorNoiseTable::Track;

// 8 curves of 12 points over 0..120.
AtsMotorNoiseTable Curves(float base, float slope) {
    std::vector<Curve> curves;
    for (int track = 0; track < TrackCount; ++track) {
        std::vector<Curve::Point> points;
        for (int i = 0; i < 12; ++i) {
            float x = static_cast<float>(i) * 10.0f;
            // Each track is 10 % of the slope steeper than the one before. With base 0.5 and slope
            // 0.02, the last point (i = 11, x = 110) is 2.7 on track 0 and 0.5 + 2.2 * 1.7 = 4.24
            // on track 7.
            points.emplace_back(x, base + slope * x * (1.0f + 0.1f * static_cast<float>(track)));
        }
        curves.emplace_back(std::move(points));
    }
    return AtsMotorNoiseTable(std::move(curves));
}

AtsMotorNoise Model() {
    // The second pair of tables lies below the first at every point, so the two never give equal
    // values.
    return AtsMotorNoise(ParameterTables(Curves(0.5f, 0.02f), Curves(0.05f, 0.005f)),
                         ParameterTables(Curves(0.4f, 0.015f), Curves(0.04f, 0.004f)));
}

// Eight one-second tones at 22050 Hz, set up on the module's software device.
std::vector<MotorTrack> Tracks() {
    std::vector<motor_noise_render::ToneRecipe> tones = motor_noise_render::ExampleTones();
    std::vector<MotorTrack> tracks;
    for (int index = 0; index < TrackCount; ++index) {
        // Wraps round when there are fewer recipes than tracks; the list must not be empty, as the
        // remainder would then divide by zero.
        const auto& tone = tones[static_cast<size_t>(index) % tones.size()];
        std::vector<int16_t> samples = motor_noise_render::SynthesizeTone(tone, 22050);
        std::stringstream wave;
        // The header carries the sample count, so the tone is synthesized in full before anything
        // is written, and the header has to precede the samples in the stream.
        motor_noise_render::WriteWaveHeader(wave, 22050, 1, samples.size());
        motor_noise_render::WriteWaveSamples(wave, samples);
        tracks.emplace_back(index, tone.FileName, std::make_shared<MotorAudio>(wave, tone.FileName));
    }
    return tracks;
}

platform::SoftwareAudioDevice& OpenSoftwareDevice(uint16_t channels) {
    // Startup and Cleanup are static, so the device is shared by all models: whatever an earlier
    // run left is released before a new one is installed.
    AtsMotorNoise::Cleanup();
    auto device = std::make_unique<platform::SoftwareAudioDevice>(44100, channels);
    // Taken before the move, which leaves the pointer empty. Callers may use the reference only
    // until the next Cleanup.
    platform::SoftwareAudioDevice& mixer = *device;
    AtsMotorNoise::Startup(std::move(device));
    return mixer;
}

void MotorNoiseUpdate8Tracks(benchmark::State& state) {
    OpenSoftwareDevice(2);
    AtsMotorNoise model = Model();
    model.SetMotorTracks(Tracks());
    float position = 0.0f;
    long long before = allocation_counter::Count();
    for (auto _ : state) {
        // A sawtooth: 322 steps of 0.37 lead from 0 to about 119.14, and the next iteration starts
        // again at 0, so the whole range is covered however many iterations run.
        position = position >= 119.0f ? 0.0f : position + 0.37f;
        model.Position = position;
        // Changes at 60, so each sweep runs with both a full and a partial mixture.
        model.DirectionMixtureRatio = position < 60.0f ? 1.0f : 0.3f;
        model.Update();
        benchmark::DoNotOptimize(model.MotorTracks()[0].Audio().Pitch);
    }
    state.counters["allocs/iter"] = allocation_counter::PerIteration(state, before);
    AtsMotorNoise::Cleanup();
}
BENCHMARK(MotorNoiseUpdate8Tracks);

// A 60-second acceleration at 60 frames per second into 44.1 kHz stereo.
void OfflineRender8Tracks(benchmark::State& state) {
    platform::SoftwareAudioDevice& mixer = OpenSoftwareDevice(2);
    AtsMotorNoise model = Model();
    model.SetMotorTracks(Tracks());
    motor_noise_render::PositionRun run = motor_noise_render::PositionRun::Ramp(0.0f, 120.0f, 60.0, 1.0f);
    motor_noise_render::OfflineRenderer renderer(model, mixer, {});
    uint64_t checksum = 0;
    double seconds = 0.0;
    long long before = allocation_counter::Count();
    for (auto _ : state) {
        // The callback stores no sound; it adds the first sample of each block to a checksum, so
        // blocks must not be empty. The checksum is used after the loop, which keeps the work from
        // being optimized away.
        auto result = renderer.Render(
            run, [&](std::span<const int16_t> samples) { checksum += static_cast<uint16_t>(samples[0]); });
        seconds += static_cast<double>(result.Frames) / mixer.OutputSampleRate();
    }
    benchmark::DoNotOptimize(checksum);
    // kIsRate divides the summed seconds by the time spent: a 60-second run rendered in 0.5 s
    // shows as 120.
    state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["allocs/render"] = allocation_counter::PerIteration(state, before);
    AtsMotorNoise::Cleanup();
}
BENCHMARK(OfflineRender8Tracks)->Unit(benchmark::kMillisecond);
}  // namespace
