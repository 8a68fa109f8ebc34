#pragma once
// The parts of LogFile that each system implements, and the rules they share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log_file.hpp"

namespace platform {
// Throws OutputRefusedError when a file of this identity, size and first bytes
// (head: up to the marker's size) is not one the ownership allows to replace.
void CheckOwnership(const FileIdentity& identity, std::string_view head, uint64_t size,
                    const OutputOwnership& ownership);

// The size of the file at path, after the checks of CheckOwnership, without
// changing it; nullopt when there is none. Throws OutputRefusedError, or
// FileSystemError when it cannot be opened.
std::optional<uint64_t> InspectOwnFile(const std::string& path, const OutputOwnership& ownership);

// Renames from to to, replacing a file there; the system's reason when it refuses.
std::optional<std::string> RenameFile(const std::string& from, const std::string& to);
}  // namespace platform
