// The parts of file access that are the same on every system.
#include "platform/file_system.hpp"

#include <algorithm>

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

}  // namespace platform
