#pragma once
// Unicode forms, the same on every system: UTF-8 checking and repair, UTF-16
// and UTF-32 decoding, byte-order marks, white space.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {
enum class UnicodeForm { Utf8, Utf16LittleEndian, Utf16BigEndian, Utf32LittleEndian, Utf32BigEndian };

struct ByteOrderMark {
    UnicodeForm Form;
    size_t Length;
};

// The byte-order mark at the start of bytes, if any: EF BB BF, FF FE 00 00,
// FF FE, FE FF, 00 00 FE FF.
bool FindByteOrderMark(std::string_view bytes, ByteOrderMark& mark);

// Decodes bytes of the given form into UTF-8. Every sequence that does not
// decode (also an incomplete one at the end) becomes U+FFFD.
std::string DecodeUnicode(std::string_view bytes, UnicodeForm form);

// Decodes the UTF-8 sequence at text[index] into codePoint; returns its length
// in bytes, or 0 when the bytes there are not valid UTF-8.
size_t DecodeUtf8At(std::string_view text, size_t index, char32_t& codePoint);

void AppendUtf8(std::string& out, char32_t codePoint);

// White space as Unicode defines it (White_Space): tab to carriage return,
// space, U+0085, no-break space, U+1680, U+2000 to U+200A, the line and
// paragraph separators, U+202F, U+205F and the ideographic space U+3000.
bool IsWhiteSpace(char32_t codePoint);

// The most characters of a text a message quotes.
inline constexpr size_t QuotedTextLength = 64;

// text as a message quotes it: unchanged up to QuotedTextLength code points,
// else its first QuotedTextLength code points and "…" (a value of a 16 MB
// file would make a 16 MB log line).
std::string Abbreviated(std::string_view text);

// Length in bytes of the white space at the start (or end) of UTF-8 text.
size_t LeadingWhiteSpaceLength(std::string_view text);
size_t TrailingWhiteSpaceLength(std::string_view text);
}  // namespace platform
