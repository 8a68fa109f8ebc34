#pragma once
// File access with Windows path rules, as UTF-8 paths. Files are only ever
// opened read-only and shared for reading and writing.
//
// Windows path rules on every system: "\" and "/" both separate folders, trailing
// blanks and dots of a component do not count, and letter case does not matter.
// POSIX systems have none of this, so there the rules are applied here: a
// component that does not exist with its exact spelling is the one entry of its
// folder that matches it without regard to letter case (an exact match wins;
// several matches are an InvalidOperationError naming them).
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

// The most bytes any file the module reads may hold.
inline constexpr uint64_t MaximumFileSize = 16 * 1024 * 1024;

// True when a regular file (not a directory) exists at path.
bool IsExistingFile(const std::string& path);

// A file opened once, read-only, shared for reading and writing and without
// blocking; closed by the destructor. The opened handle must be a file on disk:
// devices, pipes and directories are refused before anything is read.
class ReadOnlyFile {
public:
    // Throws FileSystemError when the file cannot be opened or is no file on disk.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The whole file. Throws FileSystemError when reading fails or the file
    // holds more than MaximumFileSize bytes.
    std::string ReadAll();

private:
    // Fills buffer as far as the file allows; returns the number of bytes read,
    // less than size only at the end.
    size_t Read(char* buffer, size_t size);
    // The file's size as the system tells it.
    uint64_t Size();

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

// directory, a separator unless it ends with one or with ":", then path. An
// empty directory gives path unchanged.
std::string JoinPath(std::string_view directory, std::string_view path);

// The path as messages show it: on POSIX a "\" (as written in files made on
// Windows) becomes "/"; unchanged on Windows.
std::string NativePath(std::string_view path);

// The path the system opens for path under the rules above: on Windows the path
// unchanged; on POSIX with "/" separators, trailing blanks and dots dropped and
// each component spelled as it is on disk. Components past the first one that
// does not exist stay as written. Throws InvalidOperationError for a component
// that several entries match.
std::string ResolvePath(std::string_view path);

// Letter case folded for comparing names without regard to it as the Windows
// file system compares them, in every locale: each UTF-16 unit upper-cased by the
// system's table (on POSIX by the table kept of the 32-bit Windows build under
// Wine, platform/windows_tables.hpp), so that "ґ" matches "Ґ" while "ı" matches
// neither "I" nor "İ". Characters beyond U+FFFF and bytes that are not UTF-8 stay
// as they are.
std::string FoldCase(std::string_view name);
}  // namespace platform
