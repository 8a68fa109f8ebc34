#pragma once
// A scenario: the vehicle, a simple train model, the line with its beacons,
// what the driver does, the panel lines the cab feeds, how long the run lasts
// and what is expected of it. Read from a scenario file (scenario_parser.hpp).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/ats_records.hpp"

namespace simulator {

// Where a scenario item was written, for messages.
struct SourceLine {
    std::string File;
    int Line = 0;
    std::string Text;  // the line as written, comment removed and trimmed
};

struct TrainModelSpec {
    std::vector<double> Acceleration;  // km/h/s, one value per power notch
    std::vector<double> Deceleration;  // km/h/s, one value per service brake notch
    double EmergencyDeceleration = 0;  // km/h/s
    double Resistance = 0;             // km/h/s against the motion, brake or not
    double Gradient = 0;               // per mille, positive uphill, until a line item changes it
    double StartLocation = 0;          // m
    double StartSpeed = 0;             // km/h, positive forward
    double DecelerationFactor = 1;     // multiplies every deceleration (a wet rail: below 1)
};

// When a line, driver or panel item happens.
struct Trigger {
    enum class Kind { Time, Location };
    Kind Type = Kind::Time;
    double Value = 0;  // seconds or metres
};

struct HandleAction {
    enum class Handle { Power, Brake, Reverser };
    Handle Which = Handle::Power;
    int32_t Position = 0;
};
struct KeyAction {
    // Tap: down for exactly one frame. Hold: down for HoldSeconds.
    enum class Kind { Press, Release, Tap, Hold };
    Kind Type = Kind::Press;
    int32_t Key = 0;  // AtsKey value
    double HoldSeconds = 0;
};
struct HornAction {
    int32_t Horn = 0;
};
struct DoorAction {
    bool Close = false;
};
struct SignalAction {
    int32_t Signal = 0;
};
struct GradientAction {
    double PerMille = 0;
};
// A beacon; Kind names a beacon kind whose host number the configuration gives.
struct BeaconAction {
    AtsBeaconData Data{};
    std::optional<std::string> Kind;
};
// A panel element the simulator writes: the cab line A4 or E4 (at the element
// the scenario or else the configuration gives), or an element by number.
struct PanelAction {
    enum class Target { Element, LineA4, LineE4 };
    Target Which = Target::Element;
    int32_t Element = 0;
    int32_t Value = 0;
};

using Action = std::variant<HandleAction, KeyAction, HornAction, DoorAction, SignalAction, GradientAction, BeaconAction,
                            PanelAction>;

struct ScheduledAction {
    Trigger At;
    Action What;
    SourceLine Source;
    std::string Label;  // "signal" of "signal: at 480 m beacon ...", "" when none
};

// What an expectation looks at in one frame.
struct Condition {
    enum class Subject {
        EmergencyBrake,  // the brake returned by the module is the emergency position
        WhiteLamp,
        RedLamp,
        Bell,          // looping
        Chime,         // looping
        Stopped,       // speed 0
        Speed,         // km/h, compared with Value
        Power,         // returned power notch, compared with Value
        Brake,         // returned brake notch, compared with Value
        PanelElement,  // panel element Element: on/off (non-zero) or its value compared with Value
        SoundElement,  // sound element Element: on/off (looping) or its instruction of the frame, Value
    };
    enum class Compare { Equal, Below, Above, AtLeast, AtMost };
    Subject What = Subject::EmergencyBrake;
    bool On = true;  // for the on/off subjects
    Compare Op = Compare::Equal;
    double Value = 0;
    int32_t Element = 0;   // PanelElement, SoundElement
    bool ByValue = false;  // PanelElement, SoundElement: compare the value, not on/off
};

struct Expectation {
    enum class When {
        AtTime,        // the first frame at or after Time
        AtLocation,    // the first frame whose location is at or beyond Location
        ByTime,        // some frame up to Time
        ByLocation,    // some frame up to the first one at or beyond Location
        During,        // every frame from Time to Until
        AtEnd,         // the last frame
        Always,        // every frame
        Never,         // no frame
        StopsBefore,   // the train comes to a stand after moving, its front not having reached Location
        StopsBetween,  // a stand after moving lies in [Location, Until)
        Passes,        // the front reaches Location
        Between,       // some frame from Begin up to End
        After,         // some frame from Begin on
    };
    When Kind = When::AtEnd;
    double Time = 0;                 // s
    double Location = 0;             // m
    double Until = 0;                // s for During, m for StopsBetween
    Trigger Begin, End;              // Between and After: a time or a location each
    std::optional<Condition> Check;  // absent for the train movement kinds
    SourceLine Source;
};

struct Scenario {
    std::filesystem::path File;
    std::string Title;  // the first comment lines of the file
    AtsVehicleSpec Vehicle{};
    TrainModelSpec Train;
    std::vector<ScheduledAction> Line;    // beacons, signals, gradient changes (by location)
    std::vector<ScheduledAction> Driver;  // handles, keys, horn, doors (by time or location)
    std::vector<ScheduledAction> Panel;   // panel elements (by time or location)
    // The driver acknowledges every warning by himself: holds S for one second
    // this many seconds after the warning bell starts (the start-up's bell is no
    // warning). Absent: only the [driver] items act.
    std::optional<double> AcknowledgeAfter;
    std::optional<int32_t> LineA4Element;  // default: the configuration's LineA4 (242 built in)
    std::optional<int32_t> LineE4Element;  // default: the configuration's LineE4 (241 built in)
    int32_t StepMs = 50;
    double EndTime = 0;                           // s
    std::optional<double> EndLocation;            // m
    int32_t InitialHandlePosition = 0;            // AtsInitialHandlePosition value
    std::optional<std::filesystem::path> Module;  // absolute
    std::filesystem::path Configuration;          // folder, absolute
    std::vector<Expectation> Expectations;
    // Elements the scenario names (expectations, [panel] items): recorded in every frame.
    std::vector<int32_t> WatchedPanel, WatchedSound;
};

}  // namespace simulator
