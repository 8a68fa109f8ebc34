/*
 * Pairs a run's stop-pattern checks with the scenario's beacons and measures how far before the
 * stop point the train stood. The stand comes from the run's frames or, when a train let through
 * did not stop in time, from a train model braked to a stand. The same model drives the search for
 * the highest speed that still stops. Beacons are numbered in file order for measures and names
 * alike, so an ordinal fits both lists while the configuration is the same.
 */
#include "tools/simulator/stop_measures.hpp"

#include <algorithm>
#include <cmath>

#include "protection/beacon_translator.hpp"
#include "tools/simulator/beacon_kinds.hpp"
#include "tools/simulator/text_format.hpp"
#include "tools/simulator/train_model.hpp"

namespace simulator {
namespace {
std::string StopPatternKind() { return BeaconKindName(BeaconTypes::SpeedLimitBySignal); }
// A braking that lasts longer than this never ends (a train held by nothing on a steep descent).
constexpr int MaximumBrakingSteps = 1'000'000;

// A kind written on the beacon decides alone; otherwise one matching kind among those configured
// for its type is enough. Beacons not triggered by location are left out, since checks are matched
// by location.
bool IsStopPatternBeacon(const ScheduledAction& item, const ModuleConfiguration& configuration) {
    const auto* beacon = std::get_if<BeaconAction>(&item.What);
    if (!beacon || item.At.Type != Trigger::Kind::Location) return false;
    if (beacon->Kind) return *beacon->Kind == StopPatternKind();
    for (const auto& kind : configuration.KindsOfBeacon(beacon->Data.Type))
        if (kind == StopPatternKind()) return true;
    return false;
}

// The scenario's stop-pattern beacons in file order.
std::vector<const ScheduledAction*> StopPatternBeacons(const Scenario& scenario,
                                                       const ModuleConfiguration& configuration) {
    // The pointers lead into scenario.Line, so they hold only while the scenario lives and its
    // list is unchanged.
    std::vector<const ScheduledAction*> beacons;
    for (const auto& item : scenario.Line)
        if (IsStopPatternBeacon(item, configuration)) beacons.push_back(&item);
    std::stable_sort(beacons.begin(), beacons.end(), [](const ScheduledAction* a, const ScheduledAction* b) {
        return a->Source.Line < b->Source.Line;
    });
    return beacons;
}

std::string NameOf(const ScheduledAction& item, size_t ordinal) {
    return item.Label.empty() ? "beacon " + std::to_string(ordinal + 1) : item.Label;
}

// Where the train stops braking with the emergency brake from location at speed.
double BrakeToStand(const Scenario& scenario, double location, double speed, double gradient) {
    // Only the emergency brake acts: the notch lists need no copies.
    TrainModelSpec spec;
    spec.EmergencyDeceleration = scenario.Train.EmergencyDeceleration;
    spec.Resistance = scenario.Train.Resistance;
    spec.DecelerationFactor = scenario.Train.DecelerationFactor;
    spec.StartLocation = location;
    spec.StartSpeed = speed;
    spec.Gradient = gradient;
    TrainModel train(spec, scenario.Vehicle);
    AtsHandles emergency{};
    emergency.Brake = scenario.Vehicle.BrakeNotches + 1;
    emergency.Reverser = speed >= 0 ? 1 : -1;
    double dt = scenario.StepMs / 1000.0;
    // A start speed of 0 or below takes no step and gives the start location back. At the step
    // limit the location reached so far is returned.
    for (int i = 0; i < MaximumBrakingSteps && train.Speed() > 0; ++i) train.Step(emergency, dt);
    return train.Location();
}
}  // namespace

std::string StopPatternMeasure::Failure() const {
    // Without a margin, only a braked train that never stood counts as a failure.
    if (!StopMargin) {
        if (Braked)
            return Name + ": braked at " + Fixed(Speed, 1) + " km/h, but the train did not stop before the run ended";
        return {};
    }
    // Standing exactly on the stop point passes.
    if (*StopMargin >= 0) return {};
    std::string overrun = Fixed(-*StopMargin, 1) + " m beyond the stop point (" + Fixed(StopPoint, 1) + " m)";
    if (Predicted)
        return Name + ": let through at " + Fixed(Speed, 1) + " km/h (the pattern allows " + Fixed(Allowed, 1) +
               " km/h), where even the emergency brake stops " + overrun;
    return Name + ": stopped " + overrun + (Braked ? ", braked at " + Fixed(Speed, 1) + " km/h" : "");
}

double SafeSpeed(const Scenario& scenario, double beaconLocation, double stopPoint, double gradient) {
    double dt = scenario.StepMs / 1000.0;
    auto stops = [&](double speed) {
        // The way run in the frame before the brake acts: 72 km/h with 50 ms steps is 72 * 0.05 /
        // 3.6 = 1 m.
        return BrakeToStand(scenario, beaconLocation + speed * dt / 3.6, speed, gradient) <= stopPoint;
    };
    if (!stops(0.0)) return 0.0;
    // Bisection: low always stops in time and high never does, so low is returned. Fifty halvings
    // shrink the 1000 km/h range far below any printed digit.
    double low = 0.0, high = 1000.0;
    if (stops(high)) return high;
    for (int i = 0; i < 50; ++i) {
        double middle = (low + high) / 2;
        (stops(middle) ? low : high) = middle;
    }
    return low;
}

// Unlike SafeSpeed, adds no frame step before the brake, and keeps the frame's gradient all the
// way.
double EmergencyStop(const Scenario& scenario, const FrameRecord& frame) {
    return BrakeToStand(scenario, frame.Location, frame.Speed, frame.Gradient);
}

std::vector<std::string> StopPatternBeaconNames(const Scenario& scenario, const ModuleConfiguration& configuration) {
    std::vector<std::string> names;
    auto beacons = StopPatternBeacons(scenario, configuration);
    for (size_t i = 0; i < beacons.size(); ++i) names.push_back(NameOf(*beacons[i], i));
    return names;
}

std::vector<StopPatternMeasure> MeasureStopPatterns(const Scenario& scenario, const RunRecord& run) {
    std::vector<StopPatternMeasure> measures;
    auto beacons = StopPatternBeacons(scenario, run.Configuration);
    // Each beacon answers one check, so two beacons at the same location go to two checks, in file
    // order.
    std::vector<bool> used(beacons.size(), false);
    for (const auto& check : run.Checks) {
        if (check.Type != SpeedCheck::Kind::StopPattern) continue;
        StopPatternMeasure measure;
        // The scenario's beacon at the checked location.
        measure.Ordinal = beacons.size();
        for (size_t i = 0; i < beacons.size(); ++i)
            if (!used[i] && beacons[i]->At.Value == check.BeaconLocation) {
                used[i] = true;
                measure.Ordinal = i;
                break;
            }
        // The list's size means that no beacon matched; such a check gets no measure.
        if (measure.Ordinal == beacons.size()) continue;
        measure.Name = NameOf(*beacons[measure.Ordinal], measure.Ordinal);
        // The check may lie a little past the beacon, so its distance is laid off from the beacon:
        // a check at 50.8 m with its stop point at 150.8 m gives 100 m, hence 150 m for a beacon
        // at 50 m.
        double distance = check.StopPoint - check.Location;
        measure.BeaconLocation = check.BeaconLocation;
        measure.StopPoint = check.BeaconLocation + distance;
        measure.Allowed = check.Limit;
        measure.Speed = check.Speed;
        measure.Braked = check.Reached;

        const FrameRecord* atCheck = nullptr;
        bool moved = false;
        for (const auto& frame : run.Frames) {
            if (frame.TimeMs < check.TimeMs) continue;
            if (!atCheck) atCheck = &frame;
            if (frame.EmergencyBrake && !measure.BrakedAt) measure.BrakedAt = frame.Location;
            // A train still standing at the check has not stopped for this beacon; it must move
            // first.
            if (frame.Speed != 0) moved = true;
            if (frame.Speed == 0 && moved) {
                measure.StoppedAt = frame.Location;
                break;
            }
        }
        double gradient = atCheck ? atCheck->Gradient : scenario.Train.Gradient;
        measure.SafeSpeed = SafeSpeed(scenario, measure.BeaconLocation, measure.StopPoint, gradient);
        // A braked train's stand counts even as an overrun, an unbraked one's only up to the stop
        // point. With the stop point at 150 m, an unbraked stand at 140 m gives 10 m, while one at
        // 400 m leads to the prediction below.
        if (measure.StoppedAt && (measure.Braked || *measure.StoppedAt <= measure.StopPoint)) {
            measure.StopMargin = measure.StopPoint - *measure.StoppedAt;
        } else if (!measure.Braked && atCheck) {
            measure.StopMargin = measure.StopPoint - EmergencyStop(scenario, *atCheck);
            measure.Predicted = true;
        }
        measures.push_back(std::move(measure));
    }
    return measures;
}
}  // namespace simulator
