#pragma once
// A file written from start to end, as UTF-8 paths. Only the recorder writes
// files; the protection module itself never does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.hpp"

namespace platform {
class WriteOnlyFile {
public:
    enum class Mode { Replace, Append };

    // Creates the file (Replace empties an existing one; Append writes after
    // its end). Others may read it meanwhile. Throws FileSystemError.
    WriteOnlyFile(const std::string& path, Mode mode);
    ~WriteOnlyFile();
    WriteOnlyFile(const WriteOnlyFile&) = delete;
    WriteOnlyFile& operator=(const WriteOnlyFile&) = delete;

    // Writes all size bytes; throws FileSystemError.
    void Write(const char* data, size_t size);

private:
    // POSIX file descriptor or Windows HANDLE.
    intptr_t _handle;
};
}  // namespace platform
