#pragma once
// What a run shows at each stop-pattern (SpeedLimitBySignal) beacon: where the
// train stopped against the stop point (the beacon's location plus its
// distance), whether the protection braked it, and how the pattern's allowed
// speed compares with the highest speed from which this train's emergency
// brake still stops it before the stop point.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/simulator/run_record.hpp"
#include "tools/simulator/scenario.hpp"

namespace simulator {

struct StopPatternMeasure {
    size_t Ordinal = 0;  // the beacon's place among the scenario's stop-pattern beacons, in file order
    std::string Name;    // its label, else "beacon <ordinal + 1>"
    double BeaconLocation = 0, StopPoint = 0;  // m
    double Allowed = 0;                        // km/h, what the pattern allows at the beacon's distance
    double Speed = 0;                          // km/h, the speed the module saw
    bool Braked = false;                       // the speed reached the pattern: the protection stops the train at once
    std::optional<double> BrakedAt;            // m, the first frame with the emergency brake from the beacon on
    std::optional<double> StoppedAt;           // m, the first stand after the beacon before the run ended
    // m before the stop point where the train stopped (negative: overrun). For
    // a train let through that did not stop before the stop point: where the
    // emergency brake applied at the beacon would have stopped it.
    std::optional<double> StopMargin;
    bool Predicted = false;  // StopMargin comes from the train model, not from the run
    double SafeSpeed = 0;    // km/h: the highest speed at the beacon from which the emergency brake stops in time
    double PatternMargin() const { return SafeSpeed - Allowed; }  // km/h; negative: the pattern is too lax here
    // The protection's failure at this beacon, "" when none.
    std::string Failure() const;
};

// The highest speed (km/h) at a beacon at beaconLocation from which the
// scenario's train, braking with its emergency brake from the first frame
// after the beacon, stops before stopPoint. The beacon is taken as passed just
// after a frame, so a whole frame step at that speed comes before the brake.
double SafeSpeed(const Scenario& scenario, double beaconLocation, double stopPoint, double gradient);

// Where the train of the scenario stops from a frame's location and speed when
// the emergency brake acts from that frame on.
double EmergencyStop(const Scenario& scenario, const FrameRecord& frame);

// The measures of every stop-pattern beacon the run passed, in the order passed.
std::vector<StopPatternMeasure> MeasureStopPatterns(const Scenario& scenario, const RunRecord& run);

// The scenario's stop-pattern beacons in file order: their labels, or "beacon <n>".
std::vector<std::string> StopPatternBeaconNames(const Scenario& scenario, const ModuleConfiguration& configuration);
}  // namespace simulator
