/*
 * Keeps one process-wide list, created on first use. A file noted again under another path keeps
 * its first path, and references from FilesRead see later additions and clearing.
 */
#include "platform/file_identity.hpp"

#include <algorithm>

namespace platform {
namespace {
std::vector<FileRead>& Read() {
    static std::vector<FileRead> files;
    return files;
}
}  // namespace

const std::vector<FileRead>& FilesRead() { return Read(); }

void NoteFileRead(const FileIdentity& identity, std::string_view path) {
    std::vector<FileRead>& files = Read();
    if (std::none_of(files.begin(), files.end(), [&](const FileRead& file) { return file.Identity == identity; }))
        files.push_back({identity, std::string(path)});
}

void ForgetFilesRead() { Read().clear(); }
}  // namespace platform
