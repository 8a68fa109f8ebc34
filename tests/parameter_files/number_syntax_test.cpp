/*
 * Checks how text turns into whole numbers, floating-point numbers and booleans, and how regional
 * settings change the reading. The tests are mostly tables: a row holds a text, the expected
 * outcome and the expected value, and a loop picks the matching assertion. Texts written with
 * neutral separators pass through a helper that swaps in the user's own, so the same rows hold in
 * different locales. The last two tests depend on environment variables: without them they make a
 * basic check, with them they test a named locale, or skip when it is not installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "platform/locale.hpp"
#include "platform/ats_error.hpp"
#include "support/test_support.hpp"

using test_support::Utf8;

namespace {
// Outcome of a table row: Value compares the result, Format expects a FormatError and Overflow an
// OverflowError. In rows that expect an error the value column is only a filler and is not
// compared.
enum class Expect { Value, Format, Overflow };

// Rewrites a number written with "." and "," into the user's separators, so
// the tables hold for any regional settings.
std::string InUserSettings(std::string_view text) {
    // The separators are strings, not single characters, so the text is rebuilt by appending
    // instead of being replaced in place. With a decimal "," and a group ".", "1,234.5" becomes
    // "1.234,5"; a second replacement pass over the same text would mix the two up. The "?" stands
    // in where the user has no group separator; the table rows with a "," are flagged and skipped
    // in that case.
    platform::NumberFormat format = platform::UserNumberFormat();
    std::string result;
    for (char c : text) {
        if (c == '.')
            result += format.DecimalSeparator;
        else if (c == ',')
            result += format.GroupSeparator.empty() ? std::string("?") : format.GroupSeparator;
        else
            result += c;
    }
    return result;
}

bool HasGroupSeparator() { return !platform::UserNumberFormat().GroupSeparator.empty(); }
}  // namespace

TEST(AtsNumberSyntax, WholeNumbers) {
    struct Case {
        std::string text;
        Expect expect;
        int32_t value;
    };
    // Blanks around the number, a sign and leading zeros are accepted, and the ideographic space
    // U+3000 counts as a blank. Separators and exponents are refused even when the value would be
    // whole, as in "1.0" or "1e3". The 23-digit row does not fit 64 bits either, so overflow has
    // to be noticed without relying on a wider integer. Digits that run out of range give
    // Overflow, while text of the wrong form gives Format.
    const std::vector<Case> cases = {
        {"0", Expect::Value, 0},
        {" 42 ", Expect::Value, 42},
        {"\t-17\t", Expect::Value, -17},
        {"+8", Expect::Value, 8},
        {"007", Expect::Value, 7},
        {Utf8(u8"\u30005\u3000"), Expect::Value, 5},
        {"2147483647", Expect::Value, 2147483647},
        {"-2147483648", Expect::Value, std::numeric_limits<int32_t>::min()},
        {"2147483648", Expect::Overflow, 0},
        {"-2147483649", Expect::Overflow, 0},
        {"99999999999999999999999", Expect::Overflow, 0},
        {"", Expect::Format, 0},
        {"  ", Expect::Format, 0},
        {"-", Expect::Format, 0},
        {"1.0", Expect::Format, 0},
        {"1,000", Expect::Format, 0},
        {"1 2", Expect::Format, 0},
        {"0x10", Expect::Format, 0},
        {"--1", Expect::Format, 0},
        {"1e3", Expect::Format, 0},
        {Utf8(u8"１"), Expect::Format, 0},  // full-width digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        switch (c.expect) {
            case Expect::Value: EXPECT_EQ(AtsNumberSyntax::ParseInt32(c.text), c.value); break;
            case Expect::Format: EXPECT_THROW(AtsNumberSyntax::ParseInt32(c.text), FormatError); break;
            case Expect::Overflow: EXPECT_THROW(AtsNumberSyntax::ParseInt32(c.text), OverflowError); break;
        }
    }
    // Pins the full message, including the "AtsNumberSyntax" prefix used when the caller passes no
    // context of its own.
    try {
        AtsNumberSyntax::ParseInt32("x");
        // Reached only when nothing was thrown; without it a parser that accepts "x" would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "AtsNumberSyntax: The value 'x' is not a whole number.");
    }
}

TEST(AtsNumberSyntax, FloatingPointNumbers) {
    struct Case {
        std::string text;  // "." and "," stand for the user's separators
        Expect expect;
        double value;
        // Rows that leave this out run everywhere; a row with a "," in its text must set it to
        // true.
        bool needsGroupSeparator = false;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Group separators are dropped without checking groups of three, so "1,2,3" reads as 123, but
    // they may not come before the first digit or after the decimal separator. Too small a value
    // becomes 0, as with "1e-400", while too large a one is an error. A zero mantissa stays 0
    // however large its exponent, which a check of the exponent alone would get wrong.
    const std::vector<Case> cases = {
        {"1.5", Expect::Value, 1.5},
        {" -0.25 ", Expect::Value, -0.25},
        {"+3", Expect::Value, 3},
        {".5", Expect::Value, 0.5},
        {"5.", Expect::Value, 5},
        {"1e3", Expect::Value, 1000},
        {"2.5E-2", Expect::Value, 0.025},
        {"1e+2", Expect::Value, 100},
        {"1,234.5", Expect::Value, 1234.5, true},
        {"1,2,3", Expect::Value, 123, true},
        {"Infinity", Expect::Value, inf},
        {"-Infinity", Expect::Value, -inf},
        {" +infinity ", Expect::Value, inf},
        {platform::UserNumberFormat().PositiveInfinity, Expect::Value, inf},
        {platform::UserNumberFormat().NegativeInfinity, Expect::Value, -inf},
        {"1e-400", Expect::Value, 0},
        {"0.000e999999999999", Expect::Value, 0},
        {"1e400", Expect::Overflow, 0},
        {"-1e309", Expect::Overflow, 0},
        {"", Expect::Format, 0},
        {".", Expect::Format, 0},
        {"e5", Expect::Format, 0},
        {"1e", Expect::Format, 0},
        {"1.2.3", Expect::Format, 0},
        {",5", Expect::Format, 0, true},
        {"1.5,0", Expect::Format, 0, true},
        {"0x1p3", Expect::Format, 0},
        {"1e5.5", Expect::Format, 0},
        {"nan1", Expect::Format, 0},
        // The plain form ("-", digits, one "." and digits) at the edges of its range.
        {"007.50", Expect::Value, 7.5},
        {"-12", Expect::Value, -12},
        {"0." + std::string(400, '0') + "1", Expect::Value, 0},
        {std::string(400, '9'), Expect::Overflow, 0},
        {"-" + std::string(309, '9') + ".5", Expect::Overflow, 0},
        {"1-2", Expect::Format, 0},
        {"--1", Expect::Format, 0},
        {"-", Expect::Format, 0},
        {"-.", Expect::Format, 0},
    };
    for (const auto& c : cases) {
        // Without a group separator the "," would become "?", and rows such as "1,234.5" could not
        // give their value.
        if (c.needsGroupSeparator && !HasGroupSeparator()) continue;
        std::string text = InUserSettings(c.text);
        SCOPED_TRACE(text);
        switch (c.expect) {
            // The comparison is exact, so the parser must return the same double as the compiler
            // does for the literal, for example 0.025 for "2.5E-2".
            case Expect::Value: EXPECT_EQ(AtsNumberSyntax::ParseFp64(text), c.value); break;
            case Expect::Format: EXPECT_THROW(AtsNumberSyntax::ParseFp64(text), FormatError); break;
            case Expect::Overflow: EXPECT_THROW(AtsNumberSyntax::ParseFp64(text), OverflowError); break;
        }
    }
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(AtsNumberSyntax::ParseFp64("-0")));
    // NaN is unequal to itself, which is why these values cannot stand in the table above. The
    // user's own NaN text is accepted, and so is "nan" in other letter case, with blanks or a
    // sign.
    EXPECT_TRUE(std::isnan(AtsNumberSyntax::ParseFp64(platform::UserNumberFormat().NaN)));
    EXPECT_TRUE(std::isnan(AtsNumberSyntax::ParseFp32(" nan ")));
    EXPECT_TRUE(std::isnan(AtsNumberSyntax::ParseFp32("-NaN")));
}

// Messages quote at most 64 characters of a value (whole characters, not bytes).
TEST(AtsNumberSyntax, LongValuesAreCutInMessages) {
    struct Case {
        std::string value;
        std::string quoted;
    };
    const std::string ellipsis = test_support::Utf8(u8"…");
    // 64 characters are quoted whole, and the 65th brings the cut and the ellipsis. The third row
    // has over a million digits and turns invalid only at its last character, yet its message
    // stays short.
    const std::vector<Case> cases = {
        {std::string(64, 'x'), std::string(64, 'x')},
        {std::string(65, 'x'), std::string(64, 'x') + ellipsis},
        {std::string(1 << 20, '7') + "x", std::string(64, '7') + ellipsis},
        {[] {
             // Each of these characters takes three bytes in UTF-8: the value has 210 bytes and
             // the quoted part 192. A cut after 64 bytes would split the 22nd character.
             std::string kana;
             for (int i = 0; i < 70; ++i) kana += test_support::Utf8(u8"あ");
             return kana;
         }(),
         [&] {
             std::string kana;
             for (int i = 0; i < 64; ++i) kana += test_support::Utf8(u8"あ");
             return kana + ellipsis;
         }()},
    };
    for (const auto& c : cases) {
        // Traces the length instead of the text, since one value is over a megabyte long.
        SCOPED_TRACE(c.value.size());
        // The context passed as second argument takes the place of the default "AtsNumberSyntax"
        // prefix.
        EXPECT_EQ(test_support::MessageOf<FormatError>([&] { AtsNumberSyntax::ParseInt32(c.value, "ctx"); }),
                  "ctx: The value '" + c.quoted + "' is not a whole number.");
    }
}

TEST(AtsNumberSyntax, SinglePrecisionRangeAndRounding) {
    EXPECT_EQ(AtsNumberSyntax::ParseFp32(InUserSettings("0.1")), 0.1f);
    EXPECT_EQ(AtsNumberSyntax::ParseFp32("16777217"), 16777216.0f);  // ties to even in single precision
    // The largest finite float must still be accepted, although its short decimal form is not
    // exactly that value.
    EXPECT_EQ(AtsNumberSyntax::ParseFp32(InUserSettings("3.4028235e38")), std::numeric_limits<float>::max());
    // 1e39 fits a double easily, so the range has to be checked for single precision as well. The
    // next line asks the same of 39 plain digits without an exponent.
    EXPECT_THROW(AtsNumberSyntax::ParseFp32("1e39"), OverflowError);
    EXPECT_THROW(AtsNumberSyntax::ParseFp32(std::string(39, '9')), OverflowError);
    // The value is 1e-51, far below the smallest float above zero (about 1.4e-45), so it rounds to
    // 0 and is no error.
    EXPECT_EQ(AtsNumberSyntax::ParseFp32(InUserSettings("0." + std::string(50, '0') + "1")), 0.0f);
    EXPECT_THROW(AtsNumberSyntax::ParseFp32("-3.5e38"), OverflowError);
    EXPECT_EQ(AtsNumberSyntax::ParseFp32("1e-50"), 0.0f);
    EXPECT_EQ(AtsNumberSyntax::ParseFp32("-Infinity"), -std::numeric_limits<float>::infinity());
}

TEST(AtsNumberSyntax, Booleans) {
    struct Case {
        std::string text;
        Expect expect;
        bool value;
    };
    const std::vector<Case> cases = {
        {"True", Expect::Value, true},   {"FALSE", Expect::Value, false},       {"  true\t", Expect::Value, true},
        {"fAlSe", Expect::Value, false}, {"1", Expect::Format, false},          {"yes", Expect::Format, false},
        {"", Expect::Format, false},     {"true false", Expect::Format, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Booleans have no overflow, so any other expectation means FormatError. "1" and "yes" are
        // refused; only the two words count, in any letter case and with blanks around them.
        if (c.expect == Expect::Value)
            EXPECT_EQ(AtsNumberSyntax::ParseBoolean(c.text), c.value);
        else
            EXPECT_THROW(AtsNumberSyntax::ParseBoolean(c.text), FormatError);
    }
}

// Run by CTest a second time with LC_ALL=de_DE.UTF-8 and SFATS_EXPECTED_DECIMAL=",".
TEST(RegionalSettings, NumbersFollowTheUserSettings) {
    std::string expected = test_support::EnvironmentValue("SFATS_EXPECTED_DECIMAL");
    platform::NumberFormat format = platform::UserNumberFormat();
    // In the ordinary run no locale is prescribed, so only a decimal separator that is not empty
    // can be asked for. InUserSettings needs one too: with an empty separator "1.5" would turn
    // into "15".
    if (expected.empty()) {
        EXPECT_FALSE(format.DecimalSeparator.empty());
        return;
    }
    // A locale that is not installed leaves other separators in force, and the fixed texts below
    // would then fail for no fault of the parser.
    if (format.DecimalSeparator != expected)
        GTEST_SKIP() << "the locale " << test_support::EnvironmentValue("LC_ALL")
                     << " is not available here (decimal separator '" << format.DecimalSeparator << "')";
    // The texts are written out in the locale's own form here, not passed through InUserSettings,
    // so they also check that the settings are really picked up.
    EXPECT_EQ(AtsNumberSyntax::ParseFp64("1,5"), 1.5);
    EXPECT_EQ(AtsNumberSyntax::ParseFp32(" -0,25 "), -0.25f);
    EXPECT_EQ(AtsNumberSyntax::ParseFp64("1.234,5"), 1234.5);
    EXPECT_EQ(AtsNumberSyntax::ParseFp64("2,5e3"), 2500.0);
    // The comma is the decimal separator now, so two of them are an error, whereas as group
    // separators they would give 123.
    EXPECT_THROW(AtsNumberSyntax::ParseFp64("1,2,3"), FormatError);
    EXPECT_EQ(AtsNumberSyntax::ParseInt32("-12"), -12);
    // Whole numbers take no group separator in this locale either, although ParseFp64 accepts one.
    EXPECT_THROW(AtsNumberSyntax::ParseInt32("1.000"), FormatError);
    // "." groups digits here: a value written with a decimal point reads as a whole number.
    EXPECT_EQ(AtsNumberSyntax::ParseFp64("2.5"), 25.0);
}

// Run by CTest a second time with LC_ALL=tr_TR.UTF-8 and SFATS_TURKISH_CASE=1.
TEST(RegionalSettings, LetterCaseFollowsTheUserSettings) {
    // Without the variable only case pairs that do not depend on the locale are checked, beyond
    // ASCII as well.
    if (test_support::EnvironmentValue("SFATS_TURKISH_CASE").empty()) {
        EXPECT_EQ(platform::ToLowerUser(Utf8(u8"ÄÖÜ KEY Ω")), Utf8(u8"äöü key ω"));
        return;
    }
    // Lower-casing "I" shows whether the Turkish rules are in force; elsewhere it gives a dotted
    // i.
    if (platform::ToLowerUser("I") != Utf8(u8"ı"))
        GTEST_SKIP() << "the locale " << test_support::EnvironmentValue("LC_ALL") << " is not available here";
    // Turkish: I lower-cases to dotless ı, İ to i; each character keeps its place.
    EXPECT_EQ(platform::ToLowerUser(Utf8(u8"INFO İz")), Utf8(u8"ınfo iz"));
    // Section names are lower-cased with the user's rules both when read and when looked up.
    // "[INFO]" is therefore stored as "ınfo", while a lookup of "info" keeps its dotted i and
    // finds nothing.
    AtsIni ini = AtsParser::ParseIni("[INFO]\nKEY=1\n", "p.txt");
    EXPECT_EQ(ini["Info"]["key"], "1");  // "Info" lower-cases to "ınfo" as well
    EXPECT_THROW(ini["info"], KeyNotFoundError);
}
