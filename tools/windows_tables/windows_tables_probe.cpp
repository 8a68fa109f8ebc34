// windows_tables_probe: what the system of a Windows build reads, for the tables
// that the native build keeps of it (scripts/windows-tables runs this under Wine).
// Writes to standard output, one fact a line, in hexadecimal:
//
//   upcase C U            the file system's upper case U of the UTF-16 unit C (only where U != C)
//   codepage P            then, for code page P:
//   lead B                B is a lead byte
//   single B U            the byte B alone (not a lead byte) decodes to U ("-": it does not decode)
//   alone B U             the lead byte B at the end of the text
//   pair BT U             the lead byte B with the byte T after it (only where it decodes)
//
// A byte, or a lead byte with the next byte, is decoded as the Windows build
// decodes them (MultiByteToWideChar with MB_ERR_INVALID_CHARS); a result of more
// than one unit is written as "-" and refused by the native tool.
#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <string_view>

extern "C" WCHAR WINAPI RtlUpcaseUnicodeChar(WCHAR character);

namespace {
void Decoded(const char* what, unsigned code, UINT page, const char* bytes, int length) {
    wchar_t units[4];
    int count = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes, length, units, 4);
    if (count == 1)
        std::printf("%s %X %X\n", what, code, static_cast<unsigned>(units[0]));
    else if (count > 1 || std::string_view(what) != "pair")
        std::printf("%s %X -\n", what, code);
}
}  // namespace

int main() {
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        unsigned upper = RtlUpcaseUnicodeChar(static_cast<WCHAR>(unit));
        if (upper != unit) std::printf("upcase %X %X\n", unit, upper);
    }
    for (UINT page : {936u, 949u, 20932u}) {
        std::printf("codepage %u\n", page);
        for (unsigned byte = 0; byte < 256; ++byte) {
            char bytes[2] = {static_cast<char>(byte), 0};
            if (!IsDBCSLeadByteEx(page, static_cast<BYTE>(byte))) {
                Decoded("single", byte, page, bytes, 1);
                continue;
            }
            std::printf("lead %X\n", byte);
            Decoded("alone", byte, page, bytes, 1);
            for (unsigned trail = 0; trail < 256; ++trail) {
                bytes[1] = static_cast<char>(trail);
                Decoded("pair", byte << 8 | trail, page, bytes, 2);
            }
        }
    }
    return 0;
}
