#pragma once
// Tables of the Windows system that the native build reads as the 32-bit
// Windows build does under Wine: the file system's upper case, and the code
// pages whose Windows mapping the system's iconv lacks in part (936, 949 and
// 20932: user-defined characters, JIS X 0212 in 20932). Kept compact in
// src/platform/windows_tables/ and expanded at build time (native builds only:
// the Windows builds ask the system).
#include <cstdint>

namespace platform::windows_tables {
// A unit of a code page table that does not decode.
inline constexpr char16_t Undecodable = 0xFFFF;

struct CodePageTable {
    uint32_t CodePage;
    // Each byte alone; for a lead byte, the lead byte at the end of the text.
    const char16_t* Single;
    // For each byte, its row in Pairs when it is a lead byte, else 255.
    const uint8_t* LeadIndex;
    // 256 units per lead byte: the lead byte with each byte after it.
    const char16_t* Pairs;
};

// The table of the code page, nullptr when none is kept.
const CodePageTable* FindCodePage(uint32_t codePage);

// The upper case of a UTF-16 unit as the file system compares names.
char16_t Upcase(char16_t unit);
}  // namespace platform::windows_tables
