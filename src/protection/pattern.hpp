#pragma once
// A stop pattern: curves of allowed speed (km/h) over the distance (m) to a
// stop point, one per track of a table file.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/locale.hpp"

class AtsTable;

class Pattern {
public:
    using Point = std::pair<double, double>;  // (distance, speed)
    // A track's points in the table's row order.
    using Track = std::span<const Point>;

    // The tracks' points in one array, track after track: a table of many
    // short tracks takes no more than its points.
    class TableType {
    public:
        TableType() = default;
        TableType(std::initializer_list<std::vector<Point>> tracks) {
            for (const auto& track : tracks) Add(track);
        }
        explicit TableType(const std::vector<std::vector<Point>>& tracks) {
            for (const auto& track : tracks) Add(track);
        }

        size_t size() const { return _ends.size(); }
        bool empty() const { return _ends.empty(); }
        Track operator[](size_t index) const {
            size_t begin = index == 0 ? 0 : _ends[index - 1];
            return Track(_points.data() + begin, _ends[index] - begin);
        }
        Track front() const { return (*this)[0]; }
        bool operator==(const TableType& other) const { return _points == other._points && _ends == other._ends; }

        // For building: room for points, then each track's points followed by EndTrack.
        void Reserve(size_t points, size_t tracks) {
            _points.reserve(points);
            _ends.reserve(tracks);
        }
        void AddPoint(Point point) { _points.push_back(point); }
        void EndTrack() { _ends.push_back(static_cast<uint32_t>(_points.size())); }

    private:
        void Add(const std::vector<Point>& track) {
            _points.insert(_points.end(), track.begin(), track.end());
            EndTrack();
        }
        std::vector<Point> _points;
        std::vector<uint32_t> _ends;  // where each track's points end
    };

    static constexpr double MaximumVelocity = 1000.0;

    explicit Pattern(TableType table) : _table(std::move(table)) {}
    // Reads and converts the table file at path (relative to the module's
    // directory), with the user's number conventions or those of format.
    explicit Pattern(const std::string& path);
    Pattern(const std::string& path, const platform::NumberFormat& format);

    // Converts every key and value of every track to a number, with the user's
    // number conventions read once. A text that is not one raises FormatError
    // (OverflowError beyond double) naming the file and the row; a table
    // without a speed column or with an empty track 0 raises
    // InvalidOperationError, so that the table is refused at Load rather than
    // at the first stop-pattern beacon; so do distances of track 0 that do not
    // ascend strictly, naming the file's line of the first row out of order.
    static TableType ConvertTable(const AtsTable& table, const std::string& path);
    static TableType ConvertTable(const AtsTable& table, const std::string& path, const platform::NumberFormat& format);

    // Activates the pattern towards a stop point distance ahead of currentPosition
    // and evaluates it with distance as the remaining distance.
    void Create(double currentPosition, double distance, double targetVelocity);
    void Reset();
    // Finds the allowed speed at currentPosition; nothing happens while inactive.
    void Update(double currentPosition);

    // The track Update uses.
    int32_t TableIndex = 0;

    const TableType& Table() const { return _table; }
    double EndPosition() const { return _endPosition; }
    double CurrentDistance() const { return _currentDistance; }
    double IndicatedVelocity() const { return _indicatedVelocity; }
    float IndicatedVelocityF() const { return static_cast<float>(_indicatedVelocity); }
    bool IsEnabled() const { return _isEnabled; }
    double TargetVelocity() const { return _targetVelocity; }

private:
    static TableType ReadTable(const std::string& path, const platform::NumberFormat& format);
    // Finds the allowed speed at remaining metres before the stop point.
    void Evaluate(double remaining);

    TableType _table;
    double _endPosition = 0.0;
    double _currentDistance = 0.0;
    double _indicatedVelocity = MaximumVelocity;
    bool _isEnabled = false;
    double _targetVelocity = MaximumVelocity;
};
