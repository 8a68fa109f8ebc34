#pragma once
// Reads a RIFF WAVE file: the format chunk and the bytes of the data chunk.
// Accepted: PCM of 8, 16, 24 or 32 bits and 32-bit float, mono or stereo
// (also when written as WAVE_FORMAT_EXTENSIBLE with such a sub-format).
#include <cstdint>
#include <istream>
#include <string_view>
#include <vector>

#include "platform/audio_device.hpp"

struct WaveData {
    platform::AudioWaveFormat Format;
    // The data chunk's bytes; a partial sample frame at its end is dropped.
    std::vector<uint8_t> Samples;
};

struct WaveReader {
    // Raises FormatError, naming sourceName, for anything that is not such a
    // file, or that holds no sample.
    static WaveData Read(std::istream& stream, std::string_view sourceName);
};
