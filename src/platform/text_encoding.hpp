#pragma once
// Conversions between UTF-8 and the platform's wide strings.
#include <string>
#include <string_view>

namespace platform {
#ifdef _WIN32
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
#endif
}  // namespace platform
