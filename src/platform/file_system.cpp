// The parts of file access that are the same on every system.
#include "platform/file_system.hpp"

#include <algorithm>

#include "platform/unicode.hpp"

namespace platform {
namespace {
[[noreturn]] void ThrowTooLarge(uint64_t size) {
    throw FileSystemError("The file holds " + std::to_string(size) + " bytes, more than the limit of " +
                          std::to_string(MaximumFileSize) + " bytes.");
}
}  // namespace

std::string ReadOnlyFile::ReadAll() {
    uint64_t size = Size();
    if (size > MaximumFileSize) ThrowTooLarge(size);
    // One read for a file of known size: a buffer one byte larger than the file
    // finds the end without a second call. A file that grows meanwhile is read
    // on up to one byte past the limit.
    std::string bytes;
    size_t chunk = static_cast<size_t>(size) + 1;
    for (;;) {
        size_t used = bytes.size();
        chunk = std::min<size_t>(chunk, MaximumFileSize + 1 - used);
        bytes.resize(used + chunk);
        size_t count = Read(bytes.data() + used, chunk);
        bytes.resize(used + count);
        if (bytes.size() > MaximumFileSize) ThrowTooLarge(bytes.size());
        if (count < chunk) return bytes;
        chunk = std::max<size_t>(chunk, 64 * 1024);
    }
}

std::string JoinPath(std::string_view directory, std::string_view path) {
    if (directory.empty()) return std::string(path);
    std::string joined(directory);
    if (joined.back() != '\\' && joined.back() != '/' && joined.back() != ':') joined += PathSeparator;
    joined += path;
    return joined;
}

namespace {
char32_t FoldedLetter(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x178) return 0xFF;
        // Upper case on the even code points, except in U+0139 to U+0148 and
        // U+0179 to U+017E, where it is on the odd ones; U+0138 and U+0149 have none.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return ((c % 2 == 1) == oddUpper) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
    return c;
}
}  // namespace

std::string FoldCase(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (size_t index = 0; index < name.size();) {
        char32_t codePoint;
        size_t length = DecodeUtf8At(name, index, codePoint);
        if (length == 0) {
            folded += name[index++];
            continue;
        }
        AppendUtf8(folded, FoldedLetter(codePoint));
        index += length;
    }
    return folded;
}
}  // namespace platform
