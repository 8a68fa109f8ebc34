#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/locale.hpp"
#include "platform/unicode.hpp"

namespace platform {
namespace {
struct UserLocale {
    locale_t Handle = nullptr;
    std::array<char, 128> AsciiLower{};  // ASCII letters that stay ASCII when lower-cased, else 0
    NumberFormat Numbers;
};

locale_t OpenUserLocale() {
    // The user's settings from the environment; an unusable setting falls back
    // to the built-in UTF-8 or plain C conventions.
    locale_t handle = static_cast<locale_t>(nullptr);
    for (const char* name : {"", "C.UTF-8", "C"})
        if ((handle = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr)))) break;
    if (handle == nullptr) return handle;
    // The plain C locale knows no letters beyond ASCII; its UTF-8 form keeps
    // every C convention and lower-cases the rest of Unicode too.
    const char* codeSet = nl_langinfo_l(CODESET, handle);
    if (codeSet != nullptr && std::strcmp(codeSet, "ANSI_X3.4-1968") == 0)
        if (locale_t widened = newlocale(LC_CTYPE_MASK, "C.UTF-8", handle)) handle = widened;
    return handle;
}

std::string LocaleText(nl_item item, locale_t handle, bool isUtf8) {
    const char* text = nl_langinfo_l(item, handle);
    std::string value = text == nullptr ? std::string() : std::string(text);
    if (!isUtf8)
        for (unsigned char c : value)
            if (c >= 0x80) return {};  // a separator outside ASCII in a legacy code set: not representable
    return value;
}

UserLocale MakeUserLocale() {
    UserLocale user;
    user.Handle = OpenUserLocale();
    for (int c = 0; c < 128; ++c) {
        wint_t lower = user.Handle ? towlower_l(static_cast<wint_t>(c), user.Handle) : static_cast<wint_t>(c);
        user.AsciiLower[static_cast<size_t>(c)] = lower < 128 ? static_cast<char>(lower) : 0;
    }
    bool isUtf8 = false;
    if (user.Handle) {
        const char* codeSet = nl_langinfo_l(CODESET, user.Handle);
        isUtf8 = codeSet != nullptr && (std::strcmp(codeSet, "UTF-8") == 0 || std::strcmp(codeSet, "utf8") == 0);
    }
    user.Numbers.DecimalSeparator = user.Handle ? LocaleText(RADIXCHAR, user.Handle, isUtf8) : ".";
    if (user.Numbers.DecimalSeparator.empty()) user.Numbers.DecimalSeparator = ".";
    user.Numbers.GroupSeparator = user.Handle ? LocaleText(THOUSEP, user.Handle, isUtf8) : "";
    // POSIX locales define no signs or texts for numbers beyond the separators.
    user.Numbers.PositiveSign = "+";
    user.Numbers.NegativeSign = "-";
    user.Numbers.PositiveInfinity = "Infinity";
    user.Numbers.NegativeInfinity = "-Infinity";
    user.Numbers.NaN = "NaN";
    return user;
}

const UserLocale& User() {
    static const UserLocale user = MakeUserLocale();
    // Frees the handle when the module is unloaded, so that a host that loads it
    // again and again loses nothing.
    static const struct Release {
        ~Release() {
            if (user.Handle) freelocale(user.Handle);
        }
    } release;
    return user;
}

}  // namespace

std::string ToLowerUser(std::string_view text) {
    const UserLocale& user = User();
    std::string lower;
    lower.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && user.AsciiLower[byte] != 0) {
            lower += user.AsciiLower[byte];
            ++i;
            continue;
        }
        char32_t codePoint = byte;
        size_t length = byte < 0x80 ? 1 : DecodeUtf8At(text, i, codePoint);
        if (length == 0) {
            lower += static_cast<char>(byte);
            ++i;
            continue;
        }
        wint_t mapped = user.Handle ? towlower_l(static_cast<wint_t>(codePoint), user.Handle) : codePoint;
        AppendUtf8(lower, static_cast<char32_t>(mapped));
        i += length;
    }
    return lower;
}

NumberFormat UserNumberFormat() { return User().Numbers; }
}  // namespace platform
