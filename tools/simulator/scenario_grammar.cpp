#include "tools/simulator/scenario_grammar.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/file_system.hpp"
#include "platform/program_arguments.hpp"
#include "tools/simulator/beacon_kinds.hpp"
#include "tools/simulator/scenario_defaults.hpp"

namespace simulator::scenario_text {
namespace {

// The words that start an entry, separated by blanks; "doors|door" takes either.
std::vector<std::vector<std::string>> LeadWords(const char* lead) {
    std::vector<std::vector<std::string>> words;
    for (const auto& word : Tokenize(lead)) {
        std::vector<std::string> choices;
        for (size_t begin = 0; begin <= word.size();) {
            size_t bar = std::min(word.find('|', begin), word.size());
            choices.push_back(word.substr(begin, bar - begin));
            begin = bar + 1;
        }
        words.push_back(std::move(choices));
    }
    return words;
}

// How many of an entry's lead words come next.
size_t LeadMatched(const std::vector<std::vector<std::string>>& lead, const Words& words) {
    size_t matched = 0;
    while (matched < lead.size() &&
           std::find(lead[matched].begin(), lead[matched].end(), words.Peek(matched)) != lead[matched].end())
        ++matched;
    return matched;
}

// The entry whose lead words come next, the longest one if several do; its
// lead words are taken. None: "expected <expected>"; a lead begun but not
// finished: "expected 'lamp' after 'white'".
template <class Entry>
const Entry& Match(Words& words, const std::vector<Entry>& entries, const std::string& expected) {
    const Entry* best = nullptr;
    size_t bestLength = 0, begun = 0;
    for (const auto& entry : entries) {
        auto lead = LeadWords(entry.Lead);
        size_t matched = LeadMatched(lead, words);
        if (matched < lead.size()) {
            begun = std::max(begun, matched);
        } else if (matched > bestLength) {
            best = &entry;
            bestLength = matched;
        }
    }
    if (best) {
        words.Skip(bestLength);
        return *best;
    }
    if (begun == 0) words.Expected(expected);
    std::vector<std::string> next;
    std::string after;
    for (const auto& entry : entries) {
        auto lead = LeadWords(entry.Lead);
        if (LeadMatched(lead, words) != begun) continue;
        after = lead[begun - 1].front();
        std::string word = Quoted(lead[begun].front());
        if (std::find(next.begin(), next.end(), word) == next.end()) next.push_back(word);
    }
    words.Skip(begun);
    words.Expected(ListOf(next, ", ", " or ") + " after " + Quoted(after));
}

template <class Entry>
std::vector<std::string> ShownOf(const std::vector<Entry>& entries, bool quoted) {
    std::vector<std::string> shown;
    for (const auto& entry : entries) shown.push_back(quoted ? Quoted(entry.Shown) : std::string(entry.Shown));
    return shown;
}

// ---- Values shared by several entries.

int32_t KeyByName(Words& words) {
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
    int32_t value = words.Integer(what);
    if (value < 0) Fail(words.Source(), what + " cannot be negative");
    return value;
}

int32_t ElementNumber(Words& words) {
    int32_t element = words.Integer("a panel element number from 0 to 255");
    if (element < 0 || element > 255) Fail(words.Source(), "a panel element number is from 0 to 255");
    return element;
}

int32_t ElementValue(Words& words) {
    if (words.Accept("on")) return 1;
    if (words.Accept("off")) return 0;
    return words.Integer("a value: 'on' (1), 'off' (0) or a whole number");
}

// A sound instruction by name: stop, play, playlooping (or looping), continue.
std::optional<int32_t> SoundInstructionNamed(const std::string& word) {
    std::string lower = Lower(word);
    if (lower == "stop") return AtsSoundControlInstruction::Stop;
    if (lower == "play") return AtsSoundControlInstruction::Play;
    if (lower == "playlooping" || lower == "looping") return AtsSoundControlInstruction::PlayLooping;
    if (lower == "continue") return AtsSoundControlInstruction::Continue;
    return std::nullopt;
}

std::vector<double> NumberList(Words& value, const std::string& what) {
    std::vector<double> numbers;
    do {
        double number = value.Number(what);
        if (number < 0) Fail(value.Source(), what + " cannot be negative");
        numbers.push_back(number);
    } while (value.Accept(","));
    value.ExpectEnd("',' and a further number, or the end of the line");
    return numbers;
}

double NonNegative(Words& value, const std::string& what) {
    double number = value.Number(what);
    if (number < 0) Fail(value.Source(), what + " cannot be negative");
    value.ExpectEnd();
    return number;
}

std::filesystem::path PathValue(const std::string& content, const Scenario& scenario) {
    std::string text = Trim(content.substr(content.find('=') + 1));
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    // Relative to the scenario's folder, and by the Windows path rules the module follows.
    if (platform::PathFromUtf8(text).is_relative())
        text = platform::JoinPath(platform::Utf8OfPath(scenario.File.parent_path()), text);
    return platform::PathFromUtf8(platform::ResolvePath(text)).lexically_normal();
}

// "at <time or location>" at the start of a [driver] or [panel] item.
Trigger At(Words& words) {
    words.Expect("at", "'at' and a time or a location (for example 'at 12 s' or 'at 480 m')");
    Quantity quantity =
        words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres}, "a time or a location after 'at'");
    if (quantity.IsTime() && quantity.Base() < 0) Fail(words.Source(), "a time cannot be negative");
    return Trigger{quantity.IsTime() ? Trigger::Kind::Time : Trigger::Kind::Location, quantity.Base()};
}

// ---- Settings: one entry per key of a section, in the order messages list them.

struct SettingEntry {
    const char* Section;
    const char* Key;
    void (*Read)(Words& value, ScenarioDraft& draft);
    bool MayRepeat = false;  // the entry itself decides what a second line means
};

void VehicleNotch(Words& value, int32_t& target, const char* key) {
    target = Notch(value, "a whole number for " + Quoted(key));
    value.ExpectEnd();
}

const std::vector<SettingEntry> SettingEntries = {
    {"vehicle", "brake notches",
     [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.BrakeNotches, "brake notches"); }},
    {"vehicle", "power notches",
     [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.PowerNotches, "power notches"); }},
    {"vehicle", "ats notch", [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.AtsNotch, "ats notch"); }},
    {"vehicle", "b67 notch", [](Words& v, ScenarioDraft& d) { VehicleNotch(v, d.Result.Vehicle.B67Notch, "b67 notch"); }},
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
         if (d.Result.Train.DecelerationFactor <= 0) Fail(v.Source(), "the deceleration factor must be more than 0");
     }},
    {"train", "gradient",
     [](Words& v, ScenarioDraft& d) {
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
         d.Result.Train.StartSpeed = v.QuantityOf({Unit::KilometresPerHour}, "a speed such as '60 km/h'").Value;
         v.ExpectEnd();
     }},

    // How the driver answers a warning by himself.
    {"driver", "acknowledge",
     [](Words& v, ScenarioDraft& d) {
         if (v.Accept("never")) {
             d.Result.AcknowledgeAfter.reset();
         } else {
             Quantity after = v.QuantityOf({Unit::Seconds, Unit::Milliseconds},
                                           "a time after the bell starts such as '2 s', or 'never'");
             if (after.Base() < 0) Fail(v.Source(), "a time cannot be negative");
             d.Result.AcknowledgeAfter = after.Base();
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
             if (d.HasEndTime) Fail(v.Source(), "the run has a second end time");
             if (end.Base() <= 0) Fail(v.Source(), "the end time must be after 0 s");
             if (end.Base() > 24 * 3600) Fail(v.Source(), "the end time must not be more than a day (86400 s)");
             d.Result.EndTime = end.Base();
             d.HasEndTime = true;
         } else {
             if (d.Result.EndLocation) Fail(v.Source(), "the run has a second end location");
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
         b.Kind = std::string(kind->Name);
     }},
    {"signal", [](Words& w, BeaconAction& b) { b.Data.Signal = w.Integer("a whole number after 'signal='"); }},
    {"distance",
     [](Words& w, BeaconAction& b) {
         b.Data.Distance = static_cast<float>(w.Number("a distance in metres after 'distance='"));
         w.Accept("m");
     }},
    {"optional", [](Words& w, BeaconAction& b) { b.Data.Optional = w.Integer("a whole number after 'optional='"); }},
};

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
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            Fail(words.Source(), "beacon field " + Quoted(name) + " is given twice");
        seen.push_back(name);
        words.Expect("=", "'=' after " + Quoted(name));
        field->Read(words, beacon);
    }
    bool hasType = std::find(seen.begin(), seen.end(), "type") != seen.end();
    if (hasType == beacon.Kind.has_value())
        Fail(words.Source(), hasType ? "a beacon takes either type= or kind=, not both"
                                     : "a beacon needs type=<host number> or kind=<beacon kind>");
    return beacon;
}

const std::vector<LineEntry> LineEntries = {
    {"beacon", "beacon", false, [](Words& w) -> Action { return Beacon(w); }},
    {"signal", "signal", true, [](Words& w) -> Action { return SignalAction{w.Integer("a signal index after 'signal'")}; }},
    {"gradient", "gradient", false,
     [](Words& w) -> Action { return GradientAction{w.Number("a gradient in per mille after 'gradient'")}; }},
};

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
    draft.Result.Line.push_back({trigger, action, source, {}});
}

// ---- [driver] items: "at <time or location> <action>".

struct DriverEntry {
    const char* Lead;
    const char* Shown;
    Action (*Read)(Words& words);
};

Action KeyActionOf(KeyAction::Kind kind, Words& words) { return KeyAction{kind, KeyByName(words)}; }

const std::vector<DriverEntry> DriverEntries = {
    {"power", "power",
     [](Words& w) -> Action {
         return HandleAction{HandleAction::Handle::Power, Notch(w, "a power notch after 'power'")};
     }},
    {"brake", "brake",
     [](Words& w) -> Action {
         if (w.Accept("emergency")) return HandleAction{HandleAction::Handle::Brake, EmergencyPosition};
         if (w.Accept("release")) return HandleAction{HandleAction::Handle::Brake, 0};
         return HandleAction{HandleAction::Handle::Brake,
                             Notch(w, "a brake notch, 'emergency' or 'release' after 'brake'")};
     }},
    {"reverser", "reverser",
     [](Words& w) -> Action {
         int32_t position = 0;
         if (w.Accept("forward")) position = 1;
         else if (w.Accept("neutral")) position = 0;
         else if (w.Accept("backward") || w.Accept("back")) position = -1;
         else position = w.Integer("'forward', 'neutral', 'backward' or a number after 'reverser'");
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
         if (duration.Base() <= 0) Fail(w.Source(), "the duration must be more than 0 s");
         key.HoldSeconds = duration.Base();
         return key;
     }},
    {"horn", "horn",
     [](Words& w) -> Action {
         int32_t horn = 0;
         if (w.Accept("primary")) horn = 0;
         else if (w.Accept("secondary")) horn = 1;
         else if (w.Accept("music")) horn = 2;
         else horn = w.Integer("'primary', 'secondary', 'music' or a number after 'horn'");
         return HornAction{horn};
     }},
    {"doors|door", "doors",
     [](Words& w) -> Action {
         if (w.Accept("open")) return DoorAction{false};
         if (w.Accept("close") || w.Accept("closed")) return DoorAction{true};
         w.Expected("'open' or 'close' after 'doors'");
     }},
};

void ReadDriverItem(const std::string& content, const SourceLine& source, ScenarioDraft& draft) {
    Words words(Tokenize(content), source);
    Trigger trigger = At(words);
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
    if (words.Accept("a4")) panel.Which = PanelAction::Target::LineA4;
    else if (words.Accept("e4")) panel.Which = PanelAction::Target::LineE4;
    else if (words.Accept("element")) panel.Element = ElementNumber(words);
    else words.Expected("'A4', 'E4' or 'element <number>'");
    words.Accept("=");
    panel.Value = ElementValue(words);
    words.ExpectEnd();
    draft.Result.Panel.push_back({trigger, panel, source, {}});
}

// ---- [expect]: what an expectation checks, "<subject> is <state>".

// How the state after the subject is written.
enum class StateForm {
    OnOff,         // "is on" / "is off"
    StoppedMoving, // "is stopped" / "is moving"
    Speed,         // "is [below|above|at least|at most] <n> km/h"
    Number,        // "is [below|above|at least|at most] <n>"
    BrakeNotch,    // as Number, or "is emergency"
    Element,       // "<n> is on|off|<comparison>", a sound element also "is play" etc.
};

struct SubjectEntry {
    const char* Lead;
    const char* Shown;
    Condition::Subject What;
    StateForm State;
};

const std::vector<SubjectEntry> SubjectEntries = {
    {"emergency brake", "emergency brake", Condition::Subject::EmergencyBrake, StateForm::OnOff},
    {"white lamp", "white lamp", Condition::Subject::WhiteLamp, StateForm::OnOff},
    {"red lamp", "red lamp", Condition::Subject::RedLamp, StateForm::OnOff},
    {"bell", "bell", Condition::Subject::Bell, StateForm::OnOff},
    {"chime", "chime", Condition::Subject::Chime, StateForm::OnOff},
    {"train", "train", Condition::Subject::Stopped, StateForm::StoppedMoving},
    {"speed", "speed", Condition::Subject::Speed, StateForm::Speed},
    {"power", "power", Condition::Subject::Power, StateForm::Number},
    {"brake", "brake", Condition::Subject::Brake, StateForm::BrakeNotch},
    {"panel element", "panel element <n>", Condition::Subject::PanelElement, StateForm::Element},
    {"sound element", "sound element <n>", Condition::Subject::SoundElement, StateForm::Element},
};

void ReadComparison(Words& words, Condition& condition, bool withSpeed) {
    using Compare = Condition::Compare;
    if (words.Accept("below")) condition.Op = Compare::Below;
    else if (words.Accept("above")) condition.Op = Compare::Above;
    else if (words.Accept("at")) {
        if (words.Accept("least")) condition.Op = Compare::AtLeast;
        else if (words.Accept("most")) condition.Op = Compare::AtMost;
        else words.Expected("'least' or 'most' after 'at'");
    } else condition.Op = Compare::Equal;
    if (withSpeed)
        condition.Value = words.QuantityOf({Unit::KilometresPerHour}, "a speed such as '30 km/h'").Value;
    else
        condition.Value = words.Integer("a whole number");
}

Condition ReadCondition(Words& words) {
    static const std::string expected = "what to check: " + ListOf(ShownOf(SubjectEntries, false), ", ", " or ");
    const SubjectEntry& subject = Match(words, SubjectEntries, expected);
    Condition condition;
    condition.What = subject.What;
    switch (subject.State) {
        case StateForm::OnOff:
            words.Expect("is", "'is on' or 'is off'");
            if (words.Accept("on")) condition.On = true;
            else if (words.Accept("off")) condition.On = false;
            else words.Expected("'on' or 'off'");
            break;
        case StateForm::StoppedMoving:
            words.Expect("is", "'is stopped' or 'is moving'");
            if (words.Accept("stopped")) condition.On = true;
            else if (words.Accept("moving")) condition.On = false;
            else words.Expected("'stopped' or 'moving'");
            break;
        case StateForm::BrakeNotch:
            if (words.Peek() == "is" && words.Peek(1) == "emergency") {
                words.Skip(2);
                condition.What = Condition::Subject::EmergencyBrake;
                condition.On = true;
                break;
            }
            [[fallthrough]];
        case StateForm::Speed:
        case StateForm::Number:
            words.Expect("is", "'is' and a value");
            ReadComparison(words, condition, subject.State == StateForm::Speed);
            break;
        case StateForm::Element: {
            bool sound = subject.What == Condition::Subject::SoundElement;
            condition.Element = ElementNumber(words);
            words.Expect("is", "'is' and a value");
            if (words.Accept("on")) {
                condition.On = true;
            } else if (words.Accept("off")) {
                condition.On = false;
            } else if (sound && SoundInstructionNamed(words.Peek())) {
                condition.ByValue = true;
                condition.Value = *SoundInstructionNamed(words.Peek());
                words.Next("");
            } else {
                condition.ByValue = true;
                ReadComparison(words, condition, false);
            }
            break;
        }
    }
    return condition;
}

// ---- [expect]: when an expectation holds. One entry per form.

struct ExpectationForm {
    const char* Lead;
    const char* Shown;
    void (*Read)(Words& words, Expectation& expectation);
};

using When = Expectation::When;

// A time or a location that bounds a span.
Trigger Bound(Words& words, const std::string& example) {
    Quantity when = words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres},
                                     "a time such as '" + example + " s' or a location such as '" + example + "0 m'");
    return when.IsTime() ? Trigger{Trigger::Kind::Time, when.Base()} : Trigger{Trigger::Kind::Location, when.Value};
}

double Location(Words& words, const char* example) {
    return words.QuantityOf({Unit::Metres}, std::string("a location such as '") + example + "'").Value;
}

double Time(Words& words, const char* example) {
    return words.QuantityOf({Unit::Seconds, Unit::Milliseconds}, std::string("a time such as '") + example + "'").Base();
}

// "at" or "by" and a time or a location.
void AtOrBy(Words& words, Expectation& expectation, bool by) {
    Quantity when = words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres},
                                     "a time such as '12 s', a location such as '480 m'" +
                                         std::string(by ? "" : " or 'end'"));
    if (when.IsTime()) {
        expectation.Kind = by ? When::ByTime : When::AtTime;
        expectation.Time = when.Base();
    } else {
        expectation.Kind = by ? When::ByLocation : When::AtLocation;
        expectation.Location = when.Value;
    }
}

// Forms followed by what they check, in the order messages list them.
const std::vector<ExpectationForm> CheckedForms = {
    {"at", "'at <time|location>'", [](Words& w, Expectation& e) { AtOrBy(w, e, false); }},
    {"by", "'by <time|location>'", [](Words& w, Expectation& e) { AtOrBy(w, e, true); }},
    {"between", "'between <time|location> and <time|location>'",
     [](Words& w, Expectation& e) {
         e.Kind = When::Between;
         e.Begin = Bound(w, "12");
         w.Expect("and", "'and' and where the span ends");
         e.End = Bound(w, "30");
         if (e.Begin.Type == e.End.Type && e.End.Value < e.Begin.Value)
             Fail(w.Source(), "the span must not end before it begins");
     }},
    {"after", "'after <time|location>'",
     [](Words& w, Expectation& e) {
         e.Kind = When::After;
         e.Begin = Bound(w, "12");
     }},
    {"from", "'from <time> to <time>'",
     [](Words& w, Expectation& e) {
         e.Kind = When::During;
         e.Time = Time(w, "2 s");
         w.Expect("to", "'to' and a second time");
         e.Until = Time(w, "10 s");
         if (e.Until < e.Time) Fail(w.Source(), "the second time must not lie before the first");
     }},
    {"at end", "'at end'", [](Words&, Expectation& e) { e.Kind = When::AtEnd; }},
    {"always", "'always'", [](Words&, Expectation& e) { e.Kind = When::Always; }},
    {"never", "'never'", [](Words&, Expectation& e) { e.Kind = When::Never; }},
};

// Forms about the train's movement, checking nothing more; "train" may come first.
const std::vector<ExpectationForm> MovementForms = {
    {"stops before", "stops before",
     [](Words& w, Expectation& e) {
         e.Kind = When::StopsBefore;
         e.Location = Location(w, "480 m");
     }},
    {"stops between", "stops between",
     [](Words& w, Expectation& e) {
         e.Kind = When::StopsBetween;
         e.Location = Location(w, "450 m");
         w.Expect("and", "'and' and a second location");
         e.Until = Location(w, "480 m");
         if (e.Until <= e.Location) Fail(w.Source(), "the second location must lie beyond the first");
     }},
    {"passes", "passes",
     [](Words& w, Expectation& e) {
         e.Kind = When::Passes;
         e.Location = Location(w, "480 m");
     }},
};

// The words an expectation may carry for reading's sake: "the" anywhere, ":" and "," between the parts.
bool Filler(const std::string& word) { return Lower(word) == "the" || word == ":" || word == ","; }

void ReadExpectation(const std::string& content, const SourceLine& source, ScenarioDraft& draft) {
    std::vector<std::string> kept;
    for (auto& word : Tokenize(content))
        if (!Filler(word)) kept.push_back(word);
    // "<condition> at end" reads as "at end <condition>".
    if (kept.size() >= 2 && Lower(kept[kept.size() - 2]) == "at" && Lower(kept.back()) == "end") {
        kept.pop_back();
        kept.pop_back();
        kept.insert(kept.begin(), {"at", "end"});
    }
    Words words(kept, source);
    Expectation expectation;
    expectation.Source = source;
    bool movement = words.Accept("train");
    for (const auto& form : MovementForms) movement = movement || words.Peek() == LeadWords(form.Lead)[0][0];
    if (movement) {
        static const std::string expected = ListOf(ShownOf(MovementForms, true), ", ", " or ");
        Match(words, MovementForms, expected).Read(words, expectation);
    } else {
        static const std::string expected =
            "an expectation: " + ListOf(ShownOf(CheckedForms, false), ", ", ", ") +
            ", or 'train stops before|between …' / 'train passes …'";
        Match(words, CheckedForms, expected).Read(words, expectation);
        expectation.Check = ReadCondition(words);
    }
    words.ExpectEnd();
    draft.Result.Expectations.push_back(std::move(expectation));
}

}  // namespace

SourceLine ScenarioDraft::SectionSource(const std::string& name) const {
    auto found = SectionLines.find(name);
    return SourceLine{FileName, found == SectionLines.end() ? 0 : found->second, ""};
}

const std::vector<SectionEntry>& Sections() {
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
        if (entry.Section != std::string_view(section.Name)) continue;
        if (entry.Key != key) {
            keys.push_back(entry.Key);
            continue;
        }
        if (!entry.MayRepeat) {
            std::string id = std::string(section.Name) + "." + key;
            if (auto seen = draft.SettingLines.find(id); seen != draft.SettingLines.end())
                Fail(value.Source(), "setting " + Quoted(key) + " appears a second time (first at line " +
                                         std::to_string(seen->second.Line) + ")");
            draft.SettingLines[id] = value.Source();
        }
        return entry.Read(value, draft);
    }
    if (section.UnknownSetting) Fail(value.Source(), section.UnknownSetting);
    Fail(value.Source(), "unknown setting " + Quoted(key) + " in [" + section.Name + "]; expected one of: " +
                             ListOf(keys, ", ", ", "));
}

}  // namespace simulator::scenario_text
