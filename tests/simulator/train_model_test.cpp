/*
 * Drives the train model with fixed handles for a given time and compares speed and location with
 * values worked out by hand. Each case builds a new train, so no state passes between them. Speeds
 * are in km/h and locations in metres, hence the divisions by 3.6.
 */
#include <gtest/gtest.h>

#include "tools/simulator/train_model.hpp"

using namespace simulator;

namespace {
// The rates are in km/h per second and stand in notch order, starting with notch 1.
TrainModelSpec Spec() {
    TrainModelSpec spec;
    spec.Acceleration = {1.0, 2.0};
    spec.Deceleration = {1.0, 2.0, 3.0};
    spec.EmergencyDeceleration = 5.0;
    return spec;
}
// The first two numbers are the brake and power notches and match the list lengths above, so brake
// 4 is one beyond the service notches.
const AtsVehicleSpec Vehicle{3, 2, 1, 3, 1};

// Runs the model for seconds in 10 ms steps.
void Drive(TrainModel& train, AtsHandles handles, double seconds) {
    // Adding 0.5 rounds the step count, so a product just under a whole number does not lose a
    // step.
    for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) train.Step(handles, 0.01);
}
}  // namespace

TEST(TrainModel, MovesUnderTheReturnedHandles) {
    struct Case {
        const char* name;
        double startSpeed;
        double gradient;
        AtsHandles handles;  // brake, power, reverser
        double seconds;
        double speed;     // km/h afterwards
        double location;  // m afterwards
        double decelerationFactor = 1;
    };
    // Locations are average speed times time: braking from 30 to 24 km/h in 2 s covers 27 / 3.6 *
    // 2 = 15 m. In the stopping case 10 km/h at 5 km/h/s is gone after 2 s, and the other 3 s must
    // add nothing.
    const Case cases[] = {
        {"constant speed", 36, 0, {0, 0, 1, 0}, 1, 36, 10},
        {"power notch 2 forward", 0, 0, {0, 2, 1, 0}, 2, 4, 4.0 / 3.6 * 2 / 2},
        {"power backward", 0, 0, {0, 1, -1, 0}, 1, -1, -0.5 / 3.6},
        {"no traction in neutral", 0, 0, {0, 2, 0, 0}, 1, 0, 0},
        {"no traction while braking", 0, 0, {1, 2, 1, 0}, 1, 0, 0},
        {"service brake notch 3", 30, 0, {3, 0, 1, 0}, 2, 24, (30 + 24) / 2.0 / 3.6 * 2},
        {"brake beyond the notches is the emergency brake", 30, 0, {4, 0, 1, 0}, 2, 20, (30 + 20) / 2.0 / 3.6 * 2},
        {"a brake stops the train and never reverses it", 10, 0, {4, 0, 1, 0}, 5, 0, 10 * 2 / 2.0 / 3.6},
        {"a standing train rolls back down a gradient", 0, 10, {0, 0, 0, 0}, 1, -0.353, -0.353 / 2 / 3.6},
        {"a brake holds a standing train on the gradient", 0, 10, {1, 0, 0, 0}, 1, 0, 0},
        {"the deceleration factor scales a service notch", 30, 0, {3, 0, 1, 0}, 2, 27, (30 + 27) / 2.0 / 3.6 * 2, 0.5},
        {"and the emergency brake", 30, 0, {4, 0, 1, 0}, 2, 25, (30 + 25) / 2.0 / 3.6 * 2, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrainModelSpec spec = Spec();
        spec.StartSpeed = c.startSpeed;
        spec.Gradient = c.gradient;
        spec.DecelerationFactor = c.decelerationFactor;
        TrainModel train(spec, Vehicle);
        Drive(train, c.handles, c.seconds);
        EXPECT_NEAR(train.Speed(), c.speed, 0.01);
        EXPECT_NEAR(train.Location(), c.location, 0.02);
    }
}

TEST(TrainModel, GradientChangesTakeEffect) {
    TrainModel train(Spec(), Vehicle);
    train.SetGradient(-20);  // downhill
    Drive(train, {0, 0, 0, 0}, 1);
    // 20 per mille of gravity, 0.196 m/s², is 0.706 km/h gained in one second.
    EXPECT_NEAR(train.Speed(), 0.706, 0.001);
    EXPECT_DOUBLE_EQ(train.Gradient(), -20);
}
