#pragma once
// Renders a motor noise offline: frame by frame the model's Position and
// DirectionMixtureRatio follow a run, the model updates its tracks, and the
// software mixer (the module's device) mixes the frame's stretch of sound.
#include <cstdint>
#include <functional>
#include <span>

#include "motor_noise/ats_motor_noise.hpp"
#include "platform/software_audio_device.hpp"
#include "position_run.hpp"

namespace motor_noise_render {

struct RenderOptions {
    double FrameSeconds = 1.0 / 60.0;  // how often the model updates, as a simulator frame would
    double Seconds = 0.0;              // 0: the run's duration
};

struct RenderResult {
    uint64_t Frames = 0;  // sample frames written
    uint64_t ClippedSamples = 0;
    float Peak = 0.0f;  // largest absolute sample before clipping
};

// Receives the interleaved 16-bit samples of one model frame.
using SampleSink = std::function<void(std::span<const int16_t>)>;
// Told the share done, 0.0 to 1.0, after every model frame.
using ProgressSink = std::function<void(double)>;

class OfflineRenderer {
public:
    OfflineRenderer(AtsMotorNoise& model, platform::SoftwareAudioDevice& mixer, RenderOptions options);

    // Sample frames a render of the run gives.
    uint64_t FrameCount(const PositionRun& run) const;

    RenderResult Render(const PositionRun& run, const SampleSink& sink, const ProgressSink& progress = {});

private:
    AtsMotorNoise& _model;
    platform::SoftwareAudioDevice& _mixer;
    RenderOptions _options;
};

}  // namespace motor_noise_render
