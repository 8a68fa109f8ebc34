// The chunks' checksum is CRC-32 as every tool computes it (so a recording can be
// checked outside this system), also when a chunk's bytes wrap around the
// writer's buffer and are summed in two parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "recording/recording_format.hpp"

namespace {
// One bit at a time, straight from the polynomial.
uint32_t BitwiseCrc32(const std::string& bytes) {
    uint32_t crc = ~0u;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

TEST(RecordingChecksum, IsCrc32OfTheBytes) {
    struct Case {
        std::string bytes;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recording::Crc32(c.bytes.data(), c.bytes.size()), c.crc) << '"' << c.bytes << '"';
}

TEST(RecordingChecksum, InTwoPartsIsTheChecksumOfTheWhole) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * 151 + 7) & 0xFF);
    for (size_t size : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 64u, 299u, 300u}) {
        std::string whole = bytes.substr(0, size);
        uint32_t expected = BitwiseCrc32(whole);
        // From every offset (alignments) and split at every point.
        EXPECT_EQ(recording::Crc32(bytes.data() + 300 - size, size), BitwiseCrc32(bytes.substr(300 - size)))
            << "size " << size;
        for (size_t split = 0; split <= size; ++split)
            ASSERT_EQ(recording::Crc32(whole.data() + split, size - split, recording::Crc32(whole.data(), split)),
                      expected)
                << "size " << size << ", split at " << split;
    }
}
}  // namespace
