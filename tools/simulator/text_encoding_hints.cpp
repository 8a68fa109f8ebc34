/*
 * Examines a text file's raw bytes to tell how they will be decoded and where that would damage
 * the text. CheckTextEncoding looks for a byte-order mark, then for UTF-16 without one, then for
 * an encoding named in the header line. It ends either in a UTF-8 check or in a trial decoding
 * with the named encoding. Findings are appended to the caller's list, and the returned layout
 * describes the decoding even when nothing is wrong. ReplacementCharacterHint works on its own, on
 * the text of an error message.
 */
#include "tools/simulator/text_encoding_hints.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string_view>

#include "parameter_files/ats_storage.hpp"
#include "platform/file_system.hpp"
#include "platform/locale.hpp"
#include "platform/text_encoding.hpp"
#include "platform/unicode.hpp"

namespace simulator {
namespace {
std::string Where(const std::string& shownName, int line) { return shownName + ":" + std::to_string(line); }

// U+FFFD as UTF-8 bytes. The checks below find a failed decoding by searching the decoded text for
// it.
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Encodings tried, in this order, for text that is not UTF-8.
constexpr std::array<const char*, 4> LikelyEncodings = {"shift_jis", "euc-jp", "gbk", "windows-1252"};

// Lower case without blanks, "-" and "_": "UTF-8", "utf_8" and " utf8" are one name.
std::string Plain(std::string_view name) {
    std::string plain;
    for (char c : platform::ToLowerUser(name))
        if (c != ' ' && c != '\t' && c != '-' && c != '_') plain += c;
    return plain;
}

const char* FormName(platform::UnicodeForm form) {
    switch (form) {
        case platform::UnicodeForm::Utf8: return "UTF-8";
        case platform::UnicodeForm::Utf16LittleEndian: return "UTF-16 little-endian";
        case platform::UnicodeForm::Utf16BigEndian: return "UTF-16 big-endian";
        case platform::UnicodeForm::Utf32LittleEndian: return "UTF-32 little-endian";
        case platform::UnicodeForm::Utf32BigEndian: return "UTF-32 big-endian";
    }
    return "";
}

// A name without a byte order, such as "UTF-16", fits both marks, since the mark settles the
// order. "UTF-16LE" does not fit a big-endian mark.
bool NameFitsForm(std::string_view name, platform::UnicodeForm form) {
    std::string plain = Plain(name);
    switch (form) {
        case platform::UnicodeForm::Utf8: return plain == "utf8";
        case platform::UnicodeForm::Utf16LittleEndian:
            return plain == "utf16" || plain == "utf16le" || plain == "unicode";
        case platform::UnicodeForm::Utf16BigEndian:
            return plain == "utf16" || plain == "utf16be" || plain == "unicodefffe";
        case platform::UnicodeForm::Utf32LittleEndian: return plain == "utf32" || plain == "utf32le";
        case platform::UnicodeForm::Utf32BigEndian: return plain == "utf32" || plain == "utf32be";
    }
    return false;
}

// Returns the byte offset of the first bad sequence, or npos for valid or empty input. A length of
// 0 signals a bad sequence and returns at once, so each further round moves forward.
size_t FirstInvalidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t codePoint;
        size_t length = platform::DecodeUtf8At(bytes, i, codePoint);
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

// The line (counted from 1) that holds offset; lines end at CR, LF or CR LF.
int LineAt(std::string_view text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    }
    return line;
}

std::optional<std::string> LikelyEncoding(std::string_view bytes) {
    // The first encoding that decodes without a replacement character wins, and one the platform
    // does not find is skipped. The order matters: windows-1252 gives nearly every byte a meaning,
    // so placed earlier it would hide those after it.
    for (const char* name : LikelyEncodings) {
        std::optional<platform::CharacterSet> characterSet = platform::CharacterSet::Find(name);
        if (characterSet && characterSet->DecodeToUtf8(bytes).find(ReplacementCharacter) == std::string::npos)
            return std::string(name);
    }
    return std::nullopt;
}

// Text of UTF-16 without a mark: in its first bytes, nearly every other byte is 0.
std::optional<platform::UnicodeForm> LooksLikeUtf16(std::string_view bytes) {
    // Looks at no more than the first 4096 bytes; fewer than two pairs are too little to judge by.
    size_t pairs = std::min<size_t>(bytes.size() / 2, 2048);
    if (pairs < 2) return std::nullopt;
    size_t evenZeros = 0, oddZeros = 0;
    for (size_t i = 0; i < pairs; ++i) {
        evenZeros += bytes[2 * i] == '\0';
        oddZeros += bytes[2 * i + 1] == '\0';
    }
    // ASCII characters in little-endian UTF-16 have their zero byte at the odd positions. At least
    // 40% of the pairs must have a zero there and fewer than 5% at the even position: of 100
    // pairs, 40 or more and at most 4. Zeros on both sides, as in binary data, match neither
    // order.
    if (oddZeros * 10 >= pairs * 4 && evenZeros * 20 < pairs) return platform::UnicodeForm::Utf16LittleEndian;
    if (evenZeros * 10 >= pairs * 4 && oddZeros * 20 < pairs) return platform::UnicodeForm::Utf16BigEndian;
    return std::nullopt;
}

}  // namespace

TextFileLayout CheckTextEncoding(const std::string& path, const std::string& shownName,
                                 std::vector<Finding>& findings) {
    TextFileLayout layout;
    std::string bytes;
    try {
        bytes = platform::ReadOnlyFile(path).ReadAll();
    } catch (const std::exception&) {
        return layout;  // the module's own error names it
    }
    platform::ByteOrderMark mark{};
    bool hasMark = platform::FindByteOrderMark(bytes, mark);
    // Later offsets count from behind the mark. Line numbers stay right, because the mark holds no
    // line break.
    std::string_view content = std::string_view(bytes).substr(hasMark ? mark.Length : 0);
    layout.Encoding = "UTF-8 (no byte-order mark, no header line naming an encoding)";
    if (!hasMark) {
        if (std::optional<platform::UnicodeForm> form = LooksLikeUtf16(content)) {
            findings.push_back({Finding::Level::Error,
                                std::string("the file looks like ") + FormName(*form) +
                                    " without a byte-order mark, which the module reads as UTF-8 and so finds "
                                    "nothing in it: save it as UTF-8, or as UTF-16 with a byte-order mark",
                                Where(shownName, 1)});
            // Returns before any header is looked for. Encoding still says UTF-8, because that is
            // how the module reads such a file.
            layout.Unreadable = true;
            return layout;
        }
    }
    // Only the first line of this text is used. Without a mark it is decoded as UTF-8 even if the
    // header names another encoding, since that name has to be read before it can be applied.
    std::string decoded = platform::DecodeUnicode(content, hasMark ? mark.Form : platform::UnicodeForm::Utf8);
    std::string firstLine = decoded.substr(0, decoded.find_first_of("\r\n"));
    // The test uses a lower-case copy, while the name is taken from the line as written, so
    // messages show the user's own spelling.
    bool header = !decoded.empty() && AtsStorage::IsHeaderLine(platform::ToLowerUser(firstLine));
    std::optional<std::string> name = header ? AtsStorage::HeaderEncodingName(firstLine) : std::nullopt;
    if (header) layout.FirstBodyLine = 2;
    if (hasMark)
        layout.Encoding = std::string(FormName(mark.Form)) + " (by its byte-order mark)";
    else if (name)
        layout.Encoding = *name + " (named in the header line)";

    if (hasMark) {
        if (name && !NameFitsForm(*name, mark.Form))
            findings.push_back({Finding::Level::Warning,
                                std::string("the byte-order mark says ") + FormName(mark.Form) +
                                    ", the header line names '" + *name +
                                    "': the module follows the mark; remove the mark or name " + FormName(mark.Form) +
                                    " in the header",
                                Where(shownName, 1)});
        // Text with a UTF-16 or UTF-32 mark gets no validity check; only a UTF-8 mark continues to
        // the one below.
        if (mark.Form != platform::UnicodeForm::Utf8) return layout;
    }
    // UTF-8 applies when no encoding is named, when the name is a spelling of UTF-8, or when there
    // is a mark, which can only be the UTF-8 one at this point.
    if (!name || Plain(*name) == "utf8" || hasMark) {
        size_t invalid = FirstInvalidUtf8(content);
        if (invalid == std::string_view::npos) return layout;
        std::string text =
            "the file is read as UTF-8 but is not valid UTF-8 here; the module reads such bytes as "
            "U+FFFD, which changes names and paths";
        // With a mark no other encoding is guessed, so the advice is then to save the file as
        // UTF-8.
        std::optional<std::string> likely = hasMark ? std::nullopt : LikelyEncoding(content);
        // Without a header a new first line has to be added; with one, the existing line is to be
        // changed.
        if (likely && !header)
            text += "; it looks like " + *likely + ": make the first line `Version 1.0:" + *likely + "`";
        else if (likely)
            text += "; it looks like " + *likely + ": name it in the header line, as in `Version 1.0:" + *likely + "`";
        else
            text += "; save it as UTF-8";
        findings.push_back({Finding::Level::Warning, text, Where(shownName, LineAt(content, invalid))});
        return layout;
    }
    std::optional<platform::CharacterSet> characterSet = platform::CharacterSet::Find(*name);
    if (!characterSet) return layout;  // the module's own error names the encoding
    std::string text = characterSet->DecodeToUtf8(content);
    size_t replaced = text.find(ReplacementCharacter);
    if (replaced == std::string::npos) return layout;
    std::string message = "the text is not valid " + *name +
                          " here (the header line names that encoding); the module reads such bytes as U+FFFD";
    // Tested before the guess, because UTF-8 is not among the likely encodings and one of those
    // could be suggested for a valid UTF-8 file. If neither branch applies, the message gives no
    // advice.
    if (FirstInvalidUtf8(content) == std::string_view::npos)
        message += "; the file is valid UTF-8: remove the encoding from the header line";
    else if (std::optional<std::string> likely = LikelyEncoding(content))
        message += "; it looks like " + *likely + ": name that in the header line";
    // The offset was found in the decoded text, so the line is counted there and not in the raw
    // bytes, where the same offset can be elsewhere.
    findings.push_back({Finding::Level::Warning, message, Where(shownName, LineAt(text, replaced))});
    return layout;
}

std::string ReplacementCharacterHint(const std::string& message) {
    // Both signs are required; any other message gets an empty hint, which can be appended without
    // a check.
    if (message.find("does not exist") == std::string::npos || message.find(ReplacementCharacter) == std::string::npos)
        return {};
    return "; the name holds U+FFFD (\xEF\xBF\xBD), so it was probably decoded with the wrong encoding: declare the "
           "parameter file's encoding in its header line, for example `Version 1.0:shift_jis`";
}
}  // namespace simulator
