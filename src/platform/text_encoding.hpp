#pragma once
// Character-set conversion of the system: encodings looked up by name, and the
// conversions between UTF-8 and the platform's wide strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode.hpp"

namespace platform {
#ifdef _WIN32
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// The system's message for an error code (as GetLastError gives it) in UTF-8,
// without trailing line breaks and blanks; empty when the system has none.
std::string SystemErrorText(unsigned long code);
#endif

// An encoding of a header line's name. The names of one table of our own (letter
// case and surrounding blanks do not matter) mean the same on every system: ASCII,
// ISO-8859-1, windows-1252, UTF-7 and the Unicode forms are decoded here; Shift_JIS
// (code page 932), EUC-JP, ISO-2022-JP, GBK, Big5 and EUC-KR by the system under
// the name or code page that agrees between systems. Other names go to the
// system's own conversion, which may know them or not.
class CharacterSet {
public:
    // nullopt when neither the table nor the system knows the name.
    static std::optional<CharacterSet> Find(std::string_view name);

    // Decodes bytes in this encoding into UTF-8; bytes that do not decode
    // become U+FFFD, one for each byte (or unit of UTF-16 and UTF-32).
    std::string DecodeToUtf8(std::string_view bytes) const;

    // The names of the table, each with the encoding it stands for, in the
    // table's order.
    struct Alias {
        std::string_view Name;
        std::string_view Encoding;
    };
    static const std::vector<Alias>& Aliases();

    // Who decodes: this code, or the system's conversion (EUC-JP: the system's,
    // but a JIS X 0212 character, which the Windows conversion lacks, is one
    // U+FFFD; ISO-2022-JP: this code, into Shift_JIS for the system).
    enum class Decoder { Ascii, Latin1, Windows1252, Unicode, Utf7, System, EucJp, Iso2022Jp };

private:
    // The system's conversion of a name outside the table (already trimmed).
    static std::optional<CharacterSet> FindSystem(std::string_view name);
    // A table entry the system converts, under its system name or code page.
    static std::optional<CharacterSet> SystemEncoding(std::string_view systemName, uint32_t codePage);
    std::string Decode(std::string_view bytes) const;
    std::string DecodeSystem(std::string_view bytes) const;

    Decoder _decoder = Decoder::System;
    // A multi-byte encoding of the table: it has no C1 control characters.
    bool _multiByte = false;
    UnicodeForm _form = UnicodeForm::Utf8;
    std::string _systemName;  // the iconv name (POSIX)
    uint32_t _codePage = 0;   // the code page (Windows)
};
}  // namespace platform
