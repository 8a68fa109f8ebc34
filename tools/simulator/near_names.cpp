/*
 * Finds the regular file in a folder whose name is closest to a wanted one. NearFileName compares
 * case-folded names by EditDistance, counts a matching stem as distance 0, and returns the name as
 * the folder spells it.
 */
#include "tools/simulator/near_names.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/file_system.hpp"
#include "tools/simulator/run_folder.hpp"

namespace simulator {
size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the distance table is enough: row[j] is the distance from the part of a handled
    // so far to the first j characters of b, and diagonal saves the value that the previous step
    // overwrote. For "ab" and "b" the row goes 0 1, then 1 1, then 2 1, giving 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {
std::string Stem(const std::string& name) {
    size_t dot = name.rfind('.');
    // A leading dot starts no extension, so ".txt" is its own stem.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
}  // namespace

std::optional<std::string> NearFileName(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return std::nullopt;
    const std::string wanted = platform::FoldCase(name);
    std::optional<std::string> nearest;
    // One above the largest distance accepted, since a candidate must be below it to be taken
    // first.
    size_t best = 3;
    for (const auto& entry : entries) {
        if (!entry.is_regular_file(error)) continue;
        std::string candidate = PathText(entry.path().filename());
        std::string folded = platform::FoldCase(candidate);
        if (folded == wanted) continue;
        size_t distance = EditDistance(folded, wanted);
        // Another extension, or one more (a "PluginParameters.txt.txt" that hides its second one).
        if (Stem(folded) == Stem(wanted) || Stem(folded) == wanted) distance = 0;
        // Ties go to the name that sorts first, because directory iteration has no specified
        // order.
        if (distance < best || (distance == best && nearest && candidate < *nearest)) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}
}  // namespace simulator
