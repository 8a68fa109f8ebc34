#pragma once
// A simple train: constant acceleration per power notch, constant deceleration
// per brake notch and for the emergency brake, a gradient and a constant
// running resistance. Speeds in km/h (positive forward), accelerations in km/h/s.
#include "runtime/ats_records.hpp"
#include "tools/simulator/scenario.hpp"

namespace simulator {
class TrainModel {
public:
    TrainModel(const TrainModelSpec& spec, const AtsVehicleSpec& vehicle);

    // Moves the train by dtSeconds under the handles the module returned.
    // Traction pulls in the reverser's direction while no brake is applied;
    // brakes and resistance act against the motion and hold a standing train
    // unless traction or the gradient overcome them.
    void Step(const AtsHandles& handles, double dtSeconds);

    double Location() const { return _location; }
    double Speed() const { return _speed; }
    double Gradient() const { return _gradient; }
    void SetGradient(double perMille) { _gradient = perMille; }

    // Deceleration of a brake position in km/h/s (0 when released), the deceleration factor applied.
    double BrakeDeceleration(int32_t brake) const;
    // Acceleration of a power notch in km/h/s (0 for notch 0).
    double TractionAcceleration(int32_t power) const;

private:
    TrainModelSpec _spec;
    AtsVehicleSpec _vehicle;
    double _location;
    double _speed;
    double _gradient;
};
}  // namespace simulator
