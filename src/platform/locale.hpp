#pragma once
// The user's regional settings: letter case and number conventions. Read from
// the user's locale object (POSIX) or the user default locale (Windows); the
// process-wide C locale is never changed or consulted.
#include <string>
#include <string_view>

namespace platform {
// Lower-cases UTF-8 text one code point at a time, so every character keeps its
// position. Bytes that are not valid UTF-8 stay as they are.
std::string ToLowerUser(std::string_view text);

// The texts of the user's number conventions, in UTF-8.
struct NumberFormat {
    std::string DecimalSeparator;
    std::string GroupSeparator;  // empty: the settings define none
    std::string PositiveSign;
    std::string NegativeSign;
    std::string PositiveInfinity;
    std::string NegativeInfinity;
    std::string NaN;
};

NumberFormat UserNumberFormat();

// The "." convention: decimal ".", group ",", ASCII signs, "Infinity" and "NaN".
inline NumberFormat InvariantNumberFormat() { return {".", ",", "+", "-", "Infinity", "-Infinity", "NaN"}; }
}  // namespace platform
