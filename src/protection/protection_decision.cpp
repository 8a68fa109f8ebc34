#include "protection/protection_decision.hpp"

#include <string_view>

#include "protection/beacon_translator.hpp"
#include "base/ats_debug.hpp"

namespace {
std::string_view KindName(int32_t kind) {
    for (const auto& constant : BeaconTypes::Constants)
        if (constant.Value == kind) return constant.Name;
    return "unknown";
}

template <class... Parts>
std::string Text(const Parts&... parts) {
    std::string text;
    (AtsDebug::Append(text, parts), ...);
    return text;
}

// "SpeedLimitImmediately beacon (type 55) at 500 m"
std::string BeaconPlace(const ProtectionDecision& decision) {
    return Text(KindName(decision.BeaconKind), " beacon (type ", decision.Beacon.Type, ") at ", decision.Location,
                " m");
}

std::string LineName(const ProtectionDecision& decision, const char* line) {
    return Text("line ", line, " (panel element ", decision.LineElement, ")");
}

// Why the S key did not acknowledge the warning, as far as the frames of the warning tell.
std::string AcknowledgementHint(const ProtectionDecision& decision) {
    if (!decision.LineLive)
        return Text("; ", LineName(decision, "A4"), " was never live during the warning",
                    decision.KeyHeld ? ", so holding S acknowledged nothing" : "",
                    ": it may be dead, and then the S key acknowledges nothing");
    if (decision.KeyHeld) return "; S was held, but never while line A4 was live";
    return "; S was not held";
}
}  // namespace

bool ProtectionDecision::Logged() const {
    switch (What) {
        case Kind::Stop:
        case Kind::NoBeaconKind:
        case Kind::Unacknowledged:
        case Kind::ResetRefused: return true;
        default: return false;
    }
}

std::string ProtectionDecision::LogText(const std::vector<int32_t>& beaconNumbers) const {
    switch (What) {
        case Kind::Stop: {
            std::string text = "SfAts: EmergencyBrake: " + BeaconPlace(*this) + ": ";
            switch (BeaconKind) {
                case BeaconTypes::SpeedLimitBySignal:
                    return text + Text("speed ", Value, " km/h has reached the stop pattern's ", Limit, " km/h at ",
                                       Beacon.Distance, " m before the stop point");
                case BeaconTypes::SpeedLimitImmediately:
                    return text + Text("speed ", Value, " km/h has reached the limit of ", Limit, " km/h");
                case BeaconTypes::IllegalDeparturePrevention:
                    return text +
                           Text(Value, " ms have passed since the timer start, more than the ", Limit, " ms allowed");
                default: return text + "the train is stopped at once";
            }
        }
        case Kind::Unacknowledged:
            return Text("SfAts: EmergencyBrake: the warning of the ", BeaconPlace(*this),
                        " was not acknowledged within ", Limit, " ms", AcknowledgementHint(*this),
                        "; the reset is B1 while line E4 is live");
        case Kind::ResetRefused:
            return Text("SfAts: ResetRefused: B1 is pressed while ", LineName(*this, "E4"), " is dead: the ",
                        Braking ? "emergency brake" : "warning", " stays on");
        case Kind::NoBeaconKind: {
            std::string numbers;
            for (int32_t number : beaconNumbers) numbers += Text(numbers.empty() ? "" : ", ", number);
            return Text("SfAts: UnknownBeacon: the beacon type ", Beacon.Type, " at ", Location,
                        " m matches no beacon kind, so it has no effect (the kinds answer to ", numbers, ")");
        }
        default: return {};
    }
}
