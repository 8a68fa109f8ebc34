#pragma once
// Curves of one kind (pitch or volume) for the tracks of a motor noise:
// curve i of a table drives the track numbered i.
#include <cstdint>
#include <utility>
#include <vector>

class AtsTable;

class AtsMotorNoiseTable {
public:
    // A piecewise-linear curve over points (Key = x, Value = y).
    class Track {
    public:
        using Point = std::pair<float, float>;

        // Keeps the points in the order given; they are expected sorted by x.
        explicit Track(std::vector<Point> pairs) : _pairs(std::move(pairs)) {}

        const std::vector<Point>& Pairs() const { return _pairs; }

        // 0.0 without points; y0 with one point; 0.0 below the first x;
        // otherwise the line through the first segment whose right end is
        // at or beyond x, the last segment beyond the last x. Computed in
        // single precision; allocates nothing.
        float Item(float x) const;

    private:
        std::vector<Point> _pairs;
    };

    // No curves.
    AtsMotorNoiseTable() = default;
    explicit AtsMotorNoiseTable(std::vector<Track> tracks) : _tracks(std::move(tracks)) {}
    // One curve per track of table: keys and values read in the
    // floating-point number syntax (FormatError, OverflowError), points
    // sorted by x with a stable sort.
    explicit AtsMotorNoiseTable(const AtsTable& table);

    const std::vector<Track>& Tracks() const { return _tracks; }
    // IndexOutOfRangeError outside 0 to Length() - 1.
    const Track& Item(int32_t index) const;
    int32_t Length() const { return static_cast<int32_t>(_tracks.size()); }

private:
    std::vector<Track> _tracks;
};
