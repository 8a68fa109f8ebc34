/*
 * Moves a train along the line one time step at a time. Step turns the handle positions into
 * accelerations through the two lookups, adds gravity and resistance, and then updates speed
 * (signed, km/h) and location (metres), which nothing else here changes.
 */
#include "tools/simulator/train_model.hpp"

#include <algorithm>
#include <cmath>

namespace simulator {
namespace {
// Gravity along a gradient of one per mille, in km/h/s.
constexpr double GravityPerMille = 9.80665 * 3.6 / 1000.0;

double Sign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }
}  // namespace

TrainModel::TrainModel(const TrainModelSpec& spec, const AtsVehicleSpec& vehicle)
    : _spec(spec),
      _vehicle(vehicle),
      _location(spec.StartLocation),
      _speed(spec.StartSpeed),
      _gradient(spec.Gradient) {}

double TrainModel::BrakeDeceleration(int32_t brake) const {
    if (brake <= 0) return 0;
    // A notch above the vehicle's brake notches means emergency braking, as does any notch when
    // the table is empty. A normal notch beyond the table uses its last entry.
    if (brake > _vehicle.BrakeNotches || _spec.Deceleration.empty())
        return _spec.EmergencyDeceleration * _spec.DecelerationFactor;
    size_t notch = std::min(static_cast<size_t>(brake), _spec.Deceleration.size());
    return _spec.Deceleration[notch - 1] * _spec.DecelerationFactor;
}

double TrainModel::TractionAcceleration(int32_t power) const {
    if (power <= 0 || _spec.Acceleration.empty()) return 0;
    size_t notch = std::min(static_cast<size_t>(power), _spec.Acceleration.size());
    return _spec.Acceleration[notch - 1];
}

void TrainModel::Step(const AtsHandles& handles, double dtSeconds) {
    double traction = handles.Brake > 0 ? 0.0 : TractionAcceleration(handles.Power) * Sign(handles.Reverser);
    // A positive gradient is a climb: 10 per mille gives about -0.35 km/h/s.
    double gravity = -_gradient * GravityPerMille;
    double resisting = BrakeDeceleration(handles.Brake) + _spec.Resistance;
    double before = _speed;
    double after;
    if (before != 0) {
        after = before + (traction + gravity - Sign(before) * resisting) * dtSeconds;
        // Brakes and resistance stop the train; they never drive it backwards.
        if (Sign(after) != Sign(before)) after = 0;
    } else {
        double driving = traction + gravity;
        // A standing train moves only if the driving force exceeds brakes and resistance, and then
        // only by the excess.
        after = std::abs(driving) > resisting ? (driving - Sign(driving) * resisting) * dtSeconds : 0.0;
    }
    // Uses the mean speed of the step; dividing by 3.6 turns km/h into m/s. From 36 to 34 km/h in
    // 0.1 s it moves about 0.97 m.
    _location += (before + after) / 2.0 * dtSeconds / 3.6;
    _speed = after;
}
}  // namespace simulator
