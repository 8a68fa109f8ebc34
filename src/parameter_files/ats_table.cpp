#include "parameter_files/ats_table.hpp"

#include "platform/ats_error.hpp"
#include "platform/unicode.hpp"

const AtsTable::Track::Pair& AtsTable::Track::operator[](int32_t index) const {
    if (index < 0 || index >= Length())
        throw IndexOutOfRangeError("AtsTable.Track: The index " + std::to_string(index) +
                                   " is out of range; the track has " + std::to_string(Length()) + " pairs.");
    return _pairs[static_cast<size_t>(index)];
}

const std::string& AtsTable::Track::operator[](std::string_view key) const {
    const Pair* match = nullptr;
    for (const auto& pair : _pairs) {
        if (pair.first != key) continue;
        if (match != nullptr)
            throw InvalidOperationError("AtsTable.Track: The key '" + platform::Abbreviated(key) +
                                        "' occurs more than once in the track.");
        match = &pair;
    }
    if (match == nullptr)
        throw InvalidOperationError("AtsTable.Track: The key '" + platform::Abbreviated(key) +
                                    "' does not exist in the track.");
    return match->second;
}

const AtsTable::Track& AtsTable::operator[](int32_t trackIndex) const {
    if (trackIndex < 0 || trackIndex >= Length())
        throw IndexOutOfRangeError("AtsTable: The track index " + std::to_string(trackIndex) +
                                   " is out of range; the table has " + std::to_string(Length()) + " tracks.");
    return _tracks[static_cast<size_t>(trackIndex)];
}
