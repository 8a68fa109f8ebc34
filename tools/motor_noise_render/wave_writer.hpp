#pragma once
// Writes 16-bit PCM RIFF WAVE files whose length is known in advance, so the
// header is written first and the samples can follow in pieces.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace motor_noise_render {

void WriteWaveHeader(std::ostream& out, uint32_t sampleRate, uint16_t channels, uint64_t frameCount);
void WriteWaveSamples(std::ostream& out, std::span<const int16_t> samples);

// A whole file; raises std::runtime_error when it cannot be written.
void WriteWaveFile(const std::string& path, uint32_t sampleRate, uint16_t channels, std::span<const int16_t> samples);

// -1.0..1.0 to 16-bit, clipping; counts the clipped samples.
int16_t ToPcm16(float sample, uint64_t& clipped);

}  // namespace motor_noise_render
