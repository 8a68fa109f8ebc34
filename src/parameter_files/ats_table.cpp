/*
 * Builds the storage behind tables and tracks made from pairs, and gives checked access to both. A
 * track is a window of cells, given by its first cell and a length, into storage it shares with
 * its table, so handing one out copies no text. TrackStarts holds one entry more than there are
 * tracks, which lets neighbouring entries give each track's bounds.
 */
#include "parameter_files/ats_table.hpp"

#include <optional>

#include "platform/ats_error.hpp"
#include "platform/unicode.hpp"

namespace {
// Appends pairs as rows of their own and as one track's cells.
void AppendTrack(AtsTable::Storage& storage, const std::vector<std::pair<std::string, std::string>>& pairs) {
    // For the pairs ("a", "1,2") and ("b", "") Text becomes "a1,2b": the first value starts at 1
    // with length 3, the second at 5 with length 0. Row.Line stays 0, as these rows come from no
    // file.
    for (const auto& [key, value] : pairs) {
        AtsTable::Storage::Row row;
        row.KeyStart = static_cast<uint32_t>(storage.Text.size());
        row.KeyLength = static_cast<uint32_t>(key.size());
        row.Length = row.KeyLength;
        storage.Text += key;
        AtsTable::Storage::Cell cell;
        cell.Row = static_cast<uint32_t>(storage.Rows.size());
        cell.ValueStart = static_cast<uint32_t>(storage.Text.size());
        storage.Text += value;
        // ValueOf looks lengths up by the cell's position in Cells, so both vectors must grow
        // together.
        storage.ValueLengths.push_back(static_cast<uint32_t>(value.size()));
        storage.Rows.push_back(row);
        storage.Cells.push_back(cell);
    }
    // Closes this track and opens the next, which is why callers push a 0 before the first track.
    storage.TrackStarts.push_back(static_cast<uint32_t>(storage.Cells.size()));
}
}  // namespace

AtsTable::Track::Track(const std::vector<std::pair<std::string, std::string>>& pairs) {
    auto storage = std::make_shared<Storage>();
    storage->TrackStarts.push_back(0);
    AppendTrack(*storage, pairs);
    _length = static_cast<uint32_t>(storage->Cells.size());
    _storage = std::move(storage);
}

// The members are read through _storage because the parameter has been moved from. The index is
// not checked here; with TrackStarts {0, 3, 5}, track 1 starts at cell 3 and has length 2.
AtsTable::Track::Track(std::shared_ptr<const Storage> storage, size_t trackIndex)
    : _storage(std::move(storage)),
      _first(_storage->TrackStarts[trackIndex]),
      _length(_storage->TrackStarts[trackIndex + 1] - _storage->TrackStarts[trackIndex]) {}

void AtsTable::Track::CheckIndex(int32_t index) const {
    if (index < 0 || index >= Length())
        throw IndexOutOfRangeError("AtsTable.Track: The index " + std::to_string(index) +
                                   " is out of range; the track has " + std::to_string(Length()) + " pairs.");
}

AtsTable::Track::Pair AtsTable::Track::operator[](int32_t index) const {
    // Also protects a default-built track, which has no storage: its length is 0, so every index
    // throws.
    CheckIndex(index);
    return *Iterator(_storage.get(), First() + index);
}

int32_t AtsTable::Track::Line(int32_t index) const {
    CheckIndex(index);
    return _storage->Rows[First()[index].Row].Line;
}

std::string_view AtsTable::Track::operator[](std::string_view key) const {
    std::optional<std::string_view> match;
    // Runs through the whole track even after a match, since a later duplicate must raise an
    // error.
    for (const auto& [pairKey, value] : Pairs()) {
        if (pairKey != key) continue;
        if (match)
            throw InvalidOperationError("AtsTable.Track: The key '" + platform::Abbreviated(key) +
                                        "' occurs more than once in the track.");
        match = value;
    }
    if (!match)
        throw InvalidOperationError("AtsTable.Track: The key '" + platform::Abbreviated(key) +
                                    "' does not exist in the track.");
    return *match;
}

AtsTable::AtsTable(std::shared_ptr<const Storage> storage, std::string path)
    : _storage(std::move(storage)), _path(std::move(path)) {}

AtsTable::AtsTable(const std::vector<Track>& tracks, std::string path) : _path(std::move(path)) {
    auto storage = std::make_shared<Storage>();
    storage->TrackStarts.push_back(0);
    for (const Track& track : tracks) {
        std::vector<std::pair<std::string, std::string>> pairs;
        // Copied as strings because the tracks may refer to different storages. Line numbers are
        // not carried over, so Line gives 0 for the new tracks.
        for (const auto& [key, value] : track.Pairs()) pairs.emplace_back(key, value);
        AppendTrack(*storage, pairs);
    }
    _storage = std::move(storage);
}

int32_t AtsTable::Length() const { return _storage ? static_cast<int32_t>(_storage->TrackStarts.size()) - 1 : 0; }

AtsTable::Track AtsTable::operator[](int32_t trackIndex) const {
    if (trackIndex < 0 || trackIndex >= Length())
        throw IndexOutOfRangeError("AtsTable: The track index " + std::to_string(trackIndex) +
                                   " is out of range; the table has " + std::to_string(Length()) + " tracks.");
    return Track(_storage, static_cast<size_t>(trackIndex));
}
