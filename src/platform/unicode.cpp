/*
 * Turns bytes in UTF-8, UTF-16 or UTF-32 into valid UTF-8, and measures and shortens UTF-8 text.
 * DecodeUnicode picks a decoder by form; each decoder walks the bytes once and puts U+FFFD where
 * the input does not decode. DecodeUtf8At is the strict check that the UTF-8 repair, the
 * shortening and the white-space scans share. A byte-order mark is reported but not skipped by the
 * decoders, so it comes out as U+FEFF unless the caller cuts it off first.
 */
#include "platform/unicode.hpp"

#include <cstdint>

namespace platform {
namespace {
constexpr char32_t Replacement = 0xFFFD;

// Plain char may be signed: without the cast a byte such as 0xE3 could be negative and miss every
// range test. The index is not checked, so callers keep it below the size.
unsigned char Byte(std::string_view bytes, size_t index) { return static_cast<unsigned char>(bytes[index]); }

// Length of the longest start of a UTF-8 sequence at index that could still be
// completed (at least 1): the bytes one U+FFFD stands for.
size_t InvalidSequenceLength(std::string_view text, size_t index) {
    unsigned char lead = Byte(text, index);
    size_t length;
    // Range of the second byte, narrowed for four leads: E0 9F would be an overlong form, ED A0 a
    // surrogate, F0 8F overlong again, and F4 90 would lie above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 1;
    size_t taken = 1;
    // The byte that breaks the sequence is not taken, so it is decoded afresh. E2 82 41 gives 2,
    // hence one U+FFFD and then "A"; E0 80 gives 1, and the 80 gets a U+FFFD of its own.
    for (; taken < length && index + taken < text.size(); ++taken) {
        unsigned char next = Byte(text, index + taken);
        if (taken == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) break;
    }
    return taken;
}

std::string DecodeUtf8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t index = 0;
    while (index < bytes.size()) {
        // Runs of ASCII and valid sequences are copied as they stand.
        size_t start = index;
        char32_t codePoint;
        for (;;) {
            if (index >= bytes.size()) break;
            if (Byte(bytes, index) < 0x80) {
                ++index;
                continue;
            }
            size_t length = DecodeUtf8At(bytes, index, codePoint);
            if (length == 0) break;
            index += length;
        }
        text.append(bytes.data() + start, index - start);
        // Short of the end, the run stopped at a bad byte. InvalidSequenceLength returns at least
        // 1, so the outer loop always advances.
        if (index < bytes.size()) {
            AppendUtf8(text, Replacement);
            index += InvalidSequenceLength(bytes, index);
        }
    }
    return text;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string text;
    text.reserve(bytes.size());
    auto unit = [&](size_t i) -> char32_t {
        return bigEndian ? (Byte(bytes, i) << 8) | Byte(bytes, i + 1) : Byte(bytes, i) | (Byte(bytes, i + 1) << 8);
    };
    size_t index = 0;
    // Written as index + 1 < size because size - 1 would wrap around on empty input.
    for (; index + 1 < bytes.size(); index += 2) {
        char32_t first = unit(index);
        if (first >= 0xD800 && first <= 0xDBFF && index + 3 < bytes.size()) {
            char32_t second = unit(index + 2);
            if (second >= 0xDC00 && second <= 0xDFFF) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // U+1F600. The extra step of 2 here and the loop's own step pass both units.
                AppendUtf8(text, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                index += 2;
                continue;
            }
        }
        // A lone surrogate uses up only its own unit: D800 0041 becomes U+FFFD and then "A".
        AppendUtf8(text, (first >= 0xD800 && first <= 0xDFFF) ? Replacement : first);
    }
    // An odd byte is left over, half a unit.
    if (index < bytes.size()) AppendUtf8(text, Replacement);
    return text;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    std::string text;
    text.reserve(bytes.size());
    size_t index = 0;
    for (; index + 3 < bytes.size(); index += 4) {
        uint32_t value = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Takes the most significant byte first in either order, so one shift serves both:
            // little-endian 41 00 00 00 is read from its last byte back and gives 0x41.
            size_t at = bigEndian ? index + k : index + 3 - k;
            value = (value << 8) | Byte(bytes, at);
        }
        // AppendUtf8 does not check its argument, so surrogates and values beyond U+10FFFF must be
        // replaced here.
        bool valid = value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        AppendUtf8(text, valid ? static_cast<char32_t>(value) : Replacement);
    }
    if (index < bytes.size()) AppendUtf8(text, Replacement);
    return text;
}
}  // namespace

bool FindByteOrderMark(std::string_view bytes, ByteOrderMark& mark) {
    auto startsWith = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    using namespace std::string_view_literals;
    // The four-byte FF FE 00 00 must be tried before its own prefix FF FE, or UTF-32 would be
    // taken for UTF-16. The sv suffix keeps the zero bytes, at which a plain C string would end.
    // Without a match, mark keeps its old value.
    if (startsWith("\xEF\xBB\xBF"sv))
        mark = {UnicodeForm::Utf8, 3};
    else if (startsWith("\xFF\xFE\x00\x00"sv))
        mark = {UnicodeForm::Utf32LittleEndian, 4};
    else if (startsWith("\xFF\xFE"sv))
        mark = {UnicodeForm::Utf16LittleEndian, 2};
    else if (startsWith("\xFE\xFF"sv))
        mark = {UnicodeForm::Utf16BigEndian, 2};
    else if (startsWith("\x00\x00\xFE\xFF"sv))
        mark = {UnicodeForm::Utf32BigEndian, 4};
    else
        return false;
    return true;
}

std::string DecodeUnicode(std::string_view bytes, UnicodeForm form) {
    switch (form) {
        case UnicodeForm::Utf8: return DecodeUtf8Lossy(bytes);
        case UnicodeForm::Utf16LittleEndian: return DecodeUtf16(bytes, false);
        case UnicodeForm::Utf16BigEndian: return DecodeUtf16(bytes, true);
        case UnicodeForm::Utf32LittleEndian: return DecodeUtf32(bytes, false);
        case UnicodeForm::Utf32BigEndian: return DecodeUtf32(bytes, true);
    }
    // Reached only by a value that is none of the enumerators.
    return DecodeUtf8Lossy(bytes);
}

// The index must lie inside the text. On a return of 0 codePoint may be unset or half built, so
// callers test the length first.
size_t DecodeUtf8At(std::string_view text, size_t index, char32_t& codePoint) {
    unsigned char lead = Byte(text, index);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else
        return 0;
    if (index + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = Byte(text, index + k);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The minimum refuses overlong forms: E0 80 80 has the right shape but yields 0, below 0x800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Abbreviated(std::string_view text) {
    size_t index = 0;
    for (size_t count = 0; index < text.size(); ++count) {
        // Tested only while bytes remain, so a text of exactly 64 code points comes back
        // unchanged. The cut falls between sequences, never inside one, and the ellipsis adds
        // three bytes.
        if (count == QuotedTextLength) return std::string(text.substr(0, index)) + "\xE2\x80\xA6";
        char32_t codePoint;
        size_t length = DecodeUtf8At(text, index, codePoint);
        // A byte that does not decode counts as one character, which also keeps the loop moving.
        index += length == 0 ? 1 : length;
    }
    return std::string(text);
}

// U+FEFF is not in the set, so a byte-order mark left in the text ends the leading white space.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

size_t LeadingWhiteSpaceLength(std::string_view text) {
    size_t index = 0;
    while (index < text.size()) {
        char32_t codePoint;
        size_t length = DecodeUtf8At(text, index, codePoint);
        if (length == 0 || !IsWhiteSpace(codePoint)) break;
        index += length;
    }
    return index;
}

// For text that is all white space this and LeadingWhiteSpaceLength both return the full size, so
// a caller that trims both ends must not subtract both.
size_t TrailingWhiteSpaceLength(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        // Step back to the start of the last sequence (at most 4 bytes).
        size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t codePoint;
        size_t length = DecodeUtf8At(text, start, codePoint);
        // The sequence must end exactly at end: in 20 80 the step back reaches the space, which
        // decodes with length 1 instead of 2, so the stray byte stops the scan.
        if (length != end - start || !IsWhiteSpace(codePoint)) break;
        end = start;
    }
    return text.size() - end;
}
}  // namespace platform
