/*
 * Sorts a path by its length first, then by one stat, which follows symbolic links.
 */
#include <limits.h>
#include <sys/stat.h>

#include "platform/file_system.hpp"
#include "platform/path_kind.hpp"

namespace platform {
// The size leaves out the final NUL: with a PATH_MAX of 4096, 4095 bytes still pass.
bool IsPathTooLong(std::string_view path) { return path.size() >= PATH_MAX; }

PathKind KindOfPath(const std::string& path) {
    if (IsPathTooLong(path)) return PathKind::TooLong;
    std::string resolved = ResolvePath(path);
    // Tested again because stat receives the resolved text.
    if (IsPathTooLong(resolved)) return PathKind::TooLong;
    struct stat status {};
    // Any failure counts as Missing, a folder that denies access included.
    if (stat(resolved.c_str(), &status) != 0) return PathKind::Missing;
    if (S_ISREG(status.st_mode)) return PathKind::File;
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::NotOnDisk;
}
}  // namespace platform
