#include "recording/recording_format.hpp"

namespace recording {
namespace {
#define ATS_CALL_NAME(ordinal, Name, Result, Parameters, Arguments) #Name,
constexpr std::string_view CallNames[] = {"End", ATS_HOST_INTERFACE(ATS_CALL_NAME)};
#undef ATS_CALL_NAME

// The rows' ordinals are their places in the list, which the names and the call kinds rely on.
#define ATS_CHECK_ORDINAL(ordinal, Name, Result, Parameters, Arguments) \
    static_assert(CallNames[ordinal] == #Name, "the host interface's ordinals run from 1 in the order of its rows");
ATS_HOST_INTERFACE(ATS_CHECK_ORDINAL)
#undef ATS_CHECK_ORDINAL
static_assert(std::size(CallNames) == LastCallKind + 1u);
}  // namespace

std::string_view CallName(uint8_t kind) { return kind <= LastCallKind ? CallNames[kind] : std::string_view(); }

namespace {
// CRC-32 (the reflected polynomial 0xEDB88320), eight bytes a step: Tables[k][n]
// is the remainder of byte n followed by k zero bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (size_t n = 0; n < 256; ++n) tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}

constexpr CrcTables Tables = MakeCrcTables();

uint32_t LittleEndian32(const unsigned char* bytes) {
    return bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}
}  // namespace

uint32_t Crc32(const char* data, size_t size, uint32_t crc) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    crc = ~crc;
    for (; size >= 8; size -= 8, bytes += 8) {
        uint32_t low = crc ^ LittleEndian32(bytes);
        uint32_t high = LittleEndian32(bytes + 4);
        crc = Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^
              Tables[4][low >> 24] ^ Tables[3][high & 0xFF] ^ Tables[2][(high >> 8) & 0xFF] ^
              Tables[1][(high >> 16) & 0xFF] ^ Tables[0][high >> 24];
    }
    for (; size > 0; --size, ++bytes) crc = Tables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint16_t RecordBuilder::PutChanges(const int32_t* before, const int32_t* now) {
    // Most frames change nothing: one comparison of the whole array settles them.
    if (std::memcmp(before, now, AtsArrayLength * sizeof(int32_t)) == 0) {
        Put(uint16_t{0});
        return 0;
    }
    char* countAt = _at;
    _at += sizeof(uint16_t);
    uint16_t count = 0;
    // The others change a few elements: blocks of eight that did not change are skipped whole.
    constexpr size_t Block = 8;
    for (size_t start = 0; start < AtsArrayLength; start += Block) {
        if (std::memcmp(before + start, now + start, Block * sizeof(int32_t)) == 0) continue;
        for (size_t i = start; i < start + Block; ++i) {
            if (before[i] == now[i]) continue;
            Put(static_cast<uint8_t>(i));
            Put(now[i]);
            ++count;
        }
    }
    std::memcpy(countAt, &count, sizeof count);
    return count;
}
}  // namespace recording
