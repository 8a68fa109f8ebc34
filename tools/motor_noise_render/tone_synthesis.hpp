#pragma once
// Synthetic motor tones: a fundamental with harmonics and a slow amplitude
// ripple, all whole numbers of cycles long so that the sound loops seamlessly.
#include <cstdint>
#include <string>
#include <vector>

namespace motor_noise_render {

struct ToneRecipe {
    std::string FileName;
    uint32_t Fundamental;          // Hz; a whole number keeps one-second loops seamless
    std::vector<float> Harmonics;  // amplitude of harmonic 1, 2, ...
    uint32_t RippleHz = 0;         // amplitude modulation rate
    float RippleDepth = 0.0f;      // 0 to 1
    float Level = 0.5f;            // peak level before the ripple
};

// The tones of the shipped example: low, middle and high motor tones and a gear whine.
std::vector<ToneRecipe> ExampleTones();

// One second of the tone, mono, at sampleRate.
std::vector<int16_t> SynthesizeTone(const ToneRecipe& tone, uint32_t sampleRate);

}  // namespace motor_noise_render
