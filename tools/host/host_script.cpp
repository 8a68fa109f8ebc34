#include "tools/host/host_script.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <stdexcept>

#include "tools/host/host_module.hpp"

namespace {
struct EventKind {
    std::string_view Name;
    size_t Arguments;
};
constexpr std::array<EventKind, 10> EventKinds{{{"power", 1},
                                                {"brake", 1},
                                                {"reverser", 1},
                                                {"keydown", 1},
                                                {"keyup", 1},
                                                {"horn", 1},
                                                {"signal", 1},
                                                {"dooropen", 0},
                                                {"doorclose", 0},
                                                {"beacon", 4}}};

[[noreturn]] void Reject(std::string_view text, std::string_view why) {
    throw std::invalid_argument("Not a host event: \"" + std::string(text) + "\" (" + std::string(why) + ")");
}

template <class Number> bool ReadNumber(std::string_view text, Number& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

int32_t Whole(double value) { return static_cast<int32_t>(std::lround(value)); }

void Send(HostModule& module, const HostEvent& event) {
    const auto& a = event.Arguments;
    if (event.Name == "power") module.SetPower(Whole(a[0]));
    else if (event.Name == "brake") module.SetBrake(Whole(a[0]));
    else if (event.Name == "reverser") module.SetReverser(Whole(a[0]));
    else if (event.Name == "keydown") module.KeyDown(Whole(a[0]));
    else if (event.Name == "keyup") module.KeyUp(Whole(a[0]));
    else if (event.Name == "horn") module.HornBlow(Whole(a[0]));
    else if (event.Name == "signal") module.SetSignal(Whole(a[0]));
    else if (event.Name == "dooropen") module.DoorOpen();
    else if (event.Name == "doorclose") module.DoorClose();
    else if (event.Name == "beacon")
        module.SetBeaconData(AtsBeaconData{Whole(a[0]), Whole(a[1]), static_cast<float>(a[2]), Whole(a[3])});
}

// Acceleration in km/h per second from the applied handles: traction up to
// 3 km/h/s in the reverser's direction, braking up to 4.5 km/h/s at the emergency notch.
double Acceleration(const AtsVehicleSpec& spec, const AtsHandles& handles, double speed) {
    double traction = 0.0;
    if (handles.Power > 0 && handles.Reverser != 0 && handles.Brake <= 0)
        traction = 3.0 * handles.Power / std::max(1, spec.PowerNotches) * (handles.Reverser > 0 ? 1.0 : -1.0);
    double braking = handles.Brake > 0 ? 4.0 * handles.Brake / std::max(1, spec.BrakeNotches) : 0.0;
    double toward = speed > 0 ? -1.0 : speed < 0 ? 1.0 : 0.0;
    return traction + toward * braking;
}

void Print(std::ostream& out, int32_t frame, const AtsVehicleState& state, const AtsHandles& handles,
           const std::array<int32_t, 256>& panel, const std::array<int32_t, 256>& sound) {
    out << "frame " << std::setw(5) << frame << "  t=" << std::setw(7) << state.Time << " ms  x=" << std::fixed
        << std::setprecision(2) << std::setw(8) << state.Location << " m  v=" << std::setw(6) << state.Speed
        << " km/h  handles P" << handles.Power << " B" << handles.Brake << " R" << handles.Reverser << "  panel";
    for (int i = 0; i < 4; ++i) out << ' ' << panel[i];
    out << "  sound";
    for (int i = 0; i < 4; ++i) out << ' ' << sound[i];
    out << '\n';
}
}  // namespace

HostEvent ParseHostEvent(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) Reject(text, "FRAME:NAME expected");
    HostEvent event;
    if (!ReadNumber(text.substr(0, colon), event.Frame) || event.Frame < 0) Reject(text, "bad frame number");
    std::string_view rest = text.substr(colon + 1);
    auto equals = rest.find('=');
    event.Name = std::string(rest.substr(0, equals));
    auto kind = std::find_if(EventKinds.begin(), EventKinds.end(),
                             [&](const EventKind& k) { return k.Name == event.Name; });
    if (kind == EventKinds.end()) Reject(text, "unknown event");
    if (equals != std::string_view::npos) {
        for (auto part : SplitCommas(rest.substr(equals + 1))) {
            double value = 0;
            if (!ReadNumber(part, value)) Reject(text, "bad number");
            event.Arguments.push_back(value);
        }
    }
    if (event.Arguments.size() != kind->Arguments) Reject(text, "wrong number of values");
    return event;
}

AtsVehicleSpec ParseVehicleSpec(std::string_view text) {
    auto parts = SplitCommas(text);
    std::array<int32_t, 5> values{};
    if (parts.size() != values.size()) throw std::invalid_argument("Not vehicle data (B,P,ATS,B67,C): " + std::string(text));
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ReadNumber(parts[i], values[i]))
            throw std::invalid_argument("Not vehicle data (B,P,ATS,B67,C): " + std::string(text));
    return AtsVehicleSpec{values[0], values[1], values[2], values[3], values[4]};
}

void RunHostScript(HostModule& module, const HostScript& script, std::ostream& out) {
    std::array<int32_t, 256> panel{};
    std::array<int32_t, 256> sound{};
    AtsVehicleState state{};
    double speed = 0.0;

    out << "GetPluginVersion: 0x" << std::hex << module.GetPluginVersion() << std::dec << '\n';
    module.Load();
    module.SetVehicleSpec(script.Spec);
    module.Initialize(script.InitialHandlePosition);
    for (int32_t frame = 0; frame < script.Frames; ++frame) {
        bool eventful = false;
        for (const auto& event : script.Events) {
            if (event.Frame != frame) continue;
            out << std::defaultfloat << std::setprecision(6) << "frame " << std::setw(5) << frame << "  event " << event.Name;
            for (double value : event.Arguments) out << ' ' << value;
            out << '\n';
            Send(module, event);
            eventful = true;
        }
        state.Time = frame * script.StepMilliseconds;
        state.Speed = static_cast<float>(speed);
        AtsHandles handles = module.Elapse(state, panel.data(), sound.data());
        if (eventful || frame % std::max(1, script.PrintEvery) == 0 || frame + 1 == script.Frames)
            Print(out, frame, state, handles, panel, sound);

        double seconds = script.StepMilliseconds / 1000.0;
        double next = speed + Acceleration(script.Spec, handles, speed) * seconds;
        if ((speed > 0 && next < 0) || (speed < 0 && next > 0)) next = 0;
        if (handles.Brake > 0 && std::fabs(next) < 0.01) next = 0;
        state.Location += (speed + next) / 2.0 / 3.6 * seconds;
        speed = next;
    }
    module.Dispose();
    out << "Dispose: done\n";
}
