#pragma once
// The speed a stop pattern allows, computed from the configured table the way
// the protection behaviour does it, since the module does not report it.
#include <span>

#include "protection/pattern.hpp"

namespace simulator {
struct PatternPoint {
    double Distance = 0;  // m to the stop point
    double Speed = 0;     // km/h
};

// The allowed speed at remainingDistance (m) before the stop point for a target
// speed (km/h) at that point: distances count from the first point whose speed
// reaches the target, and the first point at or beyond the remaining distance
// gives the speed; beyond the last point its speed stands. The track must hold
// at least one point.
double AllowedSpeed(std::span<const PatternPoint> track, double remainingDistance, double targetSpeed = 0.0);

// The same for many distances of one track, the protection's pattern built once.
class StopPatternLookup {
public:
    explicit StopPatternLookup(std::span<const PatternPoint> track);
    double AllowedSpeed(double remainingDistance, double targetSpeed = 0.0);

private:
    Pattern _pattern;
};
}  // namespace simulator
