/*
 * Builds small wave files in memory and checks what the reader returns or which error it throws.
 * Accepted files must give back their format fields and the unchanged sample bytes, with the
 * extensible header reduced to the plain PCM or float tag. Other chunks are stepped over, and an
 * incomplete last frame is cut off. Rejected files must raise a FormatError whose message starts
 * with the name passed beside the stream.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "motor_noise/wave_reader.hpp"
#include "motor_noise_test_support.hpp"
#include "platform/ats_error.hpp"

using namespace motor_noise_test;

namespace {
WaveData Read(const std::string& bytes, const std::string& name = "sound.wav") {
    std::istringstream stream(bytes);
    return WaveReader::Read(stream, name);
}

std::vector<uint8_t> Bytes(size_t count, uint8_t value = 0x11) { return std::vector<uint8_t>(count, value); }

// An extensible format chunk with the PCM (1) or float (3) sub-format.
std::vector<uint8_t> ExtensibleFormat(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> body = FormatChunk(0xFFFE, channels, rate, bits);
    // The extension's size counts what follows it: 2 bytes of valid bits, 4 of channel mask and 16
    // of sub-format make 22.
    PutU16(body, 22);
    PutU16(body, bits);
    PutU32(body, channels == 1 ? 4 : 3);
    PutU16(body, subFormat);
    // These 14 bytes complete the 16-byte sub-format that the two-byte tag above begins.
    body.insert(body.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return body;
}
}  // namespace

TEST(WaveReader, AcceptedEncodingsKeepFormatAndDataBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> format;
        uint16_t tag, channels, bits;
    };
    // The last three numbers are the expected tag, channels and bits; both extensible rows expect
    // the tag of their sub-format, not 0xFFFE.
    const Case cases[] = {
        {"PCM 8-bit mono", FormatChunk(1, 1, 11025, 8), 1, 1, 8},
        {"PCM 16-bit mono", FormatChunk(1, 1, 22050, 16), 1, 1, 16},
        {"PCM 16-bit stereo", FormatChunk(1, 2, 44100, 16), 1, 2, 16},
        {"PCM 24-bit stereo", FormatChunk(1, 2, 48000, 24), 1, 2, 24},
        {"PCM 32-bit mono", FormatChunk(1, 1, 8000, 32), 1, 1, 32},
        {"float 32-bit stereo", FormatChunk(3, 2, 44100, 32), 3, 2, 32},
        {"extensible PCM 24-bit", ExtensibleFormat(1, 2, 48000, 24), 1, 2, 24},
        {"extensible float", ExtensibleFormat(3, 1, 48000, 32), 3, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t block = c.channels * c.bits / 8;
        std::vector<uint8_t> data(block * 5);
        // Neighbouring bytes differ, so a shifted, swapped or lost byte shows in the comparison.
        // The cast wraps past 255: in the eight-byte frames, byte 39 is 273 - 256 = 17.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        WaveData wave = Read(RiffBuilder().Chunk("fmt ", c.format).Chunk("data", data).Bytes());
        EXPECT_EQ(wave.Format.FormatTag, c.tag);
        EXPECT_EQ(wave.Format.Channels, c.channels);
        EXPECT_EQ(wave.Format.BitsPerSample, c.bits);
        EXPECT_EQ(wave.Format.BlockAlign, block);
        EXPECT_EQ(wave.Samples, data);
    }
}

TEST(WaveReader, SkipsOtherChunksWithTheirPaddingAndDropsAPartialFrame) {
    std::string bytes = RiffBuilder()
                            .Chunk("LIST", Bytes(5))  // odd: one pad byte follows
                            .Chunk("fmt ", FormatChunk(1, 2, 22050, 16))
                            .Chunk("fact", Bytes(4))
                            .Chunk("data", Bytes(4 * 3 + 3, 0x22))
                            .Bytes();
    WaveData wave = Read(bytes);
    EXPECT_EQ(wave.Format.SamplesPerSecond, 22050u);
    // The data chunk holds 15 bytes and a frame takes 4, so three frames stay and the last 3 bytes
    // go. Without the step over the pad byte after LIST, the next chunk header would be read one
    // byte off.
    EXPECT_EQ(wave.Samples, Bytes(12, 0x22));
}

TEST(WaveReader, RejectsWhatItCannotPlayNamingTheFile) {
    auto pcm16 = FormatChunk(1, 1, 22050, 16);
    std::vector<uint8_t> wrongAlign = pcm16;
    // Offset 12 is the low byte of the block alignment. Mono at 16 bits needs 2, so 4 contradicts
    // the other fields.
    wrongAlign[12] = 4;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The truncated case declares 1000 data bytes and supplies 4. The last case has a valid
    // format, but its single byte is less than one 2-byte frame, so nothing remains once the
    // partial frame is dropped. Some reasons are only the start of the message, which is enough
    // because they are searched for as substrings.
    const Case cases[] = {
        {"empty stream", "", "Not a RIFF WAVE file."},
        {"other RIFF type", "RIFF\x04\0\0\0AVI ", "Not a RIFF WAVE file."},
        {"no format chunk", RiffBuilder().Chunk("data", Bytes(4)).Bytes(), "The file has no format chunk."},
        {"no data chunk", RiffBuilder().Chunk("fmt ", pcm16).Bytes(), "The file has no data chunk."},
        {"truncated data", RiffBuilder().Chunk("fmt ", pcm16).Chunk("data", Bytes(4), 1000).Bytes(),
         "The data chunk is truncated."},
        {"short format", RiffBuilder().Chunk("fmt ", Bytes(14)).Chunk("data", Bytes(4)).Bytes(),
         "The format chunk is shorter than 16 bytes."},
        {"ADPCM", RiffBuilder().Chunk("fmt ", FormatChunk(2, 1, 22050, 4)).Chunk("data", Bytes(4)).Bytes(),
         "Unsupported wave encoding (format 2, 4 bits, 1 channels)"},
        {"three channels", RiffBuilder().Chunk("fmt ", FormatChunk(1, 3, 22050, 16)).Chunk("data", Bytes(6)).Bytes(),
         "Unsupported wave encoding (format 1, 16 bits, 3 channels)"},
        {"12-bit PCM", RiffBuilder().Chunk("fmt ", FormatChunk(1, 1, 22050, 12)).Chunk("data", Bytes(4)).Bytes(),
         "Unsupported wave encoding"},
        {"block alignment", RiffBuilder().Chunk("fmt ", wrongAlign).Chunk("data", Bytes(8)).Bytes(),
         "The block alignment does not match"},
        {"rate 0", RiffBuilder().Chunk("fmt ", FormatChunk(1, 1, 0, 16)).Chunk("data", Bytes(4)).Bytes(),
         "The sample rate is 0."},
        {"no sample", RiffBuilder().Chunk("fmt ", pcm16).Chunk("data", Bytes(1)).Bytes(),
         "The data chunk holds no sample."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Read(c.bytes, "C:\\sounds\\motor.wav");
            // Reached only when the read succeeds. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "no error";
        } catch (const FormatError& error) {
            std::string message = error.what();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(message.rfind("MotorAudio: C:\\sounds\\motor.wav: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}
