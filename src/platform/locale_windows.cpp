/*
 * Reads the user's letter case rules and number conventions from Windows, converting between UTF-8
 * and UTF-16 on the way. Nothing is cached, so each call asks the system again.
 */
#include <windows.h>

#include "platform/locale.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
std::string LocaleText(LCTYPE type, const char* fallback) {
    wchar_t buffer[64];
    int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, static_cast<int>(std::size(buffer)));
    // The length counts the closing null: "." gives 2, an empty setting 1 and a failure 0. The
    // last two both take the fallback, so an empty positive sign becomes "+".
    if (length <= 1) return fallback;
    return WideToUtf8(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
}
}  // namespace

std::string ToLowerUser(std::string_view text) {
    if (text.empty()) return {};
    std::wstring wide = Utf8ToWide(text);
    // Linguistic casing: the letter rules of the user's language (e.g. Turkish I).
    int length = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, wide.data(),
                               static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    // The call above only measures, since it has no output buffer. If it fails, the text is
    // returned with its case unchanged.
    if (length <= 0) return std::string(text);
    std::wstring lower(static_cast<size_t>(length), L'\0');
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, wide.data(),
                  static_cast<int>(wide.size()), lower.data(), length, nullptr, nullptr, 0);
    return WideToUtf8(lower);
}

NumberFormat UserNumberFormat() {
    NumberFormat format;
    format.DecimalSeparator = LocaleText(LOCALE_SDECIMAL, ".");
    format.GroupSeparator = LocaleText(LOCALE_STHOUSAND, "");
    format.PositiveSign = LocaleText(LOCALE_SPOSITIVESIGN, "+");
    format.NegativeSign = LocaleText(LOCALE_SNEGATIVESIGN, "-");
    format.PositiveInfinity = LocaleText(LOCALE_SPOSINFINITY, "Infinity");
    format.NegativeInfinity = LocaleText(LOCALE_SNEGINFINITY, "-Infinity");
    format.NaN = LocaleText(LOCALE_SNAN, "NaN");
    return format;
}
}  // namespace platform
