#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>

#include "platform/text_encoding.hpp"
#include "platform/unicode.hpp"

namespace platform {
namespace {
std::string Normalized(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Names whose meaning on Windows differs from iconv's reading of them: there
// Shift_JIS is code page 932, which keeps 0x5C a backslash (paths!) where
// iconv's SHIFT_JIS gives a yen sign, and UTF-16/UTF-32 without a byte-order
// mark are little-endian.
std::string SystemName(const std::string& lower) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> aliases{{
        {"shift_jis", "CP932"},
        {"shift-jis", "CP932"},
        {"sjis", "CP932"},
        {"x-sjis", "CP932"},
        {"ms_kanji", "CP932"},
        {"csshiftjis", "CP932"},
        {"windows-31j", "CP932"},
        {"utf-16", "UTF-16LE"},
        {"unicode", "UTF-16LE"},
        {"utf-32", "UTF-32LE"},
        {"unicodefffe", "UTF-16BE"},
    }};
    for (const auto& [alias, system] : aliases)
        if (lower == alias) return std::string(system);
    return lower;
}

class Converter {
public:
    explicit Converter(const std::string& from) : _handle(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (IsOpen()) iconv_close(_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool IsOpen() const { return _handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return _handle; }

private:
    iconv_t _handle;
};
}  // namespace

std::optional<CharacterSet> CharacterSet::Find(std::string_view name) {
    std::string lower = Normalized(name);
    // iconv reads "" as the locale's own code set and "//" suffixes as options;
    // neither is an encoding name.
    if (lower.empty() || lower.find('/') != std::string::npos) return std::nullopt;
    CharacterSet found;
    found._systemName = SystemName(lower);
    if (!Converter(found._systemName).IsOpen()) return std::nullopt;
    return found;
}

std::string CharacterSet::DecodeToUtf8(std::string_view bytes) const {
    Converter converter(_systemName);
    if (!converter.IsOpen()) return DecodeUnicode(bytes, UnicodeForm::Utf8);
    std::string text;
    std::array<char, 16 * 1024> buffer;
    char* input = const_cast<char*>(bytes.data());
    size_t inputLeft = bytes.size();
    auto flush = [&](char* end) { text.append(buffer.data(), static_cast<size_t>(end - buffer.data())); };
    while (inputLeft > 0) {
        char* output = buffer.data();
        size_t outputLeft = buffer.size();
        size_t result = iconv(converter.Handle(), &input, &inputLeft, &output, &outputLeft);
        int error = errno;
        flush(output);
        if (result != static_cast<size_t>(-1)) break;
        if (error == E2BIG) continue;
        // An invalid byte, or an incomplete sequence at the end: one U+FFFD for
        // the byte, then go on after it.
        AppendUtf8(text, 0xFFFD);
        ++input;
        --inputLeft;
    }
    // Shift states of stateful encodings end here.
    char* output = buffer.data();
    size_t outputLeft = buffer.size();
    iconv(converter.Handle(), nullptr, nullptr, &output, &outputLeft);
    flush(output);
    return text;
}
}  // namespace platform
