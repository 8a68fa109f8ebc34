#pragma once
// Names that lie near a name the author wrote: for a missing file, the file
// of the folder that was most likely meant.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace simulator {
// The number of single-character insertions, deletions and substitutions between a and b.
size_t EditDistance(std::string_view a, std::string_view b);

// The file of folder whose name is nearest to name: the same name with another
// extension, or an extension more, or at most two characters apart (letter
// case aside). None when no file is that near.
std::optional<std::string> NearFileName(const std::filesystem::path& folder, const std::string& name);
}  // namespace simulator
