#pragma once
// Character-set conversion of the system: encodings looked up by name, and the
// conversions between UTF-8 and the platform's wide strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
#ifdef _WIN32
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// The system's message for an error code (as GetLastError gives it) in UTF-8,
// without trailing line breaks and blanks; empty when the system has none.
std::string SystemErrorText(unsigned long code);
#endif

// An encoding that the system's character-set conversion knows.
class CharacterSet {
public:
    // Looks name up (letter case and surrounding blanks do not matter);
    // nullopt when the system knows no encoding of that name.
    static std::optional<CharacterSet> Find(std::string_view name);

    // Decodes bytes in this encoding into UTF-8; bytes that do not decode
    // become U+FFFD.
    std::string DecodeToUtf8(std::string_view bytes) const;

private:
#ifdef _WIN32
    std::string _systemName;
    uint32_t _codePage = 0;
#else
    std::string _systemName;  // the iconv name
#endif
};
}  // namespace platform
