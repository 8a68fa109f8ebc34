// The encoding names of the header line, the same on every system, and the
// decoders that need no system conversion.
#include <algorithm>
#include <array>
#include <optional>

#include "platform/text_encoding.hpp"

#include "platform/ascii_case.hpp"

namespace platform {
namespace {
constexpr char32_t Replacement = 0xFFFD;

using Kind = CharacterSet::Decoder;

struct Encoding {
    std::string_view Name;  // as the configuration reference lists it
    Kind Decoder;
    UnicodeForm Form;        // for Kind::Unicode
    std::string_view Iconv;  // for Kind::System on POSIX
    uint32_t CodePage;       // for Kind::System on Windows
};

// UTF-16 and UTF-32 without a byte-order mark are little-endian, as on Windows.
// Shift_JIS is code page 932 everywhere: its 0x5C stays a backslash (paths!).
constexpr std::array<Encoding, 15> Encodings{{
    {"utf-8", Kind::Unicode, UnicodeForm::Utf8, {}, 0},
    {"utf-7", Kind::Utf7, {}, {}, 0},
    {"us-ascii", Kind::Ascii, {}, {}, 0},
    {"iso-8859-1", Kind::Latin1, {}, {}, 0},
    {"windows-1252", Kind::Windows1252, {}, {}, 0},
    {"utf-16le", Kind::Unicode, UnicodeForm::Utf16LittleEndian, {}, 0},
    {"utf-16be", Kind::Unicode, UnicodeForm::Utf16BigEndian, {}, 0},
    {"utf-32le", Kind::Unicode, UnicodeForm::Utf32LittleEndian, {}, 0},
    {"utf-32be", Kind::Unicode, UnicodeForm::Utf32BigEndian, {}, 0},
    {"shift_jis", Kind::System, {}, "CP932", 932},
    {"euc-jp", Kind::EucJp, {}, "EUC-JP", 20932},
    {"iso-2022-jp", Kind::Iso2022Jp, {}, "CP932", 932},
    {"gbk", Kind::System, {}, "CP936", 936},
    {"big5", Kind::System, {}, "CP950", 950},
    {"euc-kr", Kind::System, {}, "CP949", 949},
}};

const std::vector<CharacterSet::Alias> AliasTable = {
    {"utf-8", "utf-8"},
    {"utf8", "utf-8"},
    {"cp65001", "utf-8"},
    {"utf-7", "utf-7"},
    {"utf7", "utf-7"},
    {"cp65000", "utf-7"},
    {"unicode-1-1-utf-7", "utf-7"},
    {"csunicode11utf7", "utf-7"},
    {"us-ascii", "us-ascii"},
    {"ascii", "us-ascii"},
    {"us", "us-ascii"},
    {"ansi_x3.4-1968", "us-ascii"},
    {"iso646-us", "us-ascii"},
    {"cp20127", "us-ascii"},
    {"iso-8859-1", "iso-8859-1"},
    {"iso8859-1", "iso-8859-1"},
    {"iso_8859-1", "iso-8859-1"},
    {"latin1", "iso-8859-1"},
    {"latin-1", "iso-8859-1"},
    {"l1", "iso-8859-1"},
    {"cp28591", "iso-8859-1"},
    {"windows-1252", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"utf-16", "utf-16le"},
    {"utf16", "utf-16le"},
    {"utf-16le", "utf-16le"},
    {"utf16le", "utf-16le"},
    {"unicode", "utf-16le"},
    {"ucs-2", "utf-16le"},
    {"ucs-2le", "utf-16le"},
    {"cp1200", "utf-16le"},
    {"utf-16be", "utf-16be"},
    {"utf16be", "utf-16be"},
    {"unicodefffe", "utf-16be"},
    {"ucs-2be", "utf-16be"},
    {"cp1201", "utf-16be"},
    {"utf-32", "utf-32le"},
    {"utf32", "utf-32le"},
    {"utf-32le", "utf-32le"},
    {"utf32le", "utf-32le"},
    {"ucs-4le", "utf-32le"},
    {"cp12000", "utf-32le"},
    {"utf-32be", "utf-32be"},
    {"utf32be", "utf-32be"},
    {"ucs-4be", "utf-32be"},
    {"cp12001", "utf-32be"},
    {"shift_jis", "shift_jis"},
    {"shift-jis", "shift_jis"},
    {"sjis", "shift_jis"},
    {"x-sjis", "shift_jis"},
    {"ms_kanji", "shift_jis"},
    {"csshiftjis", "shift_jis"},
    {"windows-31j", "shift_jis"},
    {"cp932", "shift_jis"},
    {"ms932", "shift_jis"},
    {"x-ms-cp932", "shift_jis"},
    {"euc-jp", "euc-jp"},
    {"eucjp", "euc-jp"},
    {"x-euc-jp", "euc-jp"},
    {"cp20932", "euc-jp"},
    {"iso-2022-jp", "iso-2022-jp"},
    {"csiso2022jp", "iso-2022-jp"},
    {"jis", "iso-2022-jp"},
    {"cp50220", "iso-2022-jp"},
    {"gbk", "gbk"},
    {"gb2312", "gbk"},
    {"cp936", "gbk"},
    {"x-gbk", "gbk"},
    {"big5", "big5"},
    {"cp950", "big5"},
    {"x-x-big5", "big5"},
    {"euc-kr", "euc-kr"},
    {"cp949", "euc-kr"},
    {"ks_c_5601-1987", "euc-kr"},
    {"uhc", "euc-kr"},
};

// Trimmed of blanks and tabs, ASCII letters lower-cased.
std::string Normalized(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    return AsciiLowered(name);
}

std::string_view Trimmed(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    return name;
}

// windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined do not decode.
constexpr std::array<char16_t, 32> Windows1252High{{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
}};

bool IsJisX0212Byte(char byte) {
    return static_cast<unsigned char>(byte) >= 0xA1 && static_cast<unsigned char>(byte) <= 0xFE;
}

// ISO-2022-JP as Shift_JIS (code page 932) bytes, so that its characters decode
// as those of Shift_JIS do. "ESC ( B" and "ESC ( J" select ASCII (0x5C stays a
// backslash, as in code page 932), "ESC $ @" and "ESC $ B" JIS X 0208, "ESC ( I"
// half-width katakana, "ESC $ ( D" JIS X 0212, which code page 932 lacks: each of
// its characters (two bytes) does not decode. Control characters and the space stand for themselves in
// every mode, so a line always ends where it seems to. What does not decode
// becomes 0xFF, which code page 932 decodes to U+FFFD.
std::string Iso2022JpToShiftJis(std::string_view bytes) {
    enum class Mode { Ascii, Kanji, Katakana, Supplementary } mode = Mode::Ascii;
    constexpr char Undecodable = '\xFF';
    std::string out;
    out.reserve(bytes.size());
    auto isJisByte = [](unsigned char byte) { return byte >= 0x21 && byte <= 0x7E; };
    for (size_t index = 0; index < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[index]);
        if (byte == 0x1B) {
            std::string_view escape = bytes.substr(index + 1, 2);
            std::optional<Mode> selected;
            size_t length = 3;
            if (escape == "(B" || escape == "(J")
                selected = Mode::Ascii;
            else if (escape == "$@" || escape == "$B")
                selected = Mode::Kanji;
            else if (escape == "(I")
                selected = Mode::Katakana;
            else if (bytes.substr(index + 1, 3) == "$(D")
                selected = Mode::Supplementary, length = 4;
            if (selected) {
                mode = *selected;
                index += length;
            } else {
                out += Undecodable;
                ++index;
            }
            continue;
        }
        if (byte >= 0x80) {
            out += Undecodable;
            ++index;
            continue;
        }
        if (byte <= 0x20 || byte == 0x7F || mode == Mode::Ascii) {
            out += static_cast<char>(byte);
            ++index;
            continue;
        }
        if (mode == Mode::Katakana) {
            out += byte <= 0x5F ? static_cast<char>(byte + 0x80) : Undecodable;
            ++index;
            continue;
        }
        auto second = index + 1 < bytes.size() ? static_cast<unsigned char>(bytes[index + 1]) : 0;
        if (!isJisByte(second)) {
            out += Undecodable;
            ++index;
            continue;
        }
        if (mode == Mode::Supplementary) {
            out += Undecodable;
            index += 2;
            continue;
        }
        // JIS X 0208 row and cell to the two bytes of Shift_JIS.
        out += static_cast<char>((byte + 1) / 2 + (byte <= 0x5E ? 0x70 : 0xB0));
        out += static_cast<char>(byte % 2 == 1 ? second + (second <= 0x5F ? 0x1F : 0x20) : second + 0x7E);
        index += 2;
    }
    return out;
}

// UTF-7: ASCII stands for itself; "+" opens a run of modified base64 (16-bit
// units, big-endian) that ends at the first other byte, a "-" there being
// absorbed, and "+-" is "+". As in the Windows conversion, bits left over at the
// end of a run are dropped and a "+" before a byte outside base64 is dropped.
// A byte beyond ASCII and a surrogate without its partner do not decode.
std::string DecodeUtf7(std::string_view bytes) {
    auto sextet = [](unsigned char byte) -> int {
        if (byte >= 'A' && byte <= 'Z') return byte - 'A';
        if (byte >= 'a' && byte <= 'z') return byte - 'a' + 26;
        if (byte >= '0' && byte <= '9') return byte - '0' + 52;
        if (byte == '+') return 62;
        if (byte == '/') return 63;
        return -1;
    };
    std::string text;
    text.reserve(bytes.size());
    char32_t highSurrogate = 0;
    auto unit = [&](char32_t value) {
        if (highSurrogate != 0) {
            if (value >= 0xDC00 && value <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((highSurrogate - 0xD800) << 10) + (value - 0xDC00));
                highSurrogate = 0;
                return;
            }
            AppendUtf8(text, Replacement);
            highSurrogate = 0;
        }
        if (value >= 0xD800 && value <= 0xDBFF)
            highSurrogate = value;
        else
            AppendUtf8(text, value >= 0xDC00 && value <= 0xDFFF ? Replacement : value);
    };
    auto endRun = [&] {
        if (highSurrogate != 0) AppendUtf8(text, Replacement);
        highSurrogate = 0;
    };
    for (size_t index = 0; index < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[index]);
        if (byte != '+') {
            if (byte < 0x80)
                text += static_cast<char>(byte);
            else
                AppendUtf8(text, Replacement);
            ++index;
            continue;
        }
        ++index;
        if (index < bytes.size() && bytes[index] == '-') {
            text += '+';
            ++index;
            continue;
        }
        uint32_t bits = 0;
        int count = 0;
        for (int value; index < bytes.size() && (value = sextet(static_cast<unsigned char>(bytes[index]))) >= 0;
             ++index) {
            bits = (bits << 6) | static_cast<uint32_t>(value);
            count += 6;
            if (count >= 16) {
                count -= 16;
                unit((bits >> count) & 0xFFFF);
            }
        }
        endRun();
        if (index < bytes.size() && bytes[index] == '-') ++index;
    }
    return text;
}

template <class Map>
std::string DecodeSingleBytes(std::string_view bytes, Map map) {
    std::string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        auto value = static_cast<unsigned char>(byte);
        if (value < 0x80)
            text += byte;
        else
            AppendUtf8(text, map(value));
    }
    return text;
}
}  // namespace

const std::vector<CharacterSet::Alias>& CharacterSet::Aliases() { return AliasTable; }

std::optional<CharacterSet> CharacterSet::Find(std::string_view name) {
    std::string lower = Normalized(name);
    auto alias = std::find_if(AliasTable.begin(), AliasTable.end(), [&](const Alias& a) { return a.Name == lower; });
    if (alias == AliasTable.end()) return FindSystem(Trimmed(name));
    const Encoding& encoding =
        *std::find_if(Encodings.begin(), Encodings.end(), [&](const Encoding& e) { return e.Name == alias->Encoding; });
    if (!encoding.Iconv.empty()) {
        std::optional<CharacterSet> system = SystemEncoding(encoding.Iconv, encoding.CodePage);
        if (system) {
            system->_decoder = encoding.Decoder;
            system->_multiByte = true;
        }
        return system;
    }
    CharacterSet found;
    found._decoder = encoding.Decoder;
    found._form = encoding.Form;
    return found;
}

std::string CharacterSet::DecodeToUtf8(std::string_view bytes) const {
    if (!_multiByte) return Decode(bytes);
    // Some conversions give a byte that is no character of the encoding (0x80
    // of Big5, Shift_JIS and EUC-KR on Windows, of Big5 in iconv) as the C1
    // control of the same number; none of these encodings has one.
    std::string text = Decode(bytes);
    for (size_t at = 0; (at = text.find('\xC2', at)) != std::string::npos; ++at)
        if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[at + 1]) <= 0x9F)
            text.replace(at, 2, "\xEF\xBF\xBD");
    return text;
}

std::string CharacterSet::Decode(std::string_view bytes) const {
    switch (_decoder) {
        case Decoder::Ascii: return DecodeSingleBytes(bytes, [](unsigned char) { return Replacement; });
        case Decoder::Latin1: return DecodeSingleBytes(bytes, [](unsigned char byte) { return char32_t(byte); });
        case Decoder::Windows1252:
            return DecodeSingleBytes(bytes, [](unsigned char byte) {
                return byte < 0xA0 ? char32_t(Windows1252High[byte - 0x80]) : char32_t(byte);
            });
        case Decoder::Unicode: return DecodeUnicode(bytes, _form);
        case Decoder::Utf7: return DecodeUtf7(bytes);
        case Decoder::System: return DecodeSystem(bytes);
        case Decoder::EucJp: {
            // Between the three-byte JIS X 0212 characters (8F, then two bytes A1 to FE) the system decodes.
            std::string text;
            size_t start = 0;
            for (size_t index = 0; index + 2 < bytes.size(); ++index) {
                if (static_cast<unsigned char>(bytes[index]) == 0x8F && IsJisX0212Byte(bytes[index + 1]) &&
                    IsJisX0212Byte(bytes[index + 2])) {
                    text += DecodeSystem(bytes.substr(start, index - start));
                    AppendUtf8(text, Replacement);
                    start = index + 3;
                    index += 2;
                }
            }
            return text + DecodeSystem(bytes.substr(start));
        }
        case Decoder::Iso2022Jp: return DecodeSystem(Iso2022JpToShiftJis(bytes));
    }
    return DecodeUnicode(bytes, UnicodeForm::Utf8);
}
}  // namespace platform
