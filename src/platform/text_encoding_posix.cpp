#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/text_encoding.hpp"
#include "platform/unicode.hpp"
#include "platform/windows_tables.hpp"

namespace platform {
namespace {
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

std::optional<CharacterSet> CharacterSet::FindSystem(std::string_view name) {
    // iconv reads "" as the locale's own code set and "//" suffixes as options;
    // neither is an encoding name.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    return SystemEncoding(name, 0);
}

std::optional<CharacterSet> CharacterSet::SystemEncoding(std::string_view systemName, uint32_t codePage) {
    CharacterSet found;
    found._systemName = std::string(systemName);
    found._codePage = codePage;
    if (windows_tables::FindCodePage(codePage) == nullptr && !Converter(found._systemName).IsOpen())
        return std::nullopt;
    return found;
}

namespace {
// A code page as the Windows build decodes it (text_encoding_windows.cpp): a
// lead byte takes the byte after it when the two form a character; otherwise
// the lead byte alone is one U+FFFD and decoding goes on at the next byte.
std::string DecodeWithTable(const windows_tables::CodePageTable& table, std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    for (size_t index = 0; index < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[index]);
        char16_t unit = table.Single[byte];
        size_t length = 1;
        uint8_t row = table.LeadIndex[byte];
        if (row != 255 && index + 1 < bytes.size()) {
            unit = table.Pairs[row * 256u + static_cast<unsigned char>(bytes[index + 1])];
            length = unit == windows_tables::Undecodable ? 1 : 2;
        }
        AppendUtf8(text, unit == windows_tables::Undecodable ? 0xFFFD : unit);
        index += length;
    }
    return text;
}
}  // namespace

std::string CharacterSet::DecodeSystem(std::string_view bytes) const {
    if (const windows_tables::CodePageTable* table = windows_tables::FindCodePage(_codePage))
        return DecodeWithTable(*table, bytes);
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
    // glibc's UTF-8 converter (also reached through names it reads leniently,
    // "utf8" followed by other bytes) passes on sequences past U+10FFFF: each
    // becomes U+FFFD, as in the module's own UTF-8 decoding.
    return DecodeUnicode(text, UnicodeForm::Utf8);
}
}  // namespace platform
