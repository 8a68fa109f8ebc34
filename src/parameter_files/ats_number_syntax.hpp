#pragma once
// Reading numbers and booleans from parameter text with the user's regional
// settings (decimal and group separators, signs, infinity and not-a-number).
// Text outside the syntax raises FormatError, a number outside the range of
// its type OverflowError. context begins the message (a class name, or a
// file, key and section).
#include <cstdint>
#include <string_view>

#include "platform/ats_error.hpp"
#include "platform/locale.hpp"

namespace AtsNumberSyntax {
// White space, an optional sign, decimal digits, white space.
int32_t ParseInt32(std::string_view text, std::string_view context = "AtsNumberSyntax");
// White space, an optional sign, digits with at most one decimal separator and
// group separators in the whole part, an optional exponent, white space; or
// the settings' infinity or not-a-number text.
float ParseFp32(std::string_view text, std::string_view context = "AtsNumberSyntax");
double ParseFp64(std::string_view text, std::string_view context = "AtsNumberSyntax");
// The same with the conventions of format instead of the user's, so that a
// caller reading many numbers asks the system for them once.
int32_t ParseInt32WithFormat(std::string_view text, const platform::NumberFormat& format, std::string_view context);
float ParseFp32WithFormat(std::string_view text, const platform::NumberFormat& format, std::string_view context);
double ParseFp64WithFormat(std::string_view text, const platform::NumberFormat& format, std::string_view context);

// parse(context) with an empty context, and on its FormatError or
// OverflowError the same error with context() in front: the context's text is
// built only when a value does not convert.
template <class Parse, class Context>
auto InContext(Parse parse, Context context) {
    try {
        return parse(std::string_view());
    } catch (const FormatError& error) {
        throw FormatError(context() + error.what());
    } catch (const OverflowError& error) {
        throw OverflowError(context() + error.what());
    }
}
// true or false in any letter case, with white space around.
bool ParseBoolean(std::string_view text, std::string_view context = "AtsNumberSyntax");
}  // namespace AtsNumberSyntax
