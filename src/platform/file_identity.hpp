#pragma once
// Which file on disk a path names: device and inode on POSIX, volume serial
// number and file index on Windows. Every spelling of one file (letter case,
// trailing dots and blanks, links, hard links, short names, "::$DATA") has
// the same identity, so an output can be told apart from every input by it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct FileIdentity {
    uint64_t Volume = 0;
    uint64_t Index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (links followed, the path rules of
// file_system.hpp applied), or nullopt when nothing can be opened there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// A file that was read, with the path it was opened by.
struct FileRead {
    FileIdentity Identity;
    std::string Path;
};

// The files ReadOnlyFile opened since the last ForgetFilesRead, each once:
// what the files the module writes must never replace. Used on the host's
// thread only, like everything the exports do.
const std::vector<FileRead>& FilesRead();
void NoteFileRead(const FileIdentity& identity, std::string_view path);
void ForgetFilesRead();
}  // namespace platform
