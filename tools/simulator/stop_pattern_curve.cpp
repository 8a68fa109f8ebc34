#include "tools/simulator/stop_pattern_curve.hpp"

#include "protection/pattern.hpp"

namespace simulator {
double AllowedSpeed(std::span<const PatternPoint> track, double remainingDistance, double targetSpeed) {
    // The protection's own pattern, activated with the stop point remainingDistance ahead.
    std::vector<Pattern::Point> points;
    for (const auto& point : track) points.emplace_back(point.Distance, point.Speed);
    Pattern pattern(Pattern::TableType{std::move(points)});
    pattern.Create(0.0, remainingDistance, targetSpeed);
    return pattern.IndicatedVelocity();
}
}  // namespace simulator
