#pragma once
// What a path names when it names no regular file: the reason behind a "file
// does not exist", for the Warning line that tells it.
#include <string>
#include <string_view>

namespace platform {
enum class PathKind {
    File,       // a regular file
    Missing,    // nothing
    Folder,     // a directory
    NotOnDisk,  // a device, a pipe or a socket
    TooLong,    // longer than the system allows
};

// The most a path may hold: PATH_MAX bytes natively (its final NUL included),
// 32767 UTF-16 units on Windows.
bool IsPathTooLong(std::string_view path);

// What path names; TooLong without asking the system. Follows the path rules
// of file_system.hpp.
PathKind KindOfPath(const std::string& path);

// The reason as a message's words ("is a folder, not a file"), empty for File
// and Missing.
std::string_view PathKindText(PathKind kind);
}  // namespace platform
