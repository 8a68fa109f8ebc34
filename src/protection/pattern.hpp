#pragma once
// A stop pattern: curves of allowed speed (km/h) over the distance (m) to a
// stop point, one per track of a table file.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AtsTable;

class Pattern {
public:
    // (distance, speed) pairs in the table's row order.
    using Track = std::vector<std::pair<double, double>>;
    using TableType = std::vector<Track>;

    static constexpr double MaximumVelocity = 1000.0;

    explicit Pattern(TableType table) : _table(std::move(table)) {}
    // Reads and converts the table file at path (relative to the module's directory).
    explicit Pattern(const std::string& path);

    // Converts every key and value of every track to a number. A text that is
    // not one raises FormatError (OverflowError beyond double) naming the file
    // and the row; a table without a speed column or with an empty track 0
    // raises InvalidOperationError, so that the table is refused at Load
    // rather than at the first stop-pattern beacon; so do distances of track 0
    // that do not ascend strictly, naming the first row out of order.
    static TableType ConvertTable(const AtsTable& table, const std::string& path);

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
    // Finds the allowed speed at remaining metres before the stop point.
    void Evaluate(double remaining);

    TableType _table;
    double _endPosition = 0.0;
    double _currentDistance = 0.0;
    double _indicatedVelocity = MaximumVelocity;
    bool _isEnabled = false;
    double _targetVelocity = MaximumVelocity;
};
