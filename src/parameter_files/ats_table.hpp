#pragma once
// Parsed table data: tracks of (key, value) pairs over the keys of the rows.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AtsTable {
public:
    class Track {
    public:
        using Pair = std::pair<std::string, std::string>;

        Track() = default;
        explicit Track(std::vector<Pair> pairs) : _pairs(std::move(pairs)) {}

        const std::vector<Pair>& Pairs() const { return _pairs; }
        std::vector<Pair>& Pairs() { return _pairs; }
        int32_t Length() const { return static_cast<int32_t>(_pairs.size()); }

        // IndexOutOfRangeError outside 0 to Length - 1.
        const Pair& operator[](int32_t index) const;
        // The value of the one pair whose key equals key exactly;
        // InvalidOperationError for no such pair or several.
        const std::string& operator[](std::string_view key) const;

    private:
        std::vector<Pair> _pairs;
    };

    AtsTable(std::vector<Track> tracks, std::string path) : _tracks(std::move(tracks)), _path(std::move(path)) {}

    const std::vector<Track>& Tracks() const { return _tracks; }
    int32_t Length() const { return static_cast<int32_t>(_tracks.size()); }
    // IndexOutOfRangeError outside 0 to Length - 1.
    const Track& operator[](int32_t trackIndex) const;

private:
    std::vector<Track> _tracks;
    std::string _path;
};
