/*
 * Turns a protection decision into text in two forms: a sentence for whoever reads the log, and a
 * trace line of Name=value pairs that parses back into a record. EachField lists the traced fields
 * in one place, so writing and reading share their names; What is handled apart from it, by its
 * name in KindNames. A trace line without a known What gives no record, whereas a missing or
 * malformed field keeps its default. Logged picks the kinds that LogText has a sentence for; for
 * the others LogText returns an empty string.
 */
#include "protection/protection_decision.hpp"

#include <array>
#include <charconv>
#include <string_view>
#include <type_traits>

#include "protection/beacon_translator.hpp"
#include "base/ats_debug.hpp"

namespace {
using Kind = ProtectionDecision::Kind;

// In the order of ProtectionDecision::Kind.
constexpr std::array<std::string_view, 12> KindNames = {
    "IgnoredJustInitialized", "IgnoredSignal",  "Warning",  "NotReached",   "WithinTime",     "Stop",
    "TimerStarted",           "StartUpSkipped", "NoEffect", "NoBeaconKind", "Unacknowledged", "ResetRefused",
};
// Ties the array's size to the enum through its last member, so a Kind appended after ResetRefused
// has to take its place here. The order is not checked: KindName and FromTraceText both convert by
// position.
static_assert(static_cast<size_t>(Kind::ResetRefused) + 1 == KindNames.size());

std::string_view BeaconKindName(int32_t kind) {
    for (const auto& constant : BeaconTypes::Constants)
        if (constant.Value == kind) return constant.Name;
    return "unknown";
}

template <class... Parts>
std::string Text(const Parts&... parts) {
    // The comma fold appends the parts from left to right.
    std::string text;
    (AtsDebug::Append(text, parts), ...);
    return text;
}

// "SpeedLimitImmediately beacon (type 55) at 500 m"
std::string BeaconPlace(const ProtectionDecision& decision) {
    return Text(BeaconKindName(decision.BeaconKind), " beacon (type ", decision.Beacon.Type, ") at ", decision.Location,
                " m");
}

std::string LineName(const ProtectionDecision& decision, const char* line) {
    return Text("line ", line, " (panel element ", decision.LineElement, ")");
}

// Why the S key did not acknowledge the warning, as far as the frames of the warning tell.
std::string AcknowledgementHint(const ProtectionDecision& decision) {
    // The line is tested first because without it the key could not count: KeyHeld then merely
    // adds a clause. Once the line was live, KeyHeld tells a key held at the wrong moment from one
    // not held at all.
    if (!decision.LineLive)
        return Text("; ", LineName(decision, "A4"), " was never live during the warning",
                    decision.KeyHeld ? ", so holding S acknowledged nothing" : "",
                    ": it may be dead, and then the S key acknowledges nothing");
    if (decision.KeyHeld) return "; S was held, but never while line A4 was live";
    return "; S was not held";
}
// The fields of a trace line, each with how it is written and read back.
template <class Decision, class Visit>
void EachField(Decision& decision, Visit&& visit) {
    // Decision is const when TraceText writes and mutable when FromTraceText reads. The order here
    // is the order in the line, but reading goes by name, so renaming a field makes the reader
    // skip it in lines written under the former name.
    visit("BeaconKind", decision.BeaconKind);
    visit("Type", decision.Beacon.Type);
    visit("Signal", decision.Beacon.Signal);
    visit("Distance", decision.Beacon.Distance);
    visit("Optional", decision.Beacon.Optional);
    visit("Location", decision.Location);
    visit("Value", decision.Value);
    visit("Limit", decision.Limit);
    visit("LineLive", decision.LineLive);
    visit("KeyHeld", decision.KeyHeld);
    visit("LineElement", decision.LineElement);
    visit("Braking", decision.Braking);
    visit("TimerRunning", decision.TimerRunning);
}

template <class T>
bool ReadField(std::string_view text, T& field) {
    if constexpr (std::is_same_v<T, bool>) {
        if (text != "true" && text != "false") return false;
        field = text == "true";
        return true;
    } else {
        T value{};
        // Parses into a local, so a refused text leaves the field untouched. The end must be
        // reached: "12x" parses as 12 but stops before the x and is refused, as is "1.5" for an
        // integer field.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size()) return false;
        field = value;
        return true;
    }
}
}  // namespace

std::string_view ProtectionDecision::KindName(Kind kind) { return KindNames[static_cast<size_t>(kind)]; }

std::string ProtectionDecision::TraceText() const {
    std::string text = Text(TracePrefix, "What=", KindName(What));
    // FromTraceText splits the line at spaces, so the text of a field must not contain one.
    EachField(*this, [&text](std::string_view name, const auto& field) { text += Text(" ", name, "=", field); });
    return text;
}

std::optional<ProtectionDecision> ProtectionDecision::FromTraceText(std::string_view message) {
    if (!message.starts_with(TracePrefix)) return std::nullopt;
    message.remove_prefix(TracePrefix.size());
    ProtectionDecision decision;
    bool named = false;
    while (!message.empty()) {
        size_t end = message.find(' ');
        std::string_view field = message.substr(0, end);
        // Cuts one field off the front: "What=Stop Type=55" gives "What=Stop" and leaves
        // "Type=55". Without a further space the rest becomes empty, which ends the loop. A double
        // space yields an empty field, skipped below for want of an equals sign.
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        size_t equals = field.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view name = field.substr(0, equals), value = field.substr(equals + 1);
        if (name == "What") {
            for (size_t i = 0; i < KindNames.size(); ++i)
                if (KindNames[i] == value) {
                    decision.What = static_cast<Kind>(i);
                    named = true;
                }
            continue;
        }
        // Compares the name with the whole field list, so an unknown one matches nothing. The
        // result of ReadField is not used: one bad value does not discard the record.
        EachField(decision, [&](std::string_view fieldName, auto& member) {
            if (fieldName == name) ReadField(value, member);
        });
    }
    if (!named) return std::nullopt;
    return decision;
}

// Keep in step with LogText: a kind that returns true here without a case there would be logged as
// an empty line.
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
                // Reached by a Short beacon, whose decision carries no comparison: Value and Limit
                // are still 0, so the sentence quotes no numbers.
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
