/*
 * Walks the chunks of a RIFF WAVE stream until it holds one format chunk and one data chunk, in
 * whichever order they come. Read drives the loop, ParseFormat rejects encodings outside the
 * supported set, and Fail turns each refusal into a FormatError naming the source. The stream is
 * consumed forward without seeking, and chunks after the second of the two stay unread.
 */
#include "motor_noise/wave_reader.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "platform/ats_error.hpp"

namespace {
constexpr uint16_t WaveFormatExtensible = 0xFFFE;
// Bytes 2 to 15 of the sub-format GUIDs of PCM and float (KSDATAFORMAT_SUBTYPE_*).
constexpr std::array<uint8_t, 14> SubFormatTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t U16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
uint32_t U32(const uint8_t* bytes) {
    // Each byte is widened first, because a promoted int shifted left by 24 could reach the sign
    // bit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

[[noreturn]] void Fail(std::string_view sourceName, std::string_view reason) {
    throw FormatError("MotorAudio: " + std::string(sourceName) + ": " + std::string(reason));
}

bool ReadExactly(std::istream& stream, uint8_t* target, size_t count) {
    stream.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(count));
    return static_cast<size_t>(stream.gcount()) == count;
}

// Reads count bytes in pieces, so that a size field larger than the file
// does not allocate it.
bool ReadInto(std::istream& stream, std::vector<uint8_t>& target, uint32_t count) {
    // A size field claiming almost 4 GB in a 100-byte file costs one piece of 1 MiB before the
    // read fails.
    constexpr size_t Piece = 1 << 20;
    size_t done = 0;
    while (done < count) {
        size_t now = std::min<size_t>(Piece, count - done);
        target.resize(done + now);
        if (!ReadExactly(stream, target.data() + done, now)) return false;
        done += now;
    }
    return true;
}

bool Skip(std::istream& stream, uint32_t count) {
    stream.ignore(static_cast<std::streamsize>(count));
    // Fewer ignored bytes than count means that the stream ended inside the chunk.
    return static_cast<uint32_t>(stream.gcount()) == count;
}

platform::AudioWaveFormat ParseFormat(const std::vector<uint8_t>& chunk, std::string_view sourceName) {
    if (chunk.size() < 16) Fail(sourceName, "The format chunk is shorter than 16 bytes.");
    platform::AudioWaveFormat format;
    format.FormatTag = U16(&chunk[0]);
    format.Channels = U16(&chunk[2]);
    format.SamplesPerSecond = U32(&chunk[4]);
    format.AverageBytesPerSecond = U32(&chunk[8]);
    format.BlockAlign = U16(&chunk[12]);
    format.BitsPerSample = U16(&chunk[14]);
    // The size test must precede the later ones, which read up to byte 39. Bytes 24 and 25 hold
    // the actual encoding and 26 to 39 the fixed tail. If a test fails, the tag stays extensible
    // and is refused below.
    if (format.FormatTag == WaveFormatExtensible && chunk.size() >= 40 && U16(&chunk[16]) >= 22 &&
        U16(&chunk[18]) == format.BitsPerSample &&
        std::memcmp(&chunk[26], SubFormatTail.data(), SubFormatTail.size()) == 0) {
        uint16_t subFormat = U16(&chunk[24]);
        if (subFormat == platform::WaveFormatPcm || subFormat == platform::WaveFormatIeeeFloat)
            format.FormatTag = subFormat;
    }

    bool pcm =
        format.FormatTag == platform::WaveFormatPcm && (format.BitsPerSample == 8 || format.BitsPerSample == 16 ||
                                                        format.BitsPerSample == 24 || format.BitsPerSample == 32);
    bool ieeeFloat = format.FormatTag == platform::WaveFormatIeeeFloat && format.BitsPerSample == 32;
    if ((!pcm && !ieeeFloat) || format.Channels < 1 || format.Channels > 2)
        Fail(sourceName, "Unsupported wave encoding (format " + std::to_string(format.FormatTag) + ", " +
                             std::to_string(format.BitsPerSample) + " bits, " + std::to_string(format.Channels) +
                             " channels); supported are PCM of 8, 16, 24 or 32 bits and 32-bit float, mono or "
                             "stereo.");
    if (format.SamplesPerSecond == 0) Fail(sourceName, "The sample rate is 0.");
    // 16-bit stereo needs 2 * 16 / 8 = 4. The match also guarantees a BlockAlign of at least 1, by
    // which Read later divides.
    if (format.BlockAlign != format.Channels * format.BitsPerSample / 8)
        Fail(sourceName, "The block alignment does not match the channels and bits per sample.");
    return format;
}
}  // namespace

WaveData WaveReader::Read(std::istream& stream, std::string_view sourceName) {
    std::array<uint8_t, 12> riff{};
    if (!ReadExactly(stream, riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        Fail(sourceName, "Not a RIFF WAVE file.");

    std::optional<platform::AudioWaveFormat> format;
    std::optional<std::vector<uint8_t>> samples;
    // A repeated format or data chunk met while the other is still missing falls through to Skip,
    // so the first of each counts.
    while (!format || !samples) {
        std::array<uint8_t, 8> header{};
        // The stream ending here is not yet an error; the checks after the loop report which chunk
        // is missing.
        if (!ReadExactly(stream, header.data(), header.size())) break;
        uint32_t size = U32(header.data() + 4);
        // Chunks are padded to an even length, but the size field leaves the pad byte out: a size
        // of 5 occupies 6 bytes.
        bool pad = (size & 1) != 0;
        if (std::memcmp(header.data(), "fmt ", 4) == 0 && !format) {
            std::vector<uint8_t> chunk;
            if (!ReadInto(stream, chunk, size)) Fail(sourceName, "The format chunk is truncated.");
            format = ParseFormat(chunk, sourceName);
        } else if (std::memcmp(header.data(), "data", 4) == 0 && !samples) {
            samples.emplace();
            if (!ReadInto(stream, *samples, size)) Fail(sourceName, "The data chunk is truncated.");
        } else if (!Skip(stream, size)) {
            break;
        }
        // The result is ignored, so a file that ends without its last pad byte is still accepted.
        if (pad) Skip(stream, 1);
    }
    if (!format) Fail(sourceName, "The file has no format chunk.");
    if (!samples) Fail(sourceName, "The file has no data chunk.");
    // Trimming waits until after the loop because the data chunk may precede the format. With a
    // BlockAlign of 4, 10 bytes become 8, while 3 bytes become 0 and are refused next.
    samples->resize(samples->size() - samples->size() % format->BlockAlign);
    if (samples->empty()) Fail(sourceName, "The data chunk holds no sample.");
    return WaveData{*format, std::move(*samples)};
}
