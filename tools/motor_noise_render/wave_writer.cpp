/*
 * Writes sound as 16-bit PCM wave data. The header goes out first with its sizes final, so its
 * frameCount must match the samples that follow. WriteWaveFile does both steps for a sound held in
 * memory, while a caller that renders piecewise writes the header once and then calls
 * WriteWaveSamples repeatedly. ToPcm16 makes such samples from floats.
 */
#include "wave_writer.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace motor_noise_render {
namespace {
// Puts the low byte first whatever the byte order of the machine, as RIFF requires.
void PutU16(std::ostream& out, uint32_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    out.write(bytes, 2);
}
void PutU32(std::ostream& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// std::lround for values well inside 32 bits, without the library call (one per
// sample): the fraction of a float is exact, so the halves round as there.
int32_t RoundHalfAwayFromZero(float value) {
    // The cast cuts toward zero, so the fraction keeps the sign: -2.5 gives -2 and -0.5, hence -3.
    auto whole = static_cast<int32_t>(value);
    float fraction = value - static_cast<float>(whole);
    return whole + (fraction >= 0.5f ? 1 : 0) - (fraction <= -0.5f ? 1 : 0);
}
}  // namespace

void WriteWaveHeader(std::ostream& out, uint32_t sampleRate, uint16_t channels, uint64_t frameCount) {
    uint32_t blockAlign = channels * 2u;
    uint64_t dataBytes = frameCount * blockAlign;
    // The RIFF size field holds 36 + dataBytes in 32 bits, so the limit leaves room for those 36
    // header bytes.
    if (dataBytes > std::numeric_limits<uint32_t>::max() - 36u)
        throw std::runtime_error("The sound is too long for a wave file (4 GiB at most).");
    out.write("RIFF", 4);
    PutU32(out, static_cast<uint32_t>(36 + dataBytes));
    out.write("WAVEfmt ", 8);
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, channels);
    PutU32(out, sampleRate);
    PutU32(out, sampleRate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, 16);
    out.write("data", 4);
    PutU32(out, static_cast<uint32_t>(dataBytes));
}

void WriteWaveSamples(std::ostream& out, std::span<const int16_t> samples) {
    // The size must be even: used grows by two, so it meets 4096 exactly and nothing is written
    // past the end.
    char buffer[4096];
    size_t used = 0;
    for (int16_t sample : samples) {
        auto value = static_cast<uint16_t>(sample);
        buffer[used++] = static_cast<char>(value & 0xFF);
        buffer[used++] = static_cast<char>(value >> 8);
        if (used == sizeof buffer) {
            out.write(buffer, static_cast<std::streamsize>(used));
            used = 0;
        }
    }
    out.write(buffer, static_cast<std::streamsize>(used));
}

void WriteWaveFile(const std::string& path, uint32_t sampleRate, uint16_t channels, std::span<const int16_t> samples) {
    std::ofstream out(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
    if (!out) throw std::runtime_error("Cannot write " + path);
    // samples counts single values, whereas a frame has one for each channel.
    WriteWaveHeader(out, sampleRate, channels, samples.size() / channels);
    WriteWaveSamples(out, samples);
    out.close();
    if (!out) throw std::runtime_error("Cannot write " + path);
}

int16_t ToPcm16(float sample, uint64_t& clipped) {
    // The negated test also catches NaN, which is counted and becomes -32768. 1.0 lies just above
    // the range and becomes 32767; 0.5 passes and gives 16384.
    if (!(sample >= -1.0f && sample <= 32767.0f / 32768.0f)) {
        ++clipped;
        return sample > 0.0f ? int16_t{32767} : int16_t{-32768};
    }
    return static_cast<int16_t>(RoundHalfAwayFromZero(sample * 32768.0f));
}

}  // namespace motor_noise_render
