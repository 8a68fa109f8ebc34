/*
 * Turns one protection decision into the timeline's text and, for the speed-limit beacon kinds, a
 * SpeedCheck with the numbers that were compared. A first switch on the outcome either finishes
 * the line, leaves it empty, or lets Warning, NotReached, WithinTime and Stop through to a second
 * switch on the beacon kind. A stop pattern also gets a curve sampled from the configured table.
 * Limit, speed and outcome are taken from the decision and not worked out again.
 */
#include "tools/simulator/decision_explanation.hpp"

#include <algorithm>

#include "protection/beacon_translator.hpp"
#include "protection/sf_ats.hpp"
#include "protection/type_s_controller.hpp"
#include "tools/simulator/beacon_kinds.hpp"
#include "tools/simulator/run_log.hpp"
#include "tools/simulator/stop_pattern_curve.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace {
using Kind = ProtectionDecision::Kind;

// Any kind other than the two named becomes Immediate, so call this for speed-limit beacons only.
// StopPoint and Curve are left for the stop-pattern case to fill.
SpeedCheck CheckOf(const ProtectionDecision& decision, double beaconLocation) {
    SpeedCheck check;
    check.Type = decision.BeaconKind == BeaconTypes::SpeedLimitBySignal  ? SpeedCheck::Kind::StopPattern
                 : decision.BeaconKind == BeaconTypes::SpeedLimitByPoint ? SpeedCheck::Kind::Point
                                                                         : SpeedCheck::Kind::Immediate;
    check.Location = decision.Location;
    check.BeaconLocation = beaconLocation;
    check.Limit = decision.Limit;
    check.Speed = decision.Value;
    // A warning counts as reached too, not only a stop.
    check.Reached = decision.What != Kind::NotReached;
    return check;
}

// The stop pattern from where the module checked it to the stop point, as the configured table draws it.
void DrawCurve(SpeedCheck& check, const ModuleConfiguration& configuration) {
    const auto& track = configuration.StopPattern;
    if (track.empty()) return;
    // Needs StopPoint to be set already. The minimum keeps the curve from starting beyond the stop
    // point; if the check lies past it, all samples fall on the stop point.
    double from = std::min(check.Location, check.StopPoint);
    StopPatternLookup lookup(track);
    check.Curve.reserve(401);
    for (int i = 0; i <= 400; ++i) {
        // 400 steps give 401 points with both ends included: from 1000 m to 1200 m they lie 0.5 m
        // apart.
        double x = from + (check.StopPoint - from) * i / 400.0;
        // The lookup takes the distance left to the stop point, not a location: 200 at the first
        // of those samples, 0 at the last.
        check.Curve.push_back({x, lookup.AllowedSpeed(check.StopPoint - x)});
    }
}
}  // namespace

DecisionExplanation ExplainDecision(const ProtectionDecision& decision, double beaconLocation,
                                    const ModuleConfiguration& configuration) {
    DecisionExplanation explanation;
    const std::string kind = "  " + BeaconKindName(decision.BeaconKind);
    const AtsBeaconData& beacon = decision.Beacon;
    bool stops = decision.What == Kind::Stop;
    // Returns a copy of the explanation with its line set, so that a case can finish with a single
    // return.
    auto told = [&](const std::string& what) {
        explanation.Line = kind + ": " + what;
        return explanation;
    };
    switch (decision.What) {
        case Kind::IgnoredJustInitialized: return told("ignored (the run is just initialised)");
        case Kind::IgnoredSignal: return told("ignored (its signal field is not 0)");
        case Kind::TimerStarted: return told("the departure-prevention timer starts");
        case Kind::StartUpSkipped: return told("the start-up sequence is skipped");
        case Kind::NoEffect:
            // Other beacon kinds without effect get no line at all.
            if (decision.BeaconKind != BeaconTypes::InitializationMode) return explanation;
            return told("no effect (optional is not from " + std::to_string(SfAts::StartUpSkipFrom) + " to " +
                        std::to_string(SfAts::StartUpSkipTo) + ")");
        case Kind::Warning:
        case Kind::NotReached:
        case Kind::WithinTime:
        case Kind::Stop: break;
        // The module's own log line tells these.
        case Kind::NoBeaconKind:
        case Kind::Unacknowledged:
        case Kind::ResetRefused: return explanation;
    }
    switch (decision.BeaconKind) {
        case BeaconTypes::Long:
            return told("warning; hold " + KeyName(static_cast<int32_t>(AtsKey::S)) + " while line A4 is live within " +
                        Fixed(TypeSController::AcknowledgementTime / 1000.0, 0) + " s to acknowledge");
        case BeaconTypes::Short: return told("the train is stopped at once");
        case BeaconTypes::SpeedLimitBySignal: {
            SpeedCheck check = CheckOf(decision, beaconLocation);
            // The distance counts from where the module made the check, not from beaconLocation.
            // DrawCurve reads the result, so this comes first.
            check.StopPoint = decision.Location + static_cast<double>(beacon.Distance);
            DrawCurve(check, configuration);
            explanation.Line = "  stop pattern: allowed " + Fixed(check.Limit, 1) + " km/h at " +
                               Fixed(beacon.Distance, 1) + " m before the stop point (" + Fixed(check.StopPoint, 1) +
                               " m), speed " + Fixed(check.Speed, 1) +
                               " km/h: " + (stops ? "reached, the train is stopped at once" : "below the pattern");
            // Moved only now, because the text above still reads check.
            explanation.Check = std::move(check);
            break;
        }
        case BeaconTypes::SpeedLimitImmediately:
        case BeaconTypes::SpeedLimitByPoint: {
            SpeedCheck check = CheckOf(decision, beaconLocation);
            // Reached without a stop can only be the warning here, hence the order of the tests.
            explanation.Line = "  speed check: limit " + std::to_string(beacon.Optional) + " km/h, speed " +
                               Fixed(check.Speed, 1) + " km/h: " +
                               (!check.Reached ? "below the limit"
                                : stops        ? "reached, the train is stopped at once"
                                               : "reached, warning");
            explanation.Check = std::move(check);
            break;
        }
        case BeaconTypes::IllegalDeparturePrevention:
            explanation.Line = "  departure check: allowed " + std::to_string(beacon.Optional) + " ms, timer " +
                               Fixed(decision.Value, 0) + " ms" + (decision.TimerRunning ? "" : " (never started)") +
                               ": " + (stops ? "exceeded, the train is stopped at once" : "within the time");
            break;
        default: break;
    }
    return explanation;
}
}  // namespace simulator
