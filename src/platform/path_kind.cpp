/*
 * Gives the words for a path's kind as views of string literals, which stay valid for good; kinds
 * without words leave the switch for the empty view.
 */
#include "platform/path_kind.hpp"

namespace platform {
std::string_view PathKindText(PathKind kind) {
    switch (kind) {
        case PathKind::Folder: return "is a folder, not a file";
        case PathKind::NotOnDisk: return "is not a file on disk (a device, a pipe or a socket)";
        case PathKind::TooLong: return "is longer than the system allows for a path";
        case PathKind::File:
        case PathKind::Missing: break;
    }
    return {};
}
}  // namespace platform
