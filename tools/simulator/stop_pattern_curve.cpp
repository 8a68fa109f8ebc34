#include "tools/simulator/stop_pattern_curve.hpp"

namespace simulator {
double AllowedSpeed(std::span<const PatternPoint> track, double remainingDistance, double targetSpeed) {
    double speed = track.back().Speed;
    double offset = 0.0;
    for (const auto& point : track)
        if (point.Speed >= targetSpeed) {
            offset = point.Distance;
            break;
        }
    for (const auto& point : track)
        if (point.Distance >= offset && point.Distance - offset >= remainingDistance) return point.Speed;
    return speed;
}
}  // namespace simulator
