/*
 * Reads the settings and the [line], [driver] and [panel] items of a scenario into a
 * ScenarioDraft. Sections() tells how the lines of a section are written and which function reads
 * its items; ReadSetting finds a key in SettingEntries and lets that entry store the value. The
 * item readers take the trigger first and the action after it, then append both with their source
 * line to a list in draft.Result. The draft also remembers which settings were seen, so that a
 * repeated one can be refused. What depends on the whole file, such as the emergency brake
 * position, is left to CompleteScenario.
 */
#include "tools/simulator/scenario_grammar.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/file_system.hpp"
#include "platform/program_arguments.hpp"
#include "tools/simulator/beacon_kinds.hpp"
#include "tools/simulator/scenario_defaults.hpp"
#include "tools/simulator/scenario_phrases.hpp"

namespace simulator::scenario_text {
namespace {

// ---- Values shared by several entries.

int32_t KeyByName(Words& words) {
    // The position in this array is the key number that is returned, so "B1" gives 3, and
    // reordering the names would change the keys. The loop runs to AtsKeyCount, so there must be
    // at least that many names.
    static const char* const names[] = {"S", "A1", "A2", "B1", "B2", "C1", "C2", "D",
                                        "E", "F",  "G",  "H",  "I",  "J",  "K",  "L"};
    std::string word = words.Peek();
    for (int32_t i = 0; i < AtsKeyCount; ++i)
        if (Lower(names[i]) == word) {
            words.Next("");
            return i;
        }
    words.Expected("a key (S, A1, A2, B1, B2, C1, C2, D, E, F, G, H, I, J, K or L)");
}

// A non-negative whole number of a notch.
int32_t Notch(Words& words, const std::string& what) {
    // Zero is accepted. An upper limit cannot be checked here, because the vehicle's notches may
    // be given further down the file.
    int32_t value = words.Integer(what);
    if (value < 0) Fail(words.Source(), what + " cannot be negative");
    return value;
}

int32_t ElementValue(Words& words) {
    if (words.Accept("on")) return 1;
    if (words.Accept("off")) return 0;
    return words.Integer("a value: 'on' (1), 'off' (0) or a whole number");
}

std::vector<double> NumberList(Words& value, const std::string& what) {
    std::vector<double> numbers;
    // At least one number is needed, and a comma obliges another: "3.0, 2.5" gives two values in
    // the written order, while "3.0," fails at the missing number.
    do {
        double number = value.Number(what);
        if (number < 0) Fail(value.Source(), what + " cannot be negative");
        numbers.push_back(number);
    } while (value.Accept(","));
    value.ExpectEnd("',' and a further number, or the end of the line");
    return numbers;
}

// Takes the whole value. It ends with ExpectEnd, so a caller cannot read a unit or a further word
// after it.
double NonNegative(Words& value, const std::string& what) {
    double number = value.Number(what);
    if (number < 0) Fail(value.Source(), what + " cannot be negative");
    value.ExpectEnd();
    return number;
}

std::filesystem::path PathValue(const std::string& content, const Scenario& scenario) {
    // Works on the raw line and not on the words, so that spaces inside a path survive. The cut is
    // at the first '=', so a later one belongs to the path.
    std::string text = Trim(content.substr(content.find('=') + 1));
    // Quotes are removed as a pair. The length test keeps a single quote character, which is front
    // and back at once, from counting as one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    // Relative to the scenario's folder, and by the Windows path rules the module follows.
    if (platform::PathFromUtf8(text).is_relative())
        text = platform::JoinPath(platform::Utf8OfPath(scenario.File.parent_path()), text);
    // The last step folds "." and ".." in the text of the path, without needing the file to exist.
    return platform::PathFromUtf8(platform::ResolvePath(text)).lexically_normal();
}

// "at <time or location>" at the start of a [driver] or [panel] item.
Trigger At(Words& words) {
    words.Expect("at", "'at' and a time or a location (for example 'at 12 s' or 'at 480 m')");
    Quantity quantity =
        words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres}, "a time or a location after 'at'");
    // A location may be negative, a time may not. The trigger holds the base unit, so "at 500 ms"
    // is stored as 0.5 seconds.
    if (quantity.IsTime() && quantity.Base() < 0) Fail(words.Source(), "a time cannot be negative");
    return Trigger{quantity.IsTime() ? Trigger::Kind::Time : Trigger::Kind::Location, quantity.Base()};
}

// ---- Settings: one entry per key of a section, in the order messages list them.

struct SettingEntry {
    const char* Section;
    const char* Key;
    // ReadSetting does not look for words left after the value, so the readers do that themselves,
    // apart from the two paths, which take the rest of the line as it is.
    void (*Read)(Words& value, ScenarioDraft& draft);
    bool MayRepeat = false;  // the entry itself decides what a second line means
};

// The table entry picks the target; the key is passed just for the message.
void VehicleNotch(Words& value, int32_t& target, const char* key) {
    target = Notch(value, "a whole number for " + Quoted(key));
    value.ExpectEnd();
}

const std::vector<SettingEntry> SettingEntries = {
    {"vehicle", "brake notches",
     [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.BrakeNotches, "brake notches"); }},
    {"vehicle", "power notches",
     [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.PowerNotches, "power notches"); }},
    {"vehicle", "ats notch",
     [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.AtsNotch, "ats notch"); }},
    {"vehicle", "b67 notch",
     [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.B67Notch, "b67 notch"); }},
    {"vehicle", "cars", [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.Cars, "cars"); }},

    {"train", "acceleration",
     [](Words& v, ScenarioDraft& d) { d.Result.Train.Acceleration = NumberList(v, "an acceleration in km/h/s"); }},
    {"train", "deceleration",
     [](Words& v, ScenarioDraft& d) { d.Result.Train.Deceleration = NumberList(v, "a deceleration in km/h/s"); }},
    {"train", "emergency deceleration",
     [](Words& v, ScenarioDraft& d) {
         d.Result.Train.EmergencyDeceleration = NonNegative(v, "a deceleration in km/h/s");
     }},
    {"train", "resistance",
     [](Words& v, ScenarioDraft& d) { d.Result.Train.Resistance = NonNegative(v, "a deceleration in km/h/s"); }},
    {"train", "deceleration factor",
     [](Words& v, ScenarioDraft& d) {
         d.Result.Train.DecelerationFactor = NonNegative(v, "a factor such as 0.8");
         // NonNegative lets 0 through, which this setting does not allow, so a second test is
         // needed.
         if (d.Result.Train.DecelerationFactor <= 0) Fail(v.Source(), "the deceleration factor must be more than 0");
     }},
    {"train", "gradient",
     [](Words& v, ScenarioDraft& d) {
         // Read with Number and not NonNegative, since a downhill gradient is negative.
         d.Result.Train.Gradient = v.Number("a gradient in per mille (positive uphill)");
         v.ExpectEnd();
     }},
    {"train", "start location",
     [](Words& v, ScenarioDraft& d) {
         d.Result.Train.StartLocation = v.QuantityOf({Unit::Metres}, "a location such as '0 m'").Value;
         v.ExpectEnd();
     }},
    {"train", "start speed",
     [](Words& v, ScenarioDraft& d) {
         // Value keeps the speed in km/h as written; Base() is not used here.
         d.Result.Train.StartSpeed = v.QuantityOf({Unit::KilometresPerHour}, "a speed such as '60 km/h'").Value;
         v.ExpectEnd();
     }},

    // How the driver answers a warning by himself.
    {"driver", "acknowledge",
     [](Words& v, ScenarioDraft& d) {
         if (v.Accept("never")) {
             // An empty value means that the driver does not answer at all. That differs from "0
             // s", which is accepted below and means an answer without delay.
             d.Result.AcknowledgeAfter.reset();
         } else {
             Quantity after = v.QuantityOf({Unit::Seconds, Unit::Milliseconds},
                                           "a time after the bell starts such as '2 s', or 'never'");
             if (after.Base() < 0) Fail(v.Source(), "a time cannot be negative");
             d.Result.AcknowledgeAfter = after.Base();
             // The words after the time are there for reading's sake: "2 s" and "2 s after the
             // bell" both store 2.
             v.Accept("after");
             if (v.Accept("the")) v.Expect("bell", "'bell' after 'the'");
         }
         v.ExpectEnd();
     }},

    {"panel", "a4 element",
     [](Words& v, ScenarioDraft& d) {
         d.Result.LineA4Element = ElementNumber(v);
         v.ExpectEnd();
     }},
    {"panel", "e4 element",
     [](Words& v, ScenarioDraft& d) {
         d.Result.LineE4Element = ElementNumber(v);
         v.ExpectEnd();
     }},

    {"run", "step",
     [](Words& v, ScenarioDraft& d) {
         Quantity step = v.QuantityOf({Unit::Milliseconds, Unit::Seconds}, "a frame step such as '50 ms'");
         v.ExpectEnd();
         // Base() is in seconds, so "50 ms" and "0.05 s" both come out at about 50 here. The
         // tolerance below forgives the rounding of this multiplication, while 1.5 ms is still
         // refused, and lround then gives the exact integer.
         double ms = step.Base() * 1000.0;
         if (ms < 1 || ms > 1000 || std::abs(ms - std::round(ms)) > 1e-9)
             Fail(v.Source(), "the frame step must be a whole number of milliseconds from 1 ms to 1000 ms");
         d.Result.StepMs = static_cast<int32_t>(std::lround(ms));
     }},
    // Once by time and once by location at most: the run ends at whichever comes first.
    {"run", "end",
     [](Words& v, ScenarioDraft& d) {
         Quantity end = v.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres},
                                     "a time such as '60 s' or a location such as '1500 m'");
         v.ExpectEnd();
         if (end.IsTime()) {
             // MayRepeat switches off the duplicate test in ReadSetting, so this entry makes its
             // own, one for each kind of end. "end = 60 s" and "end = 1500 m" may stand together,
             // but two times may not.
             if (d.HasEndTime) Fail(v.Source(), "the run has a second end time");
             if (end.Base() <= 0) Fail(v.Source(), "the end time must be after 0 s");
             // Exactly 86400 s is still accepted, whereas 0 s is refused above.
             if (end.Base() > 24 * 3600) Fail(v.Source(), "the end time must not be more than a day (86400 s)");
             d.Result.EndTime = end.Base();
             d.HasEndTime = true;
         } else {
             if (d.Result.EndLocation) Fail(v.Source(), "the run has a second end location");
             // EndLocation is optional and so shows by itself whether it was given; the end time
             // needs the separate flag HasEndTime for that.
             d.Result.EndLocation = end.Value;
         }
     },
     true},
    {"run", "initial handles",
     [](Words& v, ScenarioDraft& d) {
         if (v.Accept("service")) {
             v.Expect("brake", "'brake' after 'service'");
             d.Result.InitialHandlePosition = static_cast<int32_t>(AtsInitialHandlePosition::ServiceBrake);
         } else if (v.Accept("emergency")) {
             v.Expect("brake", "'brake' after 'emergency'");
             d.Result.InitialHandlePosition = static_cast<int32_t>(AtsInitialHandlePosition::EmergencyBrake);
         } else if (v.Accept("removed")) {
             d.Result.InitialHandlePosition = static_cast<int32_t>(AtsInitialHandlePosition::Removed);
         } else {
             v.Expected("'service brake', 'emergency brake' or 'removed'");
         }
         v.ExpectEnd();
     }},
    {"run", "module", [](Words& v, ScenarioDraft& d) { d.Result.Module = PathValue(v.Source().Text, d.Result); }},
    {"run", "configuration",
     [](Words& v, ScenarioDraft& d) { d.Result.Configuration = PathValue(v.Source().Text, d.Result); }},
};

// ---- [line] items: "at <location> <item>".

struct LineEntry {
    const char* Lead;
    const char* Shown;
    bool ByTime;  // may be placed by time, not only by location
    Action (*Read)(Words& words);
};

// The fields of a beacon, "<name>=<value>" each, in any order.
struct BeaconField {
    const char* Name;
    void (*Read)(Words& words, BeaconAction& beacon);
};

const std::vector<BeaconField> BeaconFields = {
    {"type", [](Words& w, BeaconAction& b) { b.Data.Type = w.Integer("a whole number after 'type='"); }},
    {"kind",
     [](Words& w, BeaconAction& b) {
         std::string name = w.Next("a beacon kind after 'kind='");
         auto kind = FindBeaconKind(name);
         if (!kind) Fail(w.Source(), "unknown beacon kind " + Quoted(name) + "; expected one of: " + BeaconKindList());
         // The name is stored as the table of kinds spells it, not as the file does. Data.Type is
         // not set here, so a beacon given by kind still lacks its number at this point.
         b.Kind = std::string(kind->Name);
     }},
    {"signal", [](Words& w, BeaconAction& b) { b.Data.Signal = w.Integer("a whole number after 'signal='"); }},
    {"distance",
     [](Words& w, BeaconAction& b) {
         b.Data.Distance = static_cast<float>(w.Number("a distance in metres after 'distance='"));
         // The unit may be left out: "distance=300" and "distance=300 m" mean the same.
         w.Accept("m");
     }},
    {"optional", [](Words& w, BeaconAction& b) { b.Data.Optional = w.Integer("a whole number after 'optional='"); }},
};

// Reads fields until the line ends, so nothing else can follow a beacon. "type=3 signal=0" sets
// Data.Type to 3 and Data.Signal to 0, and fields that are not named keep the initial values of
// BeaconAction.
BeaconAction Beacon(Words& words) {
    static const std::string fieldList = [] {
        std::vector<std::string> names;
        for (const auto& field : BeaconFields) names.push_back(std::string(field.Name) + "=");
        return "a beacon field: " + ListOf(names, ", ", " or ");
    }();
    BeaconAction beacon;
    std::vector<std::string> seen;
    while (!words.AtEnd()) {
        std::string name = Lower(words.Next(fieldList));
        auto field = std::find_if(BeaconFields.begin(), BeaconFields.end(),
                                  [&](const BeaconField& candidate) { return name == candidate.Name; });
        if (field == BeaconFields.end()) Fail(words.Source(), "expected " + fieldList + ", found " + Quoted(name));
        // Checked before the field is read, because a second value would otherwise replace the
        // first without a word.
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            Fail(words.Source(), "beacon field " + Quoted(name) + " is given twice");
        seen.push_back(name);
        words.Expect("=", "'=' after " + Quoted(name));
        field->Read(words, beacon);
    }
    bool hasType = std::find(seen.begin(), seen.end(), "type") != seen.end();
    // The two sides are equal when both fields were given or neither was, and both cases are
    // errors. hasType then tells them apart: true means both, false means neither.
    if (hasType == beacon.Kind.has_value())
        Fail(words.Source(), hasType ? "a beacon takes either type= or kind=, not both"
                                     : "a beacon needs type=<host number> or kind=<beacon kind>");
    return beacon;
}

const std::vector<LineEntry> LineEntries = {
    {"beacon", "beacon", false, [](Words& w) -> Action { return Beacon(w); }},
    {"signal", "signal", true,
     [](Words& w) -> Action { return SignalAction{w.Integer("a signal index after 'signal'")}; }},
    {"gradient", "gradient", false,
     [](Words& w) -> Action { return GradientAction{w.Number("a gradient in per mille after 'gradient'")}; }},
};

// A time is accepted at first even for items that need a location, because the kind of item is not
// known until Match. "at 10 s signal 3" is kept; "at 10 s beacon type=1" is read to its end and
// then refused with a message that gives the reason.
void ReadLineItem(const std::string& content, const SourceLine& source, ScenarioDraft& draft) {
    Words words(Tokenize(content), source);
    words.Expect("at", "'at' and a location (for example 'at 480 m beacon kind=Long')");
    Quantity where = words.QuantityOf({Unit::Metres, Unit::Seconds, Unit::Milliseconds},
                                      "a location after 'at' (for example '480 m')");
    Trigger trigger{where.IsTime() ? Trigger::Kind::Time : Trigger::Kind::Location, where.Base()};
    static const std::string expected = ListOf(ShownOf(LineEntries, true), ", ", " or ");
    const LineEntry& entry = Match(words, LineEntries, expected);
    Action action = entry.Read(words);
    words.ExpectEnd();
    if (where.IsTime() && !entry.ByTime)
        Fail(source, "beacons and gradients are placed by location: expected 'at <location> m'");
    if (where.IsTime() && where.Base() < 0) Fail(source, "a time cannot be negative");
    // Items are appended in the order of the file; CompleteScenario sorts them by trigger
    // afterwards.
    draft.Result.Line.push_back({trigger, action, source, {}});
}

// ---- [driver] items: "at <time or location> <action>".

struct DriverEntry {
    const char* Lead;
    const char* Shown;
    Action (*Read)(Words& words);
};

// Shared by "press", "release" and "tap", which differ in the kind alone. "hold" has its own
// reader because a duration follows the key.
Action KeyActionOf(KeyAction::Kind kind, Words& words) { return KeyAction{kind, KeyByName(words)}; }

const std::vector<DriverEntry> DriverEntries = {
    {"power", "power",
     [](Words& w) -> Action {
         return HandleAction{HandleAction::Handle::Power, Notch(w, "a power notch after 'power'")};
     }},
    {"brake", "brake",
     [](Words& w) -> Action {
         // Stands in until CompleteScenario knows the brake notches. It cannot be mistaken for a
         // written notch, since Notch refuses negative numbers.
         if (w.Accept("emergency")) return HandleAction{HandleAction::Handle::Brake, EmergencyPosition};
         if (w.Accept("release")) return HandleAction{HandleAction::Handle::Brake, 0};
         return HandleAction{HandleAction::Handle::Brake,
                             Notch(w, "a brake notch, 'emergency' or 'release' after 'brake'")};
     }},
    {"reverser", "reverser",
     [](Words& w) -> Action {
         // The names are short for 1, 0 and -1; a number is stored as written.
         int32_t position = 0;
         if (w.Accept("forward"))
             position = 1;
         else if (w.Accept("neutral"))
             position = 0;
         else if (w.Accept("backward") || w.Accept("back"))
             position = -1;
         else
             position = w.Integer("'forward', 'neutral', 'backward' or a number after 'reverser'");
         return HandleAction{HandleAction::Handle::Reverser, position};
     }},
    {"press", "press", [](Words& w) { return KeyActionOf(KeyAction::Kind::Press, w); }},
    {"release", "release", [](Words& w) { return KeyActionOf(KeyAction::Kind::Release, w); }},
    {"tap", "tap", [](Words& w) { return KeyActionOf(KeyAction::Kind::Tap, w); }},
    {"hold", "hold",
     [](Words& w) -> Action {
         KeyAction key{KeyAction::Kind::Hold, KeyByName(w)};
         w.Expect("for", "'for' and a duration (for example 'hold S for 2 s')");
         Quantity duration = w.QuantityOf({Unit::Seconds, Unit::Milliseconds}, "a duration such as '2 s'");
         // A hold needs some length, so zero is refused along with negative values. "hold S for
         // 500 ms" gives key 0 and HoldSeconds 0.5.
         if (duration.Base() <= 0) Fail(w.Source(), "the duration must be more than 0 s");
         key.HoldSeconds = duration.Base();
         return key;
     }},
    {"horn", "horn",
     [](Words& w) -> Action {
         // The three names stand for 0, 1 and 2, so "horn secondary" and "horn 1" are the same
         // action.
         int32_t horn = 0;
         if (w.Accept("primary"))
             horn = 0;
         else if (w.Accept("secondary"))
             horn = 1;
         else if (w.Accept("music"))
             horn = 2;
         else
             horn = w.Integer("'primary', 'secondary', 'music' or a number after 'horn'");
         return HornAction{horn};
     }},
    {"doors|door", "doors",
     [](Words& w) -> Action {
         // The flag means closed, so "open" stores false. The lead "doors|door" admits both
         // spellings, while messages show "doors".
         if (w.Accept("open")) return DoorAction{false};
         if (w.Accept("close") || w.Accept("closed")) return DoorAction{true};
         w.Expected("'open' or 'close' after 'doors'");
     }},
};

void ReadDriverItem(const std::string& content, const SourceLine& source, ScenarioDraft& draft) {
    Words words(Tokenize(content), source);
    Trigger trigger = At(words);
    // Built once, at the first driver item, and kept for the later ones. It follows the table, so
    // a new action appears in the message without a change here.
    static const std::string expected = "a driver action: " + ListOf(ShownOf(DriverEntries, false), ", ", " or ");
    Action action = Match(words, DriverEntries, expected).Read(words);
    words.ExpectEnd();
    draft.Result.Driver.push_back({trigger, action, source, {}});
}

// ---- [panel] items: "at <time or location> A4|E4|element <n> [=] <value>".

void ReadPanelItem(const std::string& content, const SourceLine& source, ScenarioDraft& draft) {
    Words words(Tokenize(content), source);
    Trigger trigger = At(words);
    PanelAction panel;
    // "element <n>" stores the number and leaves Which at its initial value. A4 and E4 set Which
    // and store no number, so their element has to be looked up later.
    if (words.Accept("a4"))
        panel.Which = PanelAction::Target::LineA4;
    else if (words.Accept("e4"))
        panel.Which = PanelAction::Target::LineE4;
    else if (words.Accept("element"))
        panel.Element = ElementNumber(words);
    else
        words.Expected("'A4', 'E4' or 'element <number>'");
    // The sign may be left out: "at 12 s A4 = on" and "at 12 s A4 on" both give the value 1.
    words.Accept("=");
    panel.Value = ElementValue(words);
    words.ExpectEnd();
    draft.Result.Panel.push_back({trigger, panel, source, {}});
}

}  // namespace

// Also used by the [expect] reader, for panel and sound elements alike, so they share one range.
// The limit comes from AtsArrayLength but the messages spell out 255, so the two must change
// together.
int32_t ElementNumber(Words& words) {
    int32_t element = words.Integer("a panel element number from 0 to 255");
    if (element < 0 || element >= AtsArrayLength) Fail(words.Source(), "a panel element number is from 0 to 255");
    return element;
}

SourceLine ScenarioDraft::SectionSource(const std::string& name) const {
    auto found = SectionLines.find(name);
    return SourceLine{FileName, found == SectionLines.end() ? 0 : found->second, ""};
}

const std::vector<SectionEntry>& Sections() {
    // Built at the first call, so it does not depend on the order in which globals are set up, and
    // the returned reference stays valid. Sections with SettingForm::Every have no item reader,
    // those with None have no entry in SettingEntries, and [driver] and [panel] have both. The
    // last column replaces the general message for an unknown setting.
    static const std::vector<SectionEntry> sections = {
        {"vehicle", SettingForm::Every, nullptr, nullptr, nullptr},
        {"train", SettingForm::Every, nullptr, nullptr, nullptr},
        {"line", SettingForm::None, &ReadLineItem, &Scenario::Line, nullptr},
        {"driver", SettingForm::EqualsSignNotAt, &ReadDriverItem, &Scenario::Driver, nullptr},
        {"panel", SettingForm::NotAt, &ReadPanelItem, nullptr,
         "expected 'at <time> A4 = on' or a setting 'A4 element = 242' / 'E4 element = 241'"},
        {"run", SettingForm::Every, nullptr, nullptr, nullptr},
        {"expect", SettingForm::None, &ReadExpectation, nullptr, nullptr},
    };
    return sections;
}

void ReadSetting(const SectionEntry& section, const std::string& key, Words& value, ScenarioDraft& draft) {
    std::vector<std::string> keys;
    for (const auto& entry : SettingEntries) {
        // The string_view makes this a comparison of the text; two char pointers would be compared
        // by address.
        if (entry.Section != std::string_view(section.Name)) continue;
        if (entry.Key != key) {
            // Keys that do not match are gathered for the message below. If the loop runs to its
            // end, the list holds every key of this section.
            keys.push_back(entry.Key);
            continue;
        }
        if (!entry.MayRepeat) {
            // The section is part of the id, as in "run.step", so that equal keys in two sections
            // would not count as a repeat.
            std::string id = std::string(section.Name) + "." + key;
            if (auto seen = draft.SettingLines.find(id); seen != draft.SettingLines.end())
                Fail(value.Source(), "setting " + Quoted(key) + " appears a second time (first at line " +
                                         std::to_string(seen->second.Line) + ")");
            draft.SettingLines[id] = value.Source();
        }
        // The first matching entry ends the search, so a second entry with the same section and
        // key would never be reached.
        return entry.Read(value, draft);
    }
    if (section.UnknownSetting) Fail(value.Source(), section.UnknownSetting);
    Fail(value.Source(),
         "unknown setting " + Quoted(key) + " in [" + section.Name + "]; expected one of: " + ListOf(keys, ", ", ", "));
}

}  // namespace simulator::scenario_text
