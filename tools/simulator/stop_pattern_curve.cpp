/*
 * Builds the protection's own pattern from the table's points and asks it for the allowed speed,
 * so that simulator and protection share one calculation.
 */
#include "tools/simulator/stop_pattern_curve.hpp"

namespace simulator {
namespace {
Pattern::TableType TableOf(std::span<const PatternPoint> track) {
    std::vector<Pattern::Point> points;
    for (const auto& point : track) points.emplace_back(point.Distance, point.Speed);
    return Pattern::TableType{std::move(points)};
}
}  // namespace

StopPatternLookup::StopPatternLookup(std::span<const PatternPoint> track) : _pattern(TableOf(track)) {}

// Each call activates the stored pattern anew and so changes it: one lookup must not serve two
// threads at once.
double StopPatternLookup::AllowedSpeed(double remainingDistance, double targetSpeed) {
    // The protection's own pattern, activated with the stop point remainingDistance ahead.
    _pattern.Create(0.0, remainingDistance, targetSpeed);
    return _pattern.IndicatedVelocity();
}

double AllowedSpeed(std::span<const PatternPoint> track, double remainingDistance, double targetSpeed) {
    return StopPatternLookup(track).AllowedSpeed(remainingDistance, targetSpeed);
}
}  // namespace simulator
