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
std::array<uint32_t, 256> CrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
}  // namespace

uint32_t Crc32(const char* data, size_t size, uint32_t crc) {
    static const std::array<uint32_t, 256> table = CrcTable();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (crc >> 8);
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
