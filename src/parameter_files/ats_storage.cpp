#include "parameter_files/ats_storage.hpp"

#include <optional>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/locale.hpp"
#include "platform/path_kind.hpp"
#include "platform/text_encoding.hpp"
#include "platform/unicode.hpp"
#include "base/ats_debug.hpp"
#include "platform/ats_error.hpp"
#include "base/ats_module.hpp"

namespace {
std::string FullPath(const std::string& path) {
    if (platform::IsPathRooted(path)) return platform::NativePath(path);
    return platform::NativePath(platform::JoinPath(AtsModule::ModuleDirectoryPath(), path));
}

size_t LineEnd(std::string_view text) { return text.find_first_of("\r\n"); }

// Length of the first line with its line end (CR, LF or CR LF); the whole
// text when it has no line end.
size_t FirstLineLength(std::string_view text) {
    size_t end = LineEnd(text);
    if (end == std::string_view::npos) return text.size();
    return (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
}

platform::UnicodeForm FormOf(std::string_view bytes, size_t& markLength) {
    platform::ByteOrderMark mark{};
    if (platform::FindByteOrderMark(bytes, mark)) {
        markLength = mark.Length;
        return mark.Form;
    }
    markLength = 0;
    return platform::UnicodeForm::Utf8;
}

// First pass: the first line as UTF-8 (or as its byte-order mark says), or
// nullopt for a file without any text. Decodes only as far as that line goes.
std::optional<std::string> FirstLine(std::string_view bytes) {
    size_t markLength;
    platform::UnicodeForm form = FormOf(bytes, markLength);
    std::string_view content = bytes.substr(markLength);
    for (size_t length = 4096;; length *= 2) {
        bool atEnd = length >= content.size();
        std::string text = platform::DecodeUnicode(content.substr(0, length), form);
        size_t end = LineEnd(text);
        if (end != std::string::npos) return text.substr(0, end);
        if (atEnd) {
            if (text.empty()) return std::nullopt;
            return text;
        }
    }
}

// Both passes read the bytes of the one opening of the file.
AtsStorage::Body DecodeText(const std::string& bytes, const std::string& resolved) {
    std::optional<std::string> firstLine = FirstLine(bytes);
    bool hasHeader = firstLine && AtsStorage::IsHeaderLine(platform::ToLowerUser(*firstLine));
    std::optional<platform::CharacterSet> characterSet;
    if (hasHeader) {
        if (std::optional<std::string> name = AtsStorage::HeaderEncodingName(*firstLine)) {
            characterSet = platform::CharacterSet::Find(*name);
            if (!characterSet)
                throw InvalidArgumentError("AtsStorage: The encoding '" + platform::Abbreviated(*name) +
                                           "' named in the header line is not known: " + resolved);
        }
    }

    // Second pass: the whole file in the chosen encoding, unless a byte-order mark says otherwise.
    size_t markLength;
    platform::UnicodeForm form = FormOf(bytes, markLength);
    std::string_view content = std::string_view(bytes).substr(markLength);
    std::string text = (markLength == 0 && characterSet) ? characterSet->DecodeToUtf8(content)
                                                         : platform::DecodeUnicode(content, form);
    if (!hasHeader) return {std::move(text), 1};
    text.erase(0, FirstLineLength(text));
    return {std::move(text), 2};
}
}  // namespace

// "bvets.+|version .+", searched anywhere in the line.
bool AtsStorage::IsHeaderLine(std::string_view lowerLine) {
    auto followedByMore = [&](std::string_view word) {
        size_t at = lowerLine.find(word);
        return at != std::string_view::npos && at + word.size() < lowerLine.size();
    };
    return followedByMore("bvets") || followedByMore("version ");
}

// A "," before the ":" does not end the name.
std::optional<std::string> AtsStorage::HeaderEncodingName(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    size_t start = colon + 1;
    size_t comma = line.find(',', start);
    return std::string(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
}

std::string AtsStorage::ReadText(const std::string& path) { return ReadBody(path).Text; }

AtsStorage::Body AtsStorage::ReadBody(const std::string& path) {
    std::string resolved = FullPath(path);
    // What names no file reads as a missing file; a Warning line tells why
    // when something else stands there. A path too long for the system is
    // refused before the system is asked.
    auto notThere = [&](platform::PathKind kind) {
        if (!platform::PathKindText(kind).empty())
            AtsDebug::LogWarning("AtsStorage: ", resolved, " ", platform::PathKindText(kind), ".");
        return FileNotFoundError("AtsStorage: The file does not exist: " + resolved);
    };
    if (platform::IsPathTooLong(resolved)) throw notThere(platform::PathKind::TooLong);
    bool exists;
    try {
        exists = platform::IsExistingFile(resolved);
    } catch (const InvalidOperationError& error) {
        throw InvalidOperationError(std::string("AtsStorage: ") + error.what());
    }
    if (!exists) throw notThere(platform::KindOfPath(resolved));
    AtsDebug::LogInfo("AtsStorage: ReadText: Load: ", resolved);
    std::string bytes;
    try {
        bytes = platform::ReadOnlyFile(resolved).ReadAll();
    } catch (const platform::FileSystemError& error) {
        throw FileAccessError("AtsStorage: The file cannot be read: " + resolved + ": " + error.what());
    }
    return DecodeText(bytes, resolved);
}
