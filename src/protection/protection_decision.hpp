#pragma once
// What the protection decided and why: at each beacon row it handles, at a
// beacon that no row takes, when a warning goes unacknowledged, and when a
// reset is refused. The behaviour fills it from what it compared anyway; the
// decisions that brake or refuse become an Information line of the log, and an
// in-process observer (a test, a tool) may take every one. A tool that drives
// the module from its file asks for every one in the log as a trace line
// (TraceText), which it reads back into the same record (FromTraceText).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ats_records.hpp"

// One comparison of a check at a beacon: the speed (km/h) or time (ms) found,
// the limit it was compared with, and whether it reached the limit.
struct ProtectionComparison {
    double Value = 0.0;
    double Limit = 0.0;
    bool Reached = false;
};

struct ProtectionDecision {
    enum class Kind : uint8_t {
        IgnoredJustInitialized,  // a beacon before the run's first frame
        IgnoredSignal,           // a beacon whose kind acts only at signal 0
        Warning,                 // the S warning starts (Long, or a point speed check reached)
        NotReached,              // a speed check or the stop pattern: the speed is below the limit
        WithinTime,              // the departure check: the time allowed has not passed
        Stop,                    // the train is stopped at once at the beacon
        TimerStarted,            // the departure-prevention timer starts
        StartUpSkipped,          // an initialisation-mode beacon skips the start-up
        NoEffect,                // an initialisation-mode beacon outside 200 to 299
        NoBeaconKind,            // no kind answers to the beacon's type
        Unacknowledged,          // the emergency relay picks up: the warning was not acknowledged in time
        ResetRefused,            // the reset key while line E4 is dead
    };

    Kind What = Kind::NoEffect;
    // The beacon kind (a BeaconTypes value) and the beacon; for Unacknowledged,
    // those of the beacon that started the warning. -1 without a beacon.
    int32_t BeaconKind = -1;
    AtsBeaconData Beacon{};
    // The train's location when it happened (m); for Unacknowledged, where the warning started.
    double Location = 0.0;
    // What was compared: the speed against the allowed speed (km/h), or the
    // time since the timer start against the time allowed (ms); for
    // Unacknowledged, the acknowledgement timer against its 5000 ms.
    double Value = 0.0;
    double Limit = 0.0;
    // Unacknowledged: whether line A4 was ever live during the warning, and the S key ever held.
    bool LineLive = false;
    bool KeyHeld = false;
    // The panel element of the line concerned (A4 for Unacknowledged, E4 for ResetRefused); -1 when none.
    int32_t LineElement = -1;
    // ResetRefused: whether the emergency brake (else only the warning) stays on.
    bool Braking = false;
    // The departure check: whether the timer runs (a timer-start beacon since the run start).
    bool TimerRunning = false;

    // True for the decisions that brake or refuse, and for a beacon no kind takes: those the log names.
    bool Logged() const;
    // The log line of a Logged decision. beaconNumbers: the host numbers the kinds answer to.
    std::string LogText(const std::vector<int32_t>& beaconNumbers) const;

    // Every trace line begins so.
    static constexpr std::string_view TracePrefix = "SfAts: Decision: ";
    // The whole record in one log line: TracePrefix, then "What=Warning", and
    // each field as Name=value, the numbers in digits that read back exactly.
    std::string TraceText() const;
    // The record of a trace line (the log message, without its level), or
    // nullopt when the message is none. Fields it does not know are skipped,
    // fields it misses keep their defaults.
    static std::optional<ProtectionDecision> FromTraceText(std::string_view message);
    // "Warning", "NotReached", ...: the name of a Kind, as trace lines write it.
    static std::string_view KindName(Kind kind);
};
