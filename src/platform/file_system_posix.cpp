/*
 * Opens and reads files on a POSIX system under paths written the Windows way, where either slash
 * separates, letter case need not match, and trailing dots and blanks drop off. ResolvePath turns
 * such a path into one that exists here, and both IsExistingFile and the ReadOnlyFile constructor
 * go through it before they ask the system. A ReadOnlyFile owns its descriptor from constructor to
 * destructor and passes the device and inode of what it opened to NoteFileRead. FoldCase is the
 * rule by which directory entries are compared.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ats_error.hpp"
#include "platform/file_identity.hpp"
#include "platform/file_system.hpp"
#include "platform/unicode.hpp"
#include "platform/windows_tables.hpp"

namespace platform {
namespace {
[[noreturn]] void ThrowErrno(int error) { throw FileSystemError(std::strerror(error)); }

// lstat does not follow a symbolic link, so a link counts as present even when its target is
// missing.
bool Exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// A component as Windows reads it ("." and ".." stay what they are): the last
// one without its trailing blanks and dots, a folder without one trailing dot
// (but not without two).
std::string_view WindowsComponent(std::string_view component, bool last) {
    if (component == "." || component == "..") return component;
    if (!last) {
        // "data." becomes "data", while "data.." stays as it is; a lone "." never gets here.
        bool oneDot = component.size() >= 2 && component.back() == '.' && component[component.size() - 2] != '.';
        return oneDot ? component.substr(0, component.size() - 1) : component;
    }
    // "a.txt. ." becomes "a.txt"; a name of nothing but dots and blanks, such as "...", becomes
    // empty.
    size_t end = component.find_last_not_of(" .");
    return end == std::string_view::npos ? std::string_view() : component.substr(0, end + 1);
}

// Splits at either slash and drops empty parts, so "a//b\" gives "a" and "b". The views point into
// path, which must outlive them.
std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The entries of folder whose names match name without regard to letter case.
std::vector<std::string> CaseInsensitiveMatches(const std::string& folder, std::string_view name) {
    std::vector<std::string> matches;
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened counts as one without matches, so ResolvePath keeps the name
    // as written.
    if (directory == nullptr) return matches;
    std::string wanted = FoldCase(name);
    while (dirent* entry = readdir(directory))
        if (FoldCase(entry->d_name) == wanted) matches.emplace_back(entry->d_name);
    closedir(directory);
    // readdir gives no fixed order; sorting keeps the message about ambiguous names the same from
    // run to run.
    std::sort(matches.begin(), matches.end());
    return matches;
}

// An empty path gets no slash, so a relative path stays relative, and the root "/" gets no second
// one.
void Append(std::string& path, std::string_view component) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
}
}  // namespace

std::string ResolvePath(std::string_view path) {
    std::string resolved = path.size() > 0 && (path[0] == '/' || path[0] == '\\') ? "/" : "";
    std::vector<std::string_view> components = Components(path);
    // The common case first: every component exists as written.
    std::string written = resolved;
    for (size_t index = 0; index < components.size(); ++index)
        Append(written, WindowsComponent(components[index], index + 1 == components.size()));
    if (Exists(written)) return written;

    // True while the part resolved so far was found on disk. After the first missing component the
    // rest is appended without a search, so a missing file still yields a usable path.
    bool found = true;
    for (size_t index = 0; index < components.size(); ++index) {
        std::string_view component = components[index];
        std::string_view windows = WindowsComponent(component, index + 1 == components.size());
        if (windows.empty()) continue;
        if (found) {
            std::string exact = resolved;
            Append(exact, windows);
            // An exact name wins before any search, so "Data" beside "data" is ambiguous only when
            // the path spells neither, as "DATA" does.
            if (Exists(exact)) {
                resolved = std::move(exact);
                continue;
            }
            // A folder of this system may carry trailing dots or blanks itself.
            std::string asWritten = resolved;
            Append(asWritten, component);
            if (windows != component && Exists(asWritten)) {
                resolved = std::move(asWritten);
                continue;
            }
            std::vector<std::string> matches = windows == "." || windows == ".."
                                                   ? std::vector<std::string>()
                                                   : CaseInsensitiveMatches(resolved, windows);
            if (matches.size() > 1) {
                std::string names;
                for (const std::string& match : matches) names += (names.empty() ? "" : ", ") + match;
                throw InvalidOperationError("The path '" + std::string(path) + "' is ambiguous: in the folder '" +
                                            (resolved.empty() ? "." : resolved) + "' the entries " + names +
                                            " differ only in letter case.");
            }
            if (matches.size() == 1) {
                Append(resolved, matches.front());
                continue;
            }
            found = false;
        }
        Append(resolved, windows);
    }
    return resolved;
}

bool IsExistingFile(const std::string& path) {
    // stat follows links, so a link to a regular file counts as a file. An ambiguous path does not
    // give false: the exception of ResolvePath passes through.
    struct stat status {};
    return stat(ResolvePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    int descriptor;
    // Without blocking: a FIFO or a device put in the file's place must not stop the caller.
    do {
        descriptor = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) ThrowErrno(errno);
    _handle = descriptor;
    struct stat status {};
    // The check is made on the open descriptor, not on the path, so what was checked is what Read
    // reads.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        close(descriptor);
        throw FileSystemError("Not a file on disk (a device, a pipe or a folder).");
    }
    NoteFileRead({static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)}, path);
}

ReadOnlyFile::~ReadOnlyFile() { close(static_cast<int>(_handle)); }

// Loops because read may deliver less than asked for; a result below size therefore means the end
// of the file.
size_t ReadOnlyFile::Read(char* buffer, size_t size) {
    size_t total = 0;
    while (total < size) {
        ssize_t count = read(static_cast<int>(_handle), buffer + total, size - total);
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (count == 0) break;
        total += static_cast<size_t>(count);
    }
    return total;
}

// Zero stands for an empty file and for a failed query alike.
uint64_t ReadOnlyFile::Size() {
    struct stat status {};
    if (fstat(static_cast<int>(_handle), &status) == 0 && status.st_size > 0)
        return static_cast<uint64_t>(status.st_size);
    return 0;
}

std::string FoldCase(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (size_t index = 0; index < name.size();) {
        char32_t codePoint;
        size_t length = DecodeUtf8At(name, index, codePoint);
        // A byte that is not valid UTF-8 is copied unchanged, so names with the same stray bytes
        // still compare equal.
        if (length == 0) {
            folded += name[index++];
            continue;
        }
        // The table takes 16-bit values, so code points from 0x10000 up keep their case.
        AppendUtf8(folded, codePoint < 0x10000 ? windows_tables::Upcase(static_cast<char16_t>(codePoint)) : codePoint);
        index += length;
    }
    return folded;
}

const char PathSeparator = '/';

std::string NativePath(std::string_view path) {
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}
}  // namespace platform
