#pragma once
// Letter case of ASCII only, the same in every locale: for names that are
// ASCII by definition (encoding names, number words, kinds, keywords). Text
// that the user writes is lower-cased by the user's locale (locale.hpp).
#include <string>
#include <string_view>

namespace platform {
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowered(std::string_view text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
}  // namespace platform
