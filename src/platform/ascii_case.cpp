/*
 * Lowers one char at a time without consulting a locale, so bytes outside 'A' to 'Z', UTF-8
 * sequences included, pass through unchanged.
 */
#include "platform/ascii_case.hpp"

namespace platform {
std::string AsciiLowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}
}  // namespace platform
