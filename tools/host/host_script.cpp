/*
 * Turns text into timed host events and plays them against a module, with a small train model
 * closing the loop. The parsers reject bad text with std::invalid_argument, and the run relies on
 * that when it indexes event values without checks. Each frame sends its events, calls Elapse and
 * then moves the train by the returned handles, so the module sees the resulting speed and
 * location one frame later. Events past the last frame would simply never be sent, which is why
 * CheckEventsWithinFrames belongs before the run.
 */
#include "tools/host/host_script.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <stdexcept>

#include "platform/ascii_case.hpp"
#include "host/host_module.hpp"

namespace {
// Arguments is the exact number of values the event must have; ParseHostEvent enforces it, so Send
// can read a[0] to a[3] directly.
struct EventKind {
    std::string_view Name;
    size_t Arguments;
};
// A new event needs a row here, a larger array size and a branch in Send; without the branch it
// would be accepted and do nothing. Only panel has no branch, because RunHostScript writes it into
// the array itself.
constexpr std::array<EventKind, 11> EventKinds{{{"power", 1},
                                                {"brake", 1},
                                                {"reverser", 1},
                                                {"keydown", 1},
                                                {"keyup", 1},
                                                {"horn", 1},
                                                {"signal", 1},
                                                {"dooropen", 0},
                                                {"doorclose", 0},
                                                {"beacon", 4},
                                                {"panel", 2}}};

// The host's numbering of the keys.
constexpr std::array<std::string_view, 16> KeyNames{"S", "A1", "A2", "B1", "B2", "C1", "C2", "D",
                                                    "E", "F",  "G",  "H",  "I",  "J",  "K",  "L"};

// Never returns, so the parser can go on after each check as if it had held.
[[noreturn]] void Reject(std::string_view text, std::string_view why) {
    throw std::invalid_argument("Not a host event: \"" + std::string(text) + "\" (" + std::string(why) + ")");
}

template <class Number>
bool ReadNumber(std::string_view text, Number& value) {
    // from_chars ignores the locale and takes no leading blank or plus sign. "12" passes, "12x"
    // stops at the x and fails the end check, and empty text fails at once. For an int32_t, "1.5"
    // fails at the point. value may be changed even on failure.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Keeps empty parts: "1,,2" gives "1", "" and "2", and empty text gives one empty part, so the
// result has at least one element. The parts are views into the caller's text and must not outlive
// it.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// Rounds to nearest, halves away from zero: 1.5 gives 2, where a plain cast would give 1.
int32_t Whole(double value) { return static_cast<int32_t>(std::lround(value)); }

// Event values are kept as doubles for the beacon's third value, which may be a fraction; the
// others are rounded to whole numbers here.
void Send(HostModule& module, const HostEvent& event) {
    const auto& a = event.Arguments;
    if (event.Name == "power")
        module.SetPower(Whole(a[0]));
    else if (event.Name == "brake")
        module.SetBrake(Whole(a[0]));
    else if (event.Name == "reverser")
        module.SetReverser(Whole(a[0]));
    else if (event.Name == "keydown")
        module.KeyDown(Whole(a[0]));
    else if (event.Name == "keyup")
        module.KeyUp(Whole(a[0]));
    else if (event.Name == "horn")
        module.HornBlow(Whole(a[0]));
    else if (event.Name == "signal")
        module.SetSignal(Whole(a[0]));
    else if (event.Name == "dooropen")
        module.DoorOpen();
    else if (event.Name == "doorclose")
        module.DoorClose();
    else if (event.Name == "beacon")
        module.SetBeaconData(AtsBeaconData{Whole(a[0]), Whole(a[1]), static_cast<float>(a[2]), Whole(a[3])});
}

// Acceleration in km/h per second from the applied handles: traction up to
// 3 km/h/s in the reverser's direction, braking up to 4.5 km/h/s at the emergency notch.
double Acceleration(const AtsVehicleSpec& spec, const AtsHandles& handles, double speed) {
    // Stays zero while a brake is applied or the reverser is neutral. Power 2 of 5 notches gives
    // 3.0 * 2 / 5 = 1.2 km/h per second. The max keeps a vehicle with no notches from dividing by
    // zero.
    double traction = 0.0;
    if (handles.Power > 0 && handles.Reverser != 0 && handles.Brake <= 0)
        traction = 3.0 * handles.Power / std::max(1, spec.PowerNotches) * (handles.Reverser > 0 ? 1.0 : -1.0);
    // With 8 brake notches, notch 4 gives 2.0, notch 8 gives 4.0 and the emergency notch 9 gives
    // 4.5.
    double braking = handles.Brake > 0 ? 4.0 * handles.Brake / std::max(1, spec.BrakeNotches) : 0.0;
    // Braking acts against the motion in either direction and is zero at rest, so the brake cannot
    // set a standing train moving.
    double toward = speed > 0 ? -1.0 : speed < 0 ? 1.0 : 0.0;
    return traction + toward * braking;
}

std::string SoundText(int32_t value) {
    switch (value) {
        case AtsSoundControlInstruction::Stop: return "Stop";
        case AtsSoundControlInstruction::Play: return "Play";
        case AtsSoundControlInstruction::PlayLooping: return "PlayLooping";
        case AtsSoundControlInstruction::Continue: return "Continue";
        default: return std::to_string(value);
    }
}

std::string HandlesText(const AtsHandles& handles) {
    return "P" + std::to_string(handles.Power) + " B" + std::to_string(handles.Brake) + " R" +
           std::to_string(handles.Reverser);
}

bool SameHandles(const AtsHandles& a, const AtsHandles& b) {
    return a.Power == b.Power && a.Brake == b.Brake && a.Reverser == b.Reverser;
}

void Print(std::ostream& out, int32_t frame, const AtsVehicleState& state, const AtsHandles& handles,
           const std::vector<ShownElement>& show, const std::array<int32_t, AtsArrayLength>& panel,
           const std::array<int32_t, AtsArrayLength>& sound) {
    out << "frame " << std::setw(5) << frame << "  t=" << std::setw(7) << state.Time << " ms  x=" << std::fixed
        << std::setprecision(2) << std::setw(8) << state.Location << " m  v=" << std::setw(6) << state.Speed
        << " km/h  handles " << HandlesText(handles);
    // The array's name is printed only when it changes from the element before: panel 1, panel 2,
    // sound 0 shows "panel" once and then "sound".
    const char* group = nullptr;
    for (const auto& shown : show) {
        const char* now = shown.Sound ? "sound" : "panel";
        if (now != group) out << "  " << now;
        group = now;
        // Indexes the arrays without a check; ParseShownElements ensures the range, and a caller
        // filling Show itself must do the same.
        size_t element = static_cast<size_t>(shown.Element);
        out << ' '
            << (shown.Name.empty() ? std::to_string(shown.Element)
                                   : shown.Name + "(" + std::to_string(shown.Element) + ")")
            << '=' << (shown.Sound ? SoundText(sound[element]) : std::to_string(panel[element]));
    }
    out << '\n';
}

// An element number from 0 to 255.
bool ReadElement(std::string_view text, int32_t& element) {
    return ReadNumber(text, element) && element >= 0 && element < AtsArrayLength;
}
}  // namespace

// "120:beacon=0,0,600,0" becomes frame 120, name beacon and four values. Frame, name, values and
// their count are checked in that order, and the first failure is the one reported.
HostEvent ParseHostEvent(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) Reject(text, "FRAME:NAME expected");
    HostEvent event;
    if (!ReadNumber(text.substr(0, colon), event.Frame) || event.Frame < 0) Reject(text, "bad frame number");
    std::string_view rest = text.substr(colon + 1);
    // Without "=", this is npos and substr takes the whole rest as the name, leaving no values, as
    // dooropen needs. "dooropen=" fails instead, since its one empty part is not a number.
    auto equals = rest.find('=');
    event.Name = std::string(rest.substr(0, equals));
    auto kind =
        std::find_if(EventKinds.begin(), EventKinds.end(), [&](const EventKind& k) { return k.Name == event.Name; });
    if (kind == EventKinds.end()) Reject(text, "unknown event");
    if (equals != std::string_view::npos) {
        for (auto part : SplitCommas(rest.substr(equals + 1))) {
            double value = 0;
            // A key may be given by name in either case or by number: keydown=a1 and keydown=1
            // both store 1. A number outside the table is accepted and passed on.
            if (event.Name == "keydown" || event.Name == "keyup") {
                auto key = std::find_if(KeyNames.begin(), KeyNames.end(), [&](std::string_view name) {
                    return platform::EqualsIgnoringAsciiCase(name, part);
                });
                if (key != KeyNames.end())
                    value = static_cast<double>(key - KeyNames.begin());
                else if (!ReadNumber(part, value))
                    Reject(text, "unknown key '" + std::string(part) + "'; the keys: " + KeyTable());
            } else if (!ReadNumber(part, value)) {
                Reject(text, "bad number");
            }
            event.Arguments.push_back(value);
        }
    }
    if (event.Arguments.size() != kind->Arguments) Reject(text, "wrong number of values");
    // The element is read again from its text as an integer, because 1.5 or 1e2 passes as a double
    // above but must not pick an array element. The count check has already shown that there is an
    // "=" and two values.
    if (event.Name == "panel") {
        int32_t element = 0;
        std::string_view written = SplitCommas(rest.substr(equals + 1))[0];
        if (!ReadElement(written, element))
            Reject(text, "panel element " + std::string(written) + " is not one from 0 to 255");
        double value = event.Arguments[1];
        // Keeps the later conversion to 32 bits in range. NaN fails the first test, being unequal
        // to itself, and infinity fails the second.
        if (value != std::floor(value) || std::fabs(value) > 2147483647.0)
            Reject(text, "a panel value is a whole number of 32 bits");
    }
    return event;
}

// Begins "S 0, A1 1, A2 2"; built from KeyNames, so the error text follows the table.
std::string KeyTable() {
    std::string table;
    for (size_t i = 0; i < KeyNames.size(); ++i)
        table += (i ? ", " : "") + std::string(KeyNames[i]) + " " + std::to_string(i);
    return table;
}

// "panel=1,31" gives two elements in the written order; Name stays empty, so Print shows the bare
// number.
std::vector<ShownElement> ParseShownElements(std::string_view text) {
    auto equals = text.find('=');
    std::string_view array = text.substr(0, equals);
    // The npos test is needed besides the names: for plain "panel" the whole text is taken as the
    // array and would match.
    if (equals == std::string_view::npos || (array != "panel" && array != "sound"))
        throw std::invalid_argument("Not elements to show: \"" + std::string(text) +
                                    "\" (panel=E,E,... or sound=E,E,... expected)");
    std::vector<ShownElement> shown;
    for (auto part : SplitCommas(text.substr(equals + 1))) {
        int32_t element = 0;
        if (!ReadElement(part, element))
            throw std::invalid_argument("Not elements to show: \"" + std::string(text) + "\" (" + std::string(array) +
                                        " element " + std::string(part) + " is not a number from 0 to 255)");
        shown.push_back({array == "sound", element, ""});
    }
    return shown;
}

AtsVehicleSpec ParseVehicleSpec(std::string_view text) {
    auto parts = SplitCommas(text);
    std::array<int32_t, 5> values{};
    // Checked before the loop, which indexes the five values by the number of parts.
    if (parts.size() != values.size())
        throw std::invalid_argument("Not vehicle data (B,P,ATS,B67,C): " + std::string(text));
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ReadNumber(parts[i], values[i]))
            throw std::invalid_argument("Not vehicle data (B,P,ATS,B67,C): " + std::string(text));
    return AtsVehicleSpec{values[0], values[1], values[2], values[3], values[4]};
}

// Frames count from 0, so with 100 frames an event at 99 is accepted and one at 100 is rejected.
void CheckEventsWithinFrames(const HostScript& script) {
    for (const auto& event : script.Events)
        if (event.Frame >= script.Frames)
            throw std::invalid_argument("The event " + event.Name + " at frame " + std::to_string(event.Frame) +
                                        " comes after the last frame, " + std::to_string(script.Frames - 1) +
                                        " (--frames " + std::to_string(script.Frames) + " runs frames 0 to " +
                                        std::to_string(script.Frames - 1) + ")");
}

void RunHostScript(HostModule& module, const HostScript& script, std::ostream& out) {
    std::array<int32_t, AtsArrayLength> panel{};
    std::array<int32_t, AtsArrayLength> sound{};
    AtsVehicleState state{};
    // The model keeps the speed as a double; the module gets a float copy, so its rounding does
    // not add up over the frames.
    double speed = 0.0;

    out << "GetPluginVersion: 0x" << std::hex << module.GetPluginVersion() << std::dec << '\n';
    module.Load();
    module.SetVehicleSpec(script.Spec);
    module.Initialize(script.InitialHandlePosition);
    // Follows the power, brake and reverser events, to be compared with the handles Elapse
    // returns.
    AtsHandles driver{};
    bool overridden = false;
    for (int32_t frame = 0; frame < script.Frames; ++frame) {
        bool eventful = false;
        // The whole list is searched in each frame, so events need no sorting; those of one frame
        // are sent in list order, before Elapse.
        for (const auto& event : script.Events) {
            if (event.Frame != frame) continue;
            // Print leaves the stream in fixed notation with two decimals; without this reset, 600
            // would appear as 600.00 once a frame has been printed.
            out << std::defaultfloat << std::setprecision(6) << "frame " << std::setw(5) << frame << "  event "
                << event.Name;
            for (double value : event.Arguments) out << ' ' << value;
            if ((event.Name == "keydown" || event.Name == "keyup") && event.Arguments[0] >= 0 &&
                event.Arguments[0] < static_cast<double>(KeyNames.size()))
                out << " (" << KeyNames[static_cast<size_t>(event.Arguments[0])] << ')';
            out << '\n';
            if (event.Name == "panel")
                panel[static_cast<size_t>(Whole(event.Arguments[0]))] = Whole(event.Arguments[1]);
            else
                Send(module, event);
            if (event.Name == "power") driver.Power = Whole(event.Arguments[0]);
            if (event.Name == "brake") driver.Brake = Whole(event.Arguments[0]);
            if (event.Name == "reverser") driver.Reverser = Whole(event.Arguments[0]);
            eventful = true;
        }
        // Computed from the frame number: the first frame is at 0, and frame 50 with 20 ms steps
        // is at 1000.
        state.Time = frame * script.StepMilliseconds;
        state.Speed = static_cast<float>(speed);
        AtsHandles handles = module.Elapse(state, panel.data(), sound.data());
        // Frames with events and the last frame are printed whatever the interval; an interval of
        // zero or less counts as 1, which also avoids a modulo by zero.
        if (eventful || frame % std::max(1, script.PrintEvery) == 0 || frame + 1 == script.Frames)
            Print(out, frame, state, handles, script.Show, panel, sound);
        // True only on a change: the handles differ while overridden is false, or agree while it
        // is true. A lasting override is thus reported once when it starts and once when it ends.
        if (SameHandles(handles, driver) == overridden) {
            overridden = !overridden;
            out << "frame " << std::setw(5) << frame
                << (overridden ? "  the module overrides the driver's handles: " + HandlesText(handles) + " (driver " +
                                     HandlesText(driver) + ")"
                               : "  the module returns the driver's handles again: " + HandlesText(handles))
                << '\n';
        }

        double seconds = script.StepMilliseconds / 1000.0;
        double next = speed + Acceleration(script.Spec, handles, speed) * seconds;
        // A step across zero stops at zero. At 0.05 km/h, braking by 4 km/h per second for 20 ms
        // would give -0.03; without this the train would swing around standstill.
        if ((speed > 0 && next < 0) || (speed < 0 && next > 0)) next = 0;
        // Only under braking: a weak start, such as 0.3 km/h per second over 20 ms, gains just
        // 0.006 and would otherwise be reset in every frame.
        if (handles.Brake > 0 && std::fabs(next) < 0.01) next = 0;
        // Uses the mean of the old and new speed, which is exact for constant acceleration, and
        // 3.6 turns km/h into m/s: a steady 36 km/h over 20 ms adds 0.2 m. speed must still hold
        // the old value here.
        state.Location += (speed + next) / 2.0 / 3.6 * seconds;
        speed = next;
    }
    module.Dispose();
    out << "Dispose: done\n";
}
