/*
 * Describes in words what a beacon makes the module do and collects the speed checks behind it.
 * BeforeFrame comes first in a frame: it derives the speed, advances the departure timer and
 * stores time and location. Explain then judges a beacon against that state, appends to checks
 * where a speed is compared, and returns the lines to print.
 */
#include "tools/simulator/beacon_explanation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/simulator/text_format.hpp"

namespace simulator {
void BeaconExplanation::BeforeFrame(int32_t timeMs, double location) {
    // The module derives its speed from the change of location; so does the tool, to tell its checks.
    // In 64 bits: the host's clock may jump or wrap between two frames.
    auto elapsedMs = static_cast<double>(int64_t{timeMs} - _lastFrameMs);
    // Keeps the former speed when time has not moved forward, which also avoids a division by 0.
    // Metres per millisecond times 3600 are km/h: 0.5 m in 20 ms gives 90.
    if (!_justInitialized && timeMs > _lastFrameMs)
        _derivedSpeed = static_cast<float>((location - _frameLocation) / elapsedMs * 3600.0);
    // A clock that stands still or runs back counts as 1 ms, and a long gap as no more than one
    // second.
    double deltaTime = _justInitialized ? 1.0 : std::clamp(elapsedMs, 1.0, 1000.0);
    if (_departureTimer) *_departureTimer += deltaTime;
    // Replaced only now, because the speed above needs the location of the previous frame.
    _frameLocation = location;
    _lastFrameMs = timeMs;
}

std::vector<std::string> BeaconExplanation::Explain(const std::string& kind, const AtsBeaconData& data,
                                                    double beaconLocation, const ModuleConfiguration& configuration,
                                                    std::vector<SpeedCheck>& checks) {
    std::vector<std::string> lines;
    // Adds the reason and returns the list, so that a caller can leave Explain in one statement.
    auto ignored = [&](const char* why) {
        lines.push_back("  " + kind + ": ignored (" + why + ")");
        return lines;
    };
    // This kind and the next come before the test of _justInitialized, so they take effect even in
    // a run just initialised.
    if (kind == "IllegalDeparturePreventionTimerStart") {
        _departureTimer = 0.0;
        lines.push_back("  " + kind + ": the departure-prevention timer starts");
        return lines;
    }
    if (kind == "InitializationMode") {
        lines.push_back("  " + kind +
                        (data.Optional / 100 == 2 ? ": the start-up sequence is skipped"
                                                  : ": no effect (optional is not from 200 to 299)"));
        return lines;
    }
    if (_justInitialized) return ignored("the run is just initialised");
    bool needsSignal =
        kind == "Long" || kind == "Short" || kind == "SpeedLimitBySignal" || kind == "IllegalDeparturePrevention";
    // Only these four kinds depend on the signal field; SpeedLimitImmediately and
    // SpeedLimitByPoint are checked whatever it holds.
    if (needsSignal && data.Signal != 0) return ignored("its signal field is not 0");
    // Travel in either direction is held against the same limits, so the sign is dropped.
    double speed = std::abs(_derivedSpeed);
    if (kind == "SpeedLimitBySignal") {
        const auto& track = configuration.StopPattern;
        if (track.empty()) {
            lines.push_back("  " + kind + ": no stop pattern is configured");
            return lines;
        }
        SpeedCheck check;
        check.Type = SpeedCheck::Kind::StopPattern;
        check.Location = _frameLocation;
        check.BeaconLocation = beaconLocation;
        // The distance counts from the train's location in this frame, not from the beacon, which
        // may lie elsewhere.
        check.StopPoint = _frameLocation + static_cast<double>(data.Distance);
        check.Limit = static_cast<float>(AllowedSpeed(track, static_cast<double>(data.Distance)));
        check.Speed = speed;
        // The pattern from where the module checked it to the stop point.
        double from = std::min(check.Location, check.StopPoint);
        StopPatternLookup lookup(track);
        check.Curve.reserve(401);
        // Takes 401 points in 400 equal steps, both ends included, so i = 200 is halfway. With a
        // negative distance, from is the stop point itself and all points coincide.
        for (int i = 0; i <= 400; ++i) {
            double x = from + (check.StopPoint - from) * i / 400.0;
            check.Curve.push_back({x, lookup.AllowedSpeed(check.StopPoint - x)});
        }
        lines.push_back("  stop pattern: allowed " + Fixed(check.Limit, 1) + " km/h at " + Fixed(data.Distance, 1) +
                        " m before the stop point (" + Fixed(check.StopPoint, 1) + " m), speed " + Fixed(speed, 1) +
                        " km/h: " + (check.Reached() ? "reached, the train is stopped at once" : "below the pattern"));
        // Moved only after the line above has read check, as the move may empty its curve.
        checks.push_back(std::move(check));
    } else if (kind == "SpeedLimitImmediately" || kind == "SpeedLimitByPoint") {
        SpeedCheck check;
        check.Type = kind == "SpeedLimitByPoint" ? SpeedCheck::Kind::Point : SpeedCheck::Kind::Immediate;
        check.Location = _frameLocation;
        check.BeaconLocation = beaconLocation;
        check.Limit = static_cast<float>(data.Optional);
        check.Speed = speed;
        lines.push_back(
            "  speed check: limit " + std::to_string(data.Optional) + " km/h, speed " + Fixed(speed, 1) + " km/h: " +
            (check.Reached() ? (check.Type == SpeedCheck::Kind::Point ? "reached, warning"
                                                                      : "reached, the train is stopped at once")
                             : "below the limit"));
        checks.push_back(std::move(check));
    } else if (kind == "IllegalDeparturePrevention") {
        // A timer that was never started counts as 0, so any allowed time of 0 or more passes. The
        // comparison is strict: 5000 ms allowed with the timer at 5000 is still within the time.
        double timer = _departureTimer.value_or(0.0);
        bool stops = static_cast<double>(data.Optional) < timer;
        lines.push_back("  departure check: allowed " + std::to_string(data.Optional) + " ms, timer " +
                        Fixed(timer, 0) + " ms" + (_departureTimer ? "" : " (never started)") + ": " +
                        (stops ? "exceeded, the train is stopped at once" : "within the time"));
    } else if (kind == "Long") {
        lines.push_back("  " + kind + ": warning; hold S while line A4 is live within 5 s to acknowledge");
    } else if (kind == "Short") {
        lines.push_back("  " + kind + ": the train is stopped at once");
    }
    return lines;
}
}  // namespace simulator
