/*
 * Builds one-second motor tones by adding sine waves. ExampleTones supplies the recipes, and
 * SynthesizeTone turns one of them into samples. It sums the harmonics, scales them so that the
 * peak cannot pass Level, applies the ripple and converts the result to 16 bits.
 */
#include "tone_synthesis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "wave_writer.hpp"

namespace motor_noise_render {

std::vector<ToneRecipe> ExampleTones() {
    return {
        {"motor_low.wav", 110, {1.0f, 0.6f, 0.35f, 0.2f, 0.1f}, 6, 0.15f, 0.45f},
        {"motor_mid.wav", 220, {1.0f, 0.3f, 0.5f, 0.15f, 0.2f, 0.05f}, 9, 0.1f, 0.4f},
        {"motor_high.wav", 440, {1.0f, 0.2f, 0.25f, 0.05f}, 4, 0.05f, 0.35f},
        {"gear.wav", 700, {1.0f, 0.1f, 0.05f}, 13, 0.3f, 0.25f},
    };
}

std::vector<int16_t> SynthesizeTone(const ToneRecipe& tone, uint32_t sampleRate) {
    float sum = 0.0f;
    for (float amplitude : tone.Harmonics) sum += std::fabs(amplitude);
    float scale = sum > 0.0f ? tone.Level / sum : 0.0f;
    std::vector<int16_t> samples(sampleRate);
    uint64_t clipped = 0;
    for (uint32_t i = 0; i < sampleRate; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        double value = 0.0;
        for (size_t h = 0; h < tone.Harmonics.size(); ++h) {
            double frequency = static_cast<double>(tone.Fundamental) * static_cast<double>(h + 1);
            // A harmonic at or above half the sample rate would fold back as a false lower tone.
            // Frequencies rise with h, so the rest can be skipped too.
            if (frequency >= sampleRate / 2.0) break;
            value += tone.Harmonics[h] * std::sin(2.0 * std::numbers::pi * frequency * t);
        }
        // Swings between 1 and 1 - RippleDepth: a depth of 0.3 lowers the tone to 0.7 and back.
        double ripple = 1.0 - tone.RippleDepth * 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * tone.RippleHz * t));
        samples[i] = ToPcm16(static_cast<float>(value * scale * ripple), clipped);
    }
    return samples;
}

}  // namespace motor_noise_render
