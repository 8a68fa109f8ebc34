/*
 * Turns a position run into 16-bit sound without playing it. For each model frame, Render looks up
 * the run, sets the model's inputs, updates it, lets the mixer fill that frame's stretch of
 * samples, and hands the converted samples to the sink. The model and mixer are held by reference
 * and must outlive the renderer.
 */
#include "offline_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "wave_writer.hpp"

namespace motor_noise_render {

OfflineRenderer::OfflineRenderer(AtsMotorNoise& model, platform::SoftwareAudioDevice& mixer, RenderOptions options)
    : _model(model), _mixer(mixer), _options(options) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(_options.FrameSeconds > 0.0)) throw std::runtime_error("The frame time must be above 0 seconds.");
}

uint64_t OfflineRenderer::FrameCount(const PositionRun& run) const {
    double seconds = _options.Seconds > 0.0 ? _options.Seconds : run.Duration();
    return static_cast<uint64_t>(std::llround(seconds * _mixer.OutputSampleRate()));
}

RenderResult OfflineRenderer::Render(const PositionRun& run, const SampleSink& sink, const ProgressSink& progress) {
    const uint64_t total = FrameCount(run);
    const uint32_t rate = _mixer.OutputSampleRate();
    const uint16_t channels = _mixer.OutputChannels();
    const size_t largest = static_cast<size_t>(std::ceil(_options.FrameSeconds * rate)) + 1;
    std::vector<float> mix(largest * channels);
    std::vector<int16_t> pcm(largest * channels);

    RenderResult result;
    for (uint64_t frame = 0; result.Frames < total; ++frame) {
        double time = static_cast<double>(frame) * _options.FrameSeconds;
        PositionRun::Point point = run.At(time);
        _model.Position = point.Position;
        _model.DirectionMixtureRatio = point.Ratio;
        _model.Update();

        // Each end is rounded from the frame number, so rounding does not add up. With 1/64 s at
        // 44100 Hz a frame is 689.0625 samples: the first seven get 689, the eighth 690.
        uint64_t end = std::min<uint64_t>(
            total, static_cast<uint64_t>(std::llround(static_cast<double>(frame + 1) * _options.FrameSeconds * rate)));
        size_t count = static_cast<size_t>(std::min<uint64_t>(end - result.Frames, largest)) * channels;
        std::span<float> out(mix.data(), count);
        _mixer.Render(out);
        for (size_t i = 0; i < count; ++i) {
            result.Peak = std::max(result.Peak, std::fabs(out[i]));
            pcm[i] = ToPcm16(out[i], result.ClippedSamples);
        }
        // The buffer is reused for the next frame, so a sink must copy what it keeps.
        sink(std::span<const int16_t>(pcm.data(), count));
        result.Frames += count / channels;
        if (progress) progress(static_cast<double>(result.Frames) / static_cast<double>(total));
    }
    return result;
}

}  // namespace motor_noise_render
