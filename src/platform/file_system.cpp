// The parts of file access that are the same on every system.
#include <algorithm>

#include "platform/file_system.hpp"

namespace platform {
std::string ReadOnlyFile::ReadToEnd() {
    std::string bytes;
    // One read for a file of known size: a chunk one byte larger than the file
    // finds the end without a second call.
    size_t chunk = 64 * 1024;
    size_t size = SizeHint();
    if (size > 0) chunk = std::max(chunk, size + 1);
    for (;;) {
        size_t used = bytes.size();
        bytes.resize(used + chunk);
        size_t count = Read(bytes.data() + used, chunk);
        bytes.resize(used + count);
        if (count < chunk) return bytes;
    }
}

std::string JoinPath(std::string_view directory, std::string_view path) {
    std::string joined(directory);
    if (joined.empty() || (joined.back() != '\\' && joined.back() != '/' && joined.back() != ':'))
        joined += PathSeparator;
    joined += path;
    return joined;
}
}  // namespace platform
