/*
 * Turns parameter text into 32-bit integers, floating-point numbers and booleans under a set of
 * regional conventions, throwing FormatError or OverflowError with the original text quoted.
 * Floating-point text first meets ParsePlain, a direct read of the commonest shape. What that
 * declines is trimmed, compared with the infinity and not-a-number texts, then rewritten by
 * Canonical so that from_chars, which knows no regional settings, can read it. Whole numbers are
 * accumulated digit by digit in 64 bits instead. The helpers that consume signs and separators
 * advance the caller's view, so the order of their calls is the order of the syntax.
 */
#include "parameter_files/ats_number_syntax.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/ascii_case.hpp"
#include "platform/locale.hpp"
#include "platform/unicode.hpp"
#include "platform/ats_error.hpp"

namespace AtsNumberSyntax {
namespace {
std::string_view TrimWhiteSpace(std::string_view text) {
    text.remove_prefix(platform::LeadingWhiteSpaceLength(text));
    text.remove_suffix(platform::TrailingWhiteSpaceLength(text));
    return text;
}

// An empty prefix must not match: an empty NegativeSign would make every number negative, and an
// empty GroupSeparator would keep the loop in Canonical running without progress.
bool Consume(std::string_view& text, std::string_view prefix) {
    if (prefix.empty() || text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// An optional sign: the settings' own, or the ASCII ones. True when negative.
bool ConsumeSign(std::string_view& text, const platform::NumberFormat& format) {
    // Takes at most one sign, so "--5" leaves "-5", which then fails the callers' digit checks.
    if (Consume(text, format.NegativeSign) || Consume(text, "-")) return true;
    if (!Consume(text, format.PositiveSign)) Consume(text, "+");
    return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An empty context leaves the message starting with ": ", which is what lets InContext put its own
// text in front afterwards. Since this never returns, callers need no return statement after it.
[[noreturn]] void Fail(bool overflow, std::string_view text, std::string_view context, std::string_view what) {
    std::string message = std::string(context) + ": The value '" + platform::Abbreviated(text) + "' ";
    if (overflow) {
        message += "is outside the range of ";
        message += what;
        message += '.';
        throw OverflowError(message);
    }
    message += "is not ";
    message += what;
    message += '.';
    throw FormatError(message);
}

enum class Outcome { Ok, Format, Overflow };

// Rewrites a floating-point text of the settings' syntax into the plain form
// that from_chars reads ("-12.5e3"); Format when it is outside the syntax.
Outcome Canonical(std::string_view text, const platform::NumberFormat& format, std::string& plain, bool& negative,
                  bool& isZero, long long& decimalExponent) {
    // With "." for groups and "," for decimals, "-1.234,50" becomes "-1234.50" with
    // decimalExponent 4.
    negative = ConsumeSign(text, format);
    plain.clear();
    if (negative) plain += '-';
    isZero = true;
    bool anyDigit = false;
    long long wholeDigits = 0, leadingFractionZeros = 0;
    bool countingFractionZeros = true;
    // Whole part, with group separators after the first digit. Some settings
    // group with a no-break space, which users type as a plain space.
    bool groupIsNoBreakSpace = format.GroupSeparator == "\xC2\xA0" || format.GroupSeparator == "\xE2\x80\xAF";
    for (;;) {
        // Group sizes are not checked: with "," as the group separator, "1,2,,3" reads as 123. The
        // decimal separator is tested before the group separator, so it ends the whole part even
        // if both are the same text.
        if (!text.empty() && IsDigit(text.front())) {
            // Leading zeros are neither copied nor counted, so "007" gives "7" and wholeDigits 1.
            // Until the first other digit, isZero stays true.
            if (text.front() != '0' || !isZero) {
                if (isZero) isZero = false;
                ++wholeDigits;
                plain += text.front();
            }
            anyDigit = true;
            text.remove_prefix(1);
        } else if (anyDigit && text.substr(0, format.DecimalSeparator.size()) != format.DecimalSeparator &&
                   (Consume(text, format.GroupSeparator) || (groupIsNoBreakSpace && Consume(text, " ")))) {
        } else {
            break;
        }
    }
    // Puts back one zero when the whole part was missing or held only zeros.
    if (isZero) plain += '0';
    if (Consume(text, format.DecimalSeparator)) {
        plain += '.';
        while (!text.empty() && IsDigit(text.front())) {
            if (text.front() != '0') {
                isZero = false;
                countingFractionZeros = false;
            } else if (countingFractionZeros && wholeDigits == 0) {
                ++leadingFractionZeros;
            }
            plain += text.front();
            anyDigit = true;
            text.remove_prefix(1);
        }
    }
    // Digits on one side of the separator are enough: "5." and ".5" pass, a lone "." or sign does
    // not.
    if (!anyDigit) return Outcome::Format;
    long long exponent = 0;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        bool exponentNegative = ConsumeSign(text, format);
        if (text.empty() || !IsDigit(text.front())) return Outcome::Format;
        while (!text.empty() && IsDigit(text.front())) {
            // Far beyond any range already; keep counting without overflowing.
            if (exponent < 100000000) exponent = exponent * 10 + (text.front() - '0');
            text.remove_prefix(1);
        }
        if (exponentNegative) exponent = -exponent;
        plain += 'e';
        plain += std::to_string(exponent);
    }
    if (!text.empty()) return Outcome::Format;
    // Position of the first significant digit: above 0 means at least 1.
    decimalExponent = exponent + (wholeDigits > 0 ? wholeDigits : -leadingFractionZeros);
    // With "." for decimals, "250" gives 3, "0.00012" gives -3 and "0.001e5" gives 5 - 2 = 3.
    return Outcome::Ok;
}

// The common plain form, read directly: an optional "-", digits and at most
// one "." followed by digits where "." is the settings' decimal separator.
// Every such text means the same in the full syntax, which reads anything else
// (and a plain text whose value lies outside the type's range).
template <class Float>
bool ParsePlain(std::string_view text, const platform::NumberFormat& format, Float& value) {
    size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point && digits > 0 && format.DecimalSeparator == ".")
            point = true;
        else
            return false;
    }
    // Text such as "5." is left to the full syntax, which accepts it. The digit test comes first
    // because back() must not be called on empty text.
    if (digits == 0 || text.back() == '.') return false;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && !std::isinf(value);
}

template <class Float>
Float ParseFloat(std::string_view original, const platform::NumberFormat& format, std::string_view context,
                 std::string_view what) {
    // Left unset on purpose: it is read only after ParsePlain reports success, when from_chars has
    // written it.
    Float plainValue;
    if (ParsePlain(original, format, plainValue)) return plainValue;
    std::string_view text = TrimWhiteSpace(original);
    if (text.empty()) Fail(false, original, context, "a number");
    // The settings' texts for infinity and not-a-number, and the invariant
    // ones, so that a file written elsewhere reads the same; a sign may precede.
    std::string_view afterSign = text;
    // Works on a copy, because text must keep its sign both for the comparison with
    // NegativeInfinity and for Canonical, which consumes the sign itself.
    bool negativeSign = ConsumeSign(afterSign, format);
    auto isInfinity = [&](std::string_view t) {
        return platform::EqualsIgnoringAsciiCase(t, format.PositiveInfinity) ||
               platform::EqualsIgnoringAsciiCase(t, "Infinity");
    };
    if (isInfinity(text)) return std::numeric_limits<Float>::infinity();
    if (platform::EqualsIgnoringAsciiCase(text, format.NegativeInfinity))
        return -std::numeric_limits<Float>::infinity();
    if (isInfinity(afterSign))
        return negativeSign ? -std::numeric_limits<Float>::infinity() : std::numeric_limits<Float>::infinity();
    // A sign before not-a-number is accepted and has no effect.
    if (platform::EqualsIgnoringAsciiCase(afterSign, format.NaN) || platform::EqualsIgnoringAsciiCase(afterSign, "NaN"))
        return std::numeric_limits<Float>::quiet_NaN();
    std::string plain;
    bool negative = false, isZero = true;
    long long decimalExponent = 0;
    if (Canonical(text, format, plain, negative, isZero, decimalExponent) != Outcome::Ok)
        Fail(false, original, context, "a number");
    Float value{};
    auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::general);
    // from_chars gives the same error for too large and too small, so decimalExponent decides. As
    // a float, "1e-60" has -59 and becomes zero, "-1e-60" negative zero, and "1e60" has 61 and
    // overflows. The isZero test covers a zero with a huge exponent, such as "0e999".
    if (result.ec == std::errc::result_out_of_range) {
        if (isZero || decimalExponent <= 0) return negative ? -Float(0) : Float(0);  // too small: zero
        Fail(true, original, context, what);
    }
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        Fail(false, original, context, "a number");
    // Digits never yield infinity; only the infinity texts do.
    if (std::isinf(value)) Fail(true, original, context, what);
    return value;
}
}  // namespace

int32_t ParseInt32(std::string_view text, std::string_view context) {
    return ParseInt32WithFormat(text, platform::UserNumberFormat(), context);
}

// Takes no group separator, decimal separator or exponent, so "1,000" and "5.0" are format errors.
int32_t ParseInt32WithFormat(std::string_view original, const platform::NumberFormat& format,
                             std::string_view context) {
    std::string_view text = TrimWhiteSpace(original);
    bool negative = ConsumeSign(text, format);
    // Also catches a sign with nothing after it.
    if (text.empty()) Fail(false, original, context, "a whole number");
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (char c : text) {
        // Checked even once the number is too large, so "99999999999x" is a FormatError, not an
        // OverflowError.
        if (!IsDigit(c)) Fail(false, original, context, "a whole number");
        if (!tooLarge) {
            magnitude = magnitude * 10 + (c - '0');
            // Stopping just past 2^32 keeps the next multiplication far inside 64 bits, however
            // many digits follow.
            if (magnitude > int64_t{1} << 32) tooLarge = true;
        }
    }
    // The sign is applied in 64 bits before the range check, so "-2147483648" is accepted while
    // "2147483648" overflows.
    int64_t value = negative ? -magnitude : magnitude;
    if (tooLarge || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        Fail(true, original, context, "a 32-bit whole number");
    return static_cast<int32_t>(value);
}

// Parsed directly as float, not narrowed from double, so the value is rounded once and the range
// check is that of float.
float ParseFp32(std::string_view text, std::string_view context) {
    return ParseFloat<float>(text, platform::UserNumberFormat(), context, "a single-precision number");
}

double ParseFp64(std::string_view text, std::string_view context) {
    return ParseFloat<double>(text, platform::UserNumberFormat(), context, "a double-precision number");
}

float ParseFp32WithFormat(std::string_view text, const platform::NumberFormat& format, std::string_view context) {
    return ParseFloat<float>(text, format, context, "a single-precision number");
}

double ParseFp64WithFormat(std::string_view text, const platform::NumberFormat& format, std::string_view context) {
    return ParseFloat<double>(text, format, context, "a double-precision number");
}

// Regional settings play no part here, and "1", "yes" or empty text raise FormatError.
bool ParseBoolean(std::string_view original, std::string_view context) {
    std::string_view text = TrimWhiteSpace(original);
    if (platform::EqualsIgnoringAsciiCase(text, "true")) return true;
    if (platform::EqualsIgnoringAsciiCase(text, "false")) return false;
    Fail(false, original, context, "true or false");
}
}  // namespace AtsNumberSyntax
