#pragma once
// File access with Windows path rules, as UTF-8 paths. Files are only ever
// opened read-only and shared for reading and writing.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {
// A failure of the operating system on a file; what() is the system's reason.
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when a regular file (not a directory) exists at path.
bool IsExistingFile(const std::string& path);

// A file opened read-only, shared for reading and writing; closed by the destructor.
class ReadOnlyFile {
public:
    // Throws FileSystemError when the file cannot be opened.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Fills buffer as far as the file allows; returns the number of bytes read,
    // less than size only at the end. Throws FileSystemError.
    size_t Read(char* buffer, size_t size);
    // The rest of the file.
    std::string ReadToEnd();

private:
    // The file's size where the system tells it and it fits in memory, else 0.
    size_t SizeHint();

    // POSIX file descriptor or Windows HANDLE.
    intptr_t _handle;
};

// The path rules of the parameter files, the same on every system: rooted when
// the first character is "\" or "/" or the second is ":".
inline bool IsPathRooted(std::string_view path) {
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

// The characters after the last "\", "/" or ":" (the whole path without any).
inline std::string_view LastPathComponent(std::string_view path) {
    size_t separator = path.find_last_of("\\/:");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The separator JoinPath inserts: "\" on Windows, "/" elsewhere.
extern const char PathSeparator;

// directory, a separator unless it ends with one or with ":", then path.
std::string JoinPath(std::string_view directory, std::string_view path);

// The path as the system opens it: on POSIX a "\" (as written in files made on
// Windows) becomes "/"; unchanged on Windows.
std::string NativePath(std::string_view path);
}  // namespace platform
