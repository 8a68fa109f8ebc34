/*
 * Resolves the spelling first, then lets stat follow links; ResolvePath's exception for an
 * ambiguous name passes through to the caller.
 */
#include <sys/stat.h>

#include "platform/file_identity.hpp"
#include "platform/file_system.hpp"

namespace platform {
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat status {};
    if (stat(ResolvePath(path).c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}
}  // namespace platform
