#include "protection/pattern.hpp"

#include "runtime/ats_error.hpp"

void Pattern::Create(double currentPosition, double distance, double targetVelocity) {
    Reset();
    _endPosition = currentPosition + distance;
    _targetVelocity = targetVelocity;
    _isEnabled = true;
    Update(currentPosition);
}

void Pattern::Reset() {
    _isEnabled = false;
    _indicatedVelocity = MaximumVelocity;
    _endPosition = 0.0;
    _currentDistance = 0.0;
    _targetVelocity = MaximumVelocity;
}

void Pattern::Update(double currentPosition) {
    if (!_isEnabled) return;
    if (TableIndex < 0 || static_cast<size_t>(TableIndex) >= _table.size())
        throw IndexOutOfRangeError("Pattern: The track does not exist: " + std::to_string(TableIndex));
    const Track& track = _table[static_cast<size_t>(TableIndex)];
    if (track.empty())
        throw InvalidOperationError("Pattern: The track has no points: " + std::to_string(TableIndex));

    double indicated = track.back().second;
    double remaining = _endPosition - currentPosition;

    // Distances count from the first point whose speed reaches the target.
    double offset = 0.0;
    for (const auto& [distance, speed] : track) {
        if (speed >= _targetVelocity) {
            offset = distance;
            break;
        }
    }
    for (const auto& [distance, speed] : track) {
        if (distance >= offset && distance - offset >= remaining) {
            indicated = speed;
            break;
        }
    }
    _indicatedVelocity = indicated;
    _currentDistance = remaining;
}

Pattern::Pattern(const std::string& path) {
    throw InvalidOperationError("Pattern: Table files cannot be read yet: " + path);
}
