#include "tools/simulator/scenario_parser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/file_system.hpp"
#include "platform/program_arguments.hpp"
#include "tools/simulator/beacon_kinds.hpp"

namespace simulator {
namespace {

// Stand-ins for positions and elements that are known only once the whole file is read.
constexpr int32_t EmergencyPosition = std::numeric_limits<int32_t>::min();

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

[[noreturn]] void Fail(const SourceLine& source, const std::string& message) {
    std::string text = source.File;
    if (source.Line > 0) text += ":" + std::to_string(source.Line);
    text += ": " + message;
    if (!source.Text.empty()) text += "\n    " + source.Text;
    throw ScenarioError(text);
}

// Words separated by blanks; "=", "," and ":" are words of their own.
std::vector<std::string> Tokenize(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            flush();
        } else if (c == '=' || c == ',' || c == ':') {
            flush();
            words.emplace_back(1, c);
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

enum class Unit { Seconds, Milliseconds, Metres, KilometresPerHour };

const char* UnitName(Unit unit) {
    switch (unit) {
        case Unit::Seconds: return "s";
        case Unit::Milliseconds: return "ms";
        case Unit::Metres: return "m";
        case Unit::KilometresPerHour: return "km/h";
    }
    return "";
}

std::optional<Unit> UnitOf(std::string_view word) {
    std::string unit = Lower(word);
    if (unit == "s") return Unit::Seconds;
    if (unit == "ms") return Unit::Milliseconds;
    if (unit == "m") return Unit::Metres;
    if (unit == "km/h") return Unit::KilometresPerHour;
    return std::nullopt;
}

struct Quantity {
    double Value = 0;
    Unit Of = Unit::Seconds;
    // Time in seconds, other units unchanged.
    double Base() const { return Of == Unit::Milliseconds ? Value / 1000.0 : Value; }
    bool IsTime() const { return Of == Unit::Seconds || Of == Unit::Milliseconds; }
};

std::optional<double> ReadDouble(std::string_view text, size_t& used) {
    double value = 0;
    const char* begin = text.data();
    if (!text.empty() && text.front() == '+') ++begin;
    auto result = std::from_chars(begin, text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    used = static_cast<size_t>(result.ptr - text.data());
    return value;
}

// The words of one line, read from left to right.
class Words {
public:
    Words(std::vector<std::string> words, const SourceLine& source) : _words(std::move(words)), _source(source) {}

    bool AtEnd() const { return _next >= _words.size(); }
    std::string Peek() const { return AtEnd() ? std::string() : Lower(_words[_next]); }
    const SourceLine& Source() const { return _source; }

    [[noreturn]] void Expected(const std::string& what) const {
        Fail(_source, "expected " + what + ", found " + (AtEnd() ? "the end of the line" : Quoted(_words[_next])));
    }

    std::string Next(const std::string& what) {
        if (AtEnd()) Expected(what);
        return _words[_next++];
    }

    bool Accept(std::string_view word) {
        if (!AtEnd() && Lower(_words[_next]) == word) {
            ++_next;
            return true;
        }
        return false;
    }

    void Expect(std::string_view word, const std::string& what) {
        if (!Accept(word)) Expected(what);
    }

    void ExpectEnd(const std::string& what = "the end of the line") {
        if (!AtEnd()) Expected(what);
    }

    double Number(const std::string& what) {
        if (AtEnd()) Expected(what);
        size_t used = 0;
        auto value = ReadDouble(_words[_next], used);
        if (!value || used != _words[_next].size()) Expected(what);
        ++_next;
        return *value;
    }

    int32_t Integer(const std::string& what) {
        if (AtEnd()) Expected(what);
        const std::string& word = _words[_next];
        int32_t value = 0;
        const char* begin = word.data() + (!word.empty() && word.front() == '+' ? 1 : 0);
        auto result = std::from_chars(begin, word.data() + word.size(), value);
        if (result.ec != std::errc() || result.ptr != word.data() + word.size()) Expected(what);
        ++_next;
        return value;
    }

    // A number with its unit, written together ("12s") or apart ("12 s").
    Quantity QuantityOf(std::initializer_list<Unit> allowed, const std::string& what) {
        if (AtEnd()) Expected(what);
        const std::string& word = _words[_next];
        size_t used = 0;
        auto value = ReadDouble(word, used);
        if (!value) Expected(what);
        std::optional<Unit> unit;
        if (used < word.size()) {
            unit = UnitOf(std::string_view(word).substr(used));
            if (!unit) Expected(what);
            ++_next;
        } else {
            ++_next;
            if (!AtEnd()) unit = UnitOf(_words[_next]);
            if (!unit) Expected("a unit (" + UnitList(allowed) + ") after " + Quoted(word));
            ++_next;
        }
        if (std::find(allowed.begin(), allowed.end(), *unit) == allowed.end()) {
            --_next;
            Expected(what);
        }
        return Quantity{*value, *unit};
    }

    static std::string UnitList(std::initializer_list<Unit> units) {
        std::string list;
        for (Unit unit : units) list += (list.empty() ? "" : " or ") + std::string(UnitName(unit));
        return list;
    }

private:
    std::vector<std::string> _words;
    size_t _next = 0;
    SourceLine _source;
};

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

// A non-negative whole number of a notch, or one of the named positions.
int32_t Notch(Words& words, const std::string& what) {
    int32_t value = words.Integer(what);
    if (value < 0) Fail(words.Source(), what + " cannot be negative");
    return value;
}

enum class SectionKind { Vehicle, Train, Line, Driver, Panel, Run, Expect };

const std::map<std::string, SectionKind>& Sections() {
    static const std::map<std::string, SectionKind> sections = {
        {"vehicle", SectionKind::Vehicle}, {"train", SectionKind::Train}, {"line", SectionKind::Line},
        {"driver", SectionKind::Driver},   {"panel", SectionKind::Panel}, {"run", SectionKind::Run},
        {"expect", SectionKind::Expect}};
    return sections;
}

struct SettingLine {
    std::string Key;  // lower case, single blanks
    Words Value;
};

std::optional<SettingLine> SplitSetting(const std::string& text, const SourceLine& source) {
    size_t equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::string key;
    for (const auto& word : Tokenize(text.substr(0, equals))) key += (key.empty() ? "" : " ") + Lower(word);
    return SettingLine{key, Words(Tokenize(text.substr(equals + 1)), source)};
}

// "<label>: <item>" of a [line] or [driver] item: the label, and the item
// without it. A label is a letter or '_', then letters, digits, '_' or '-'.
std::optional<std::string> SplitLabel(std::string& content) {
    size_t colon = content.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string label = Trim(content.substr(0, colon));
    if (label.empty() || !(std::isalpha(static_cast<unsigned char>(label[0])) || label[0] == '_')) return std::nullopt;
    for (char c : label)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::nullopt;
    if (Lower(label) == "at") return std::nullopt;
    content = Trim(content.substr(colon + 1));
    return label;
}

class Parser {
public:
    // file is absolute; shownName is how messages name it.
    Parser(const std::filesystem::path& file, std::string shownName) : _fileName(std::move(shownName)) {
        _scenario.File = file;
        _scenario.Configuration = file.parent_path();
    }

    Scenario Parse(std::string_view text) {
        std::istringstream lines{std::string(text)};
        std::string raw;
        int number = 0;
        bool inTitle = true;
        std::string title;
        while (std::getline(lines, raw)) {
            ++number;
            if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
            size_t hash = raw.find('#');
            std::string content = Trim(raw.substr(0, hash));
            if (content.empty()) {
                if (inTitle && hash != std::string::npos) {
                    std::string comment = Trim(raw.substr(hash + 1));
                    if (!comment.empty()) title += (title.empty() ? "" : " ") + comment;
                } else if (!title.empty()) {
                    inTitle = false;
                }
                continue;
            }
            inTitle = false;
            SourceLine source{_fileName, number, content};
            if (content.front() == '[')
                StartSection(content, source);
            else
                ParseLine(content, source);
        }
        _scenario.Title = title;
        Finish();
        return std::move(_scenario);
    }

private:
    void StartSection(const std::string& content, const SourceLine& source) {
        if (content.back() != ']') Fail(source, "expected a section header such as [vehicle], with a closing ']'");
        std::string name = Lower(Trim(content.substr(1, content.size() - 2)));
        auto found = Sections().find(name);
        if (found == Sections().end())
            Fail(source, "unknown section " + Quoted(name) +
                             "; expected [vehicle], [train], [line], [driver], [panel], [run] or [expect]");
        if (auto seen = _sectionLines.find(name); seen != _sectionLines.end())
            Fail(source, "section [" + name + "] appears a second time (first at line " +
                             std::to_string(seen->second) + ")");
        _sectionLines[name] = source.Line;
        _section = found->second;
    }

    void ParseLine(const std::string& content, const SourceLine& source) {
        if (!_section) Fail(source, "expected a section header such as [vehicle] before the first setting");
        switch (*_section) {
            case SectionKind::Vehicle: return VehicleSetting(Setting(content, source));
            case SectionKind::Train: return TrainSetting(Setting(content, source));
            case SectionKind::Run: return RunSetting(Setting(content, source));
            case SectionKind::Line: return Labelled(content, source, &Parser::LineItem, _scenario.Line);
            case SectionKind::Driver:
                if (content.find('=') != std::string::npos && Lower(Tokenize(content).front()) != "at")
                    return DriverSetting(Setting(content, source));
                return Labelled(content, source, &Parser::DriverItem, _scenario.Driver);
            case SectionKind::Panel: return PanelItem(content, source);
            case SectionKind::Expect: return ExpectItem(content, source);
        }
    }

    SettingLine Setting(const std::string& content, const SourceLine& source) {
        auto setting = SplitSetting(content, source);
        if (!setting) Fail(source, "expected a setting 'name = value'");
        std::string id = SectionName() + "." + setting->Key;
        if (setting->Key != "end") {
            if (auto seen = _settingLines.find(id); seen != _settingLines.end())
                Fail(source, "setting " + Quoted(setting->Key) + " appears a second time (first at line " +
                                 std::to_string(seen->second) + ")");
            _settingLines[id] = source.Line;
        }
        return std::move(*setting);
    }

    std::string SectionName() const {
        for (const auto& [name, kind] : Sections())
            if (_section && kind == *_section) return name;
        return {};
    }

    [[noreturn]] void UnknownSetting(const SettingLine& setting, const char* known) {
        Fail(setting.Value.Source(), "unknown setting " + Quoted(setting.Key) + " in [" + SectionName() +
                                         "]; expected one of: " + known);
    }

    // An item that may carry a label, which names it in a sweep's axes ("signal.distance").
    void Labelled(std::string content, const SourceLine& source,
                  void (Parser::*parse)(const std::string&, const SourceLine&), std::vector<ScheduledAction>& items) {
        std::optional<std::string> label = SplitLabel(content);
        if (label && content.empty()) Fail(source, "expected an item after the label " + Quoted(*label));
        (this->*parse)(content, source);
        if (!label) return;
        if (auto seen = _labelLines.find(*label); seen != _labelLines.end())
            Fail(source, "the label " + Quoted(*label) + " is given a second time (first at line " +
                             std::to_string(seen->second) + ")");
        _labelLines[*label] = source.Line;
        items.back().Label = *label;
    }

    // [driver] settings: how the driver answers a warning by himself.
    void DriverSetting(SettingLine setting) {
        Words& value = setting.Value;
        if (setting.Key != "acknowledge") UnknownSetting(setting, "acknowledge");
        if (value.Accept("never")) {
            _scenario.AcknowledgeAfter.reset();
        } else {
            Quantity after = value.QuantityOf({Unit::Seconds, Unit::Milliseconds},
                                              "a time after the bell starts such as '2 s', or 'never'");
            if (after.Base() < 0) Fail(value.Source(), "a time cannot be negative");
            _scenario.AcknowledgeAfter = after.Base();
            value.Accept("after");
            if (value.Accept("the")) value.Expect("bell", "'bell' after 'the'");
        }
        value.ExpectEnd();
    }

    void VehicleSetting(SettingLine setting) {
        Words& value = setting.Value;
        int32_t* target = nullptr;
        if (setting.Key == "brake notches") target = &_scenario.Vehicle.BrakeNotches;
        else if (setting.Key == "power notches") target = &_scenario.Vehicle.PowerNotches;
        else if (setting.Key == "ats notch") target = &_scenario.Vehicle.AtsNotch;
        else if (setting.Key == "b67 notch") target = &_scenario.Vehicle.B67Notch;
        else if (setting.Key == "cars") target = &_scenario.Vehicle.Cars;
        else UnknownSetting(setting, "brake notches, power notches, ats notch, b67 notch, cars");
        *target = Notch(value, "a whole number for " + Quoted(setting.Key));
        value.ExpectEnd();
        _vehicleLines[setting.Key] = value.Source();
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

    void TrainSetting(SettingLine setting) {
        Words& value = setting.Value;
        TrainModelSpec& train = _scenario.Train;
        if (setting.Key == "acceleration") {
            train.Acceleration = NumberList(value, "an acceleration in km/h/s");
            _accelerationLine = value.Source();
        } else if (setting.Key == "deceleration") {
            train.Deceleration = NumberList(value, "a deceleration in km/h/s");
            _decelerationLine = value.Source();
        } else if (setting.Key == "emergency deceleration") {
            train.EmergencyDeceleration = NonNegative(value, "a deceleration in km/h/s");
            _hasEmergencyDeceleration = true;
        } else if (setting.Key == "resistance") {
            train.Resistance = NonNegative(value, "a deceleration in km/h/s");
        } else if (setting.Key == "deceleration factor") {
            train.DecelerationFactor = NonNegative(value, "a factor such as 0.8");
            if (train.DecelerationFactor <= 0) Fail(value.Source(), "the deceleration factor must be more than 0");
        } else if (setting.Key == "gradient") {
            train.Gradient = value.Number("a gradient in per mille (positive uphill)");
            value.ExpectEnd();
        } else if (setting.Key == "start location") {
            train.StartLocation = value.QuantityOf({Unit::Metres}, "a location such as '0 m'").Value;
            value.ExpectEnd();
        } else if (setting.Key == "start speed") {
            train.StartSpeed = value.QuantityOf({Unit::KilometresPerHour}, "a speed such as '60 km/h'").Value;
            value.ExpectEnd();
        } else {
            UnknownSetting(setting,
                           "acceleration, deceleration, emergency deceleration, resistance, deceleration factor, "
                           "gradient, start location, start speed");
        }
    }

    std::filesystem::path PathValue(const std::string& content) {
        std::string text = Trim(content.substr(content.find('=') + 1));
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        // Relative to the scenario's folder, and by the Windows path rules the module follows.
        if (platform::PathFromUtf8(text).is_relative())
            text = platform::JoinPath(platform::Utf8OfPath(_scenario.File.parent_path()), text);
        return platform::PathFromUtf8(platform::ResolvePath(text)).lexically_normal();
    }

    void RunSetting(SettingLine setting) {
        Words& value = setting.Value;
        const SourceLine& source = value.Source();
        if (setting.Key == "step") {
            Quantity step = value.QuantityOf({Unit::Milliseconds, Unit::Seconds}, "a frame step such as '50 ms'");
            value.ExpectEnd();
            double ms = step.Base() * 1000.0;
            if (ms < 1 || ms > 1000 || std::abs(ms - std::round(ms)) > 1e-9)
                Fail(source, "the frame step must be a whole number of milliseconds from 1 ms to 1000 ms");
            _scenario.StepMs = static_cast<int32_t>(std::lround(ms));
        } else if (setting.Key == "end") {
            Quantity end = value.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres},
                                            "a time such as '60 s' or a location such as '1500 m'");
            value.ExpectEnd();
            if (end.IsTime()) {
                if (_hasEndTime) Fail(source, "the run has a second end time");
                if (end.Base() <= 0) Fail(source, "the end time must be after 0 s");
                if (end.Base() > 24 * 3600) Fail(source, "the end time must not be more than a day (86400 s)");
                _scenario.EndTime = end.Base();
                _hasEndTime = true;
            } else {
                if (_scenario.EndLocation) Fail(source, "the run has a second end location");
                _scenario.EndLocation = end.Value;
            }
        } else if (setting.Key == "initial handles") {
            std::string word = value.Peek();
            if (value.Accept("service")) {
                value.Expect("brake", "'brake' after 'service'");
                _scenario.InitialHandlePosition = static_cast<int32_t>(AtsInitialHandlePosition::ServiceBrake);
            } else if (value.Accept("emergency")) {
                value.Expect("brake", "'brake' after 'emergency'");
                _scenario.InitialHandlePosition = static_cast<int32_t>(AtsInitialHandlePosition::EmergencyBrake);
            } else if (value.Accept("removed")) {
                _scenario.InitialHandlePosition = static_cast<int32_t>(AtsInitialHandlePosition::Removed);
            } else {
                (void)word;
                value.Expected("'service brake', 'emergency brake' or 'removed'");
            }
            value.ExpectEnd();
        } else if (setting.Key == "module") {
            _scenario.Module = PathValue(source.Text);
        } else if (setting.Key == "configuration") {
            _scenario.Configuration = PathValue(source.Text);
        } else {
            UnknownSetting(setting, "step, end, initial handles, module, configuration");
        }
    }

    // "at <time or location>" at the start of an item.
    Trigger At(Words& words, bool allowTime, bool allowLocation) {
        std::string what = allowTime && allowLocation ? "'at' and a time or a location (for example 'at 12 s' or 'at 480 m')"
                           : allowTime                ? "'at' and a time (for example 'at 12 s')"
                                                      : "'at' and a location (for example 'at 480 m')";
        words.Expect("at", what);
        std::vector<Unit> units;
        if (allowTime) units = {Unit::Seconds, Unit::Milliseconds};
        Quantity quantity;
        if (allowTime && allowLocation)
            quantity = words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres}, "a time or a location after 'at'");
        else if (allowTime)
            quantity = words.QuantityOf({Unit::Seconds, Unit::Milliseconds}, "a time after 'at' (for example '12 s')");
        else
            quantity = words.QuantityOf({Unit::Metres}, "a location after 'at' (for example '480 m')");
        if (quantity.IsTime() && quantity.Base() < 0) Fail(words.Source(), "a time cannot be negative");
        return Trigger{quantity.IsTime() ? Trigger::Kind::Time : Trigger::Kind::Location, quantity.Base()};
    }

    void LineItem(const std::string& content, const SourceLine& source) {
        Words words(Tokenize(content), source);
        words.Expect("at", "'at' and a location (for example 'at 480 m beacon kind=Long')");
        Quantity where = words.QuantityOf({Unit::Metres, Unit::Seconds, Unit::Milliseconds},
                                          "a location after 'at' (for example '480 m')");
        Trigger trigger{where.IsTime() ? Trigger::Kind::Time : Trigger::Kind::Location, where.Base()};
        std::string item = words.Peek();
        Action action;
        if (words.Accept("beacon")) {
            action = Beacon(words);
        } else if (words.Accept("signal")) {
            action = SignalAction{words.Integer("a signal index after 'signal'")};
        } else if (words.Accept("gradient")) {
            action = GradientAction{words.Number("a gradient in per mille after 'gradient'")};
        } else {
            words.Expected("'beacon', 'signal' or 'gradient'");
        }
        words.ExpectEnd();
        if (where.IsTime() && !std::holds_alternative<SignalAction>(action))
            Fail(source, "beacons and gradients are placed by location: expected 'at <location> m'");
        if (where.IsTime() && where.Base() < 0) Fail(source, "a time cannot be negative");
        _scenario.Line.push_back({trigger, action, source, {}});
    }

    BeaconAction Beacon(Words& words) {
        BeaconAction beacon;
        bool hasType = false;
        std::map<std::string, bool> seen;
        const std::string fieldList = "a beacon field: type=, kind=, signal=, distance= or optional=";
        while (!words.AtEnd()) {
            std::string field = Lower(words.Next(fieldList));
            if (field != "type" && field != "kind" && field != "signal" && field != "distance" && field != "optional") {
                Fail(words.Source(), "expected " + fieldList + ", found " + Quoted(field));
            }
            if (seen[field]) Fail(words.Source(), "beacon field " + Quoted(field) + " is given twice");
            seen[field] = true;
            words.Expect("=", "'=' after " + Quoted(field));
            if (field == "type") {
                beacon.Data.Type = words.Integer("a whole number after 'type='");
                hasType = true;
            } else if (field == "kind") {
                std::string name = words.Next("a beacon kind after 'kind='");
                auto kind = FindBeaconKind(name);
                if (!kind) Fail(words.Source(), "unknown beacon kind " + Quoted(name) + "; expected one of: " + BeaconKindList());
                beacon.Kind = std::string(kind->Name);
            } else if (field == "signal") {
                beacon.Data.Signal = words.Integer("a whole number after 'signal='");
            } else if (field == "distance") {
                beacon.Data.Distance = static_cast<float>(words.Number("a distance in metres after 'distance='"));
                words.Accept("m");
            } else {
                beacon.Data.Optional = words.Integer("a whole number after 'optional='");
            }
        }
        if (hasType == beacon.Kind.has_value())
            Fail(words.Source(), hasType ? "a beacon takes either type= or kind=, not both"
                                         : "a beacon needs type=<host number> or kind=<beacon kind>");
        return beacon;
    }

    void DriverItem(const std::string& content, const SourceLine& source) {
        Words words(Tokenize(content), source);
        Trigger trigger = At(words, true, true);
        Action action;
        if (words.Accept("power")) {
            action = HandleAction{HandleAction::Handle::Power, Notch(words, "a power notch after 'power'")};
        } else if (words.Accept("brake")) {
            if (words.Accept("emergency"))
                action = HandleAction{HandleAction::Handle::Brake, EmergencyPosition};
            else if (words.Accept("release"))
                action = HandleAction{HandleAction::Handle::Brake, 0};
            else
                action = HandleAction{HandleAction::Handle::Brake,
                                      Notch(words, "a brake notch, 'emergency' or 'release' after 'brake'")};
        } else if (words.Accept("reverser")) {
            int32_t position = 0;
            if (words.Accept("forward")) position = 1;
            else if (words.Accept("neutral")) position = 0;
            else if (words.Accept("backward") || words.Accept("back")) position = -1;
            else position = words.Integer("'forward', 'neutral', 'backward' or a number after 'reverser'");
            action = HandleAction{HandleAction::Handle::Reverser, position};
        } else if (words.Accept("press")) {
            action = KeyAction{KeyAction::Kind::Press, KeyByName(words)};
        } else if (words.Accept("release")) {
            action = KeyAction{KeyAction::Kind::Release, KeyByName(words)};
        } else if (words.Accept("tap")) {
            action = KeyAction{KeyAction::Kind::Tap, KeyByName(words)};
        } else if (words.Accept("hold")) {
            KeyAction key{KeyAction::Kind::Hold, KeyByName(words)};
            words.Expect("for", "'for' and a duration (for example 'hold S for 2 s')");
            Quantity duration = words.QuantityOf({Unit::Seconds, Unit::Milliseconds}, "a duration such as '2 s'");
            if (duration.Base() <= 0) Fail(source, "the duration must be more than 0 s");
            key.HoldSeconds = duration.Base();
            action = key;
        } else if (words.Accept("horn")) {
            int32_t horn = 0;
            if (words.Accept("primary")) horn = 0;
            else if (words.Accept("secondary")) horn = 1;
            else if (words.Accept("music")) horn = 2;
            else horn = words.Integer("'primary', 'secondary', 'music' or a number after 'horn'");
            action = HornAction{horn};
        } else if (words.Accept("doors") || words.Accept("door")) {
            if (words.Accept("open")) action = DoorAction{false};
            else if (words.Accept("close") || words.Accept("closed")) action = DoorAction{true};
            else words.Expected("'open' or 'close' after 'doors'");
        } else {
            words.Expected("a driver action: power, brake, reverser, press, release, tap, hold, horn or doors");
        }
        words.ExpectEnd();
        _scenario.Driver.push_back({trigger, action, source, {}});
    }

    int32_t ElementValue(Words& words) {
        if (words.Accept("on")) return 1;
        if (words.Accept("off")) return 0;
        return words.Integer("a value: 'on' (1), 'off' (0) or a whole number");
    }

    void PanelItem(const std::string& content, const SourceLine& source) {
        Words words(Tokenize(content), source);
        if (words.Peek() != "at") {
            auto setting = Setting(content, source);
            std::optional<int32_t>* target = nullptr;
            if (setting.Key == "a4 element") target = &_scenario.LineA4Element;
            else if (setting.Key == "e4 element") target = &_scenario.LineE4Element;
            else Fail(source, "expected 'at <time> A4 = on' or a setting 'A4 element = 242' / 'E4 element = 241'");
            *target = ElementNumber(setting.Value);
            setting.Value.ExpectEnd();
            return;
        }
        Trigger trigger = At(words, true, true);
        PanelAction panel;
        if (words.Accept("a4")) panel.Which = PanelAction::Target::LineA4;
        else if (words.Accept("e4")) panel.Which = PanelAction::Target::LineE4;
        else if (words.Accept("element")) panel.Element = ElementNumber(words);
        else words.Expected("'A4', 'E4' or 'element <number>'");
        words.Accept("=");
        panel.Value = ElementValue(words);
        words.ExpectEnd();
        _scenario.Panel.push_back({trigger, panel, source, {}});
    }

    // A sound instruction by name: stop, play, playlooping (or looping), continue.
    static std::optional<int32_t> SoundInstructionNamed(const std::string& word) {
        std::string lower = Lower(word);
        if (lower == "stop") return AtsSoundControlInstruction::Stop;
        if (lower == "play") return AtsSoundControlInstruction::Play;
        if (lower == "playlooping" || lower == "looping") return AtsSoundControlInstruction::PlayLooping;
        if (lower == "continue") return AtsSoundControlInstruction::Continue;
        return std::nullopt;
    }

    int32_t ElementNumber(Words& words) {
        int32_t element = words.Integer("a panel element number from 0 to 255");
        if (element < 0 || element >= AtsArrayLength) Fail(words.Source(), "a panel element number is from 0 to 255");
        return element;
    }

    // The condition part of an expectation: "<subject> is <state>".
    Condition ParseCondition(Words& words) {
        using Subject = Condition::Subject;
        Condition condition;
        words.Accept("the");
        auto onOff = [&](Subject subject) {
            condition.What = subject;
            words.Expect("is", "'is on' or 'is off'");
            if (words.Accept("on")) condition.On = true;
            else if (words.Accept("off")) condition.On = false;
            else words.Expected("'on' or 'off'");
        };
        auto comparison = [&](bool withSpeed) {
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
        };
        auto compare = [&](Subject subject, bool withSpeed) {
            condition.What = subject;
            words.Expect("is", "'is' and a value");
            comparison(withSpeed);
        };
        if (words.Accept("emergency")) {
            words.Expect("brake", "'brake' after 'emergency'");
            onOff(Subject::EmergencyBrake);
        } else if (words.Accept("white")) {
            words.Expect("lamp", "'lamp' after 'white'");
            onOff(Subject::WhiteLamp);
        } else if (words.Accept("red")) {
            words.Expect("lamp", "'lamp' after 'red'");
            onOff(Subject::RedLamp);
        } else if (words.Accept("bell")) {
            onOff(Subject::Bell);
        } else if (words.Accept("chime")) {
            onOff(Subject::Chime);
        } else if (words.Accept("train")) {
            words.Expect("is", "'is stopped' or 'is moving'");
            condition.What = Subject::Stopped;
            if (words.Accept("stopped")) condition.On = true;
            else if (words.Accept("moving")) condition.On = false;
            else words.Expected("'stopped' or 'moving'");
        } else if (words.Accept("speed")) {
            compare(Subject::Speed, true);
        } else if (words.Accept("power")) {
            compare(Subject::Power, false);
        } else if (words.Peek() == "panel" || words.Peek() == "sound") {
            bool panel = words.Accept("panel");
            if (!panel) words.Next("");
            words.Expect("element", std::string("'element' after '") + (panel ? "panel" : "sound") + "'");
            condition.What = panel ? Subject::PanelElement : Subject::SoundElement;
            condition.Element = ElementNumber(words);
            words.Expect("is", "'is' and a value");
            if (words.Accept("on")) {
                condition.On = true;
            } else if (words.Accept("off")) {
                condition.On = false;
            } else if (!panel && SoundInstructionNamed(words.Peek())) {
                condition.ByValue = true;
                condition.Value = *SoundInstructionNamed(words.Peek());
                words.Next("");
            } else {
                condition.ByValue = true;
                comparison(false);
            }
        } else if (words.Accept("brake")) {
            if (words.Peek() == "is") {
                Words probe = words;
                probe.Next("");
                if (probe.Accept("emergency")) {
                    words = probe;
                    condition.What = Subject::EmergencyBrake;
                    condition.On = true;
                    return condition;
                }
            }
            compare(Subject::Brake, false);
        } else {
            words.Expected(
                "what to check: emergency brake, white lamp, red lamp, bell, chime, train, speed, power, brake, "
                "panel element <n> or sound element <n>");
        }
        return condition;
    }

    void ExpectItem(const std::string& content, const SourceLine& source) {
        std::vector<std::string> all = Tokenize(content);
        // Fillers: "the" anywhere, ":" and "," between the parts.
        std::vector<std::string> kept;
        for (auto& word : all)
            if (Lower(word) != "the" && word != ":" && word != ",") kept.push_back(word);
        // "<condition> at end" reads as "at end <condition>".
        if (kept.size() >= 2 && Lower(kept[kept.size() - 2]) == "at" && Lower(kept.back()) == "end") {
            kept.pop_back();
            kept.pop_back();
            kept.insert(kept.begin(), {"at", "end"});
        }
        Words words(kept, source);
        Expectation expectation;
        expectation.Source = source;
        using When = Expectation::When;
        const std::string whenList =
            "an expectation: 'at <time|location>', 'by <time|location>', 'between <time|location> and "
            "<time|location>', 'after <time|location>', 'from <time> to <time>', 'at end', 'always', 'never', or "
            "'train stops before|between …' / 'train passes …'";
        auto bound = [&](const std::string& example) {
            Quantity when = words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres},
                                             "a time such as '" + example + " s' or a location such as '" + example +
                                                 "0 m'");
            return when.IsTime() ? Trigger{Trigger::Kind::Time, when.Base()} : Trigger{Trigger::Kind::Location, when.Value};
        };
        if (words.Accept("train") || words.Peek() == "stops" || words.Peek() == "passes") {
            if (words.Accept("stops")) {
                if (words.Accept("before")) {
                    expectation.Kind = When::StopsBefore;
                    expectation.Location = words.QuantityOf({Unit::Metres}, "a location such as '480 m'").Value;
                } else if (words.Accept("between")) {
                    expectation.Kind = When::StopsBetween;
                    expectation.Location = words.QuantityOf({Unit::Metres}, "a location such as '450 m'").Value;
                    words.Expect("and", "'and' and a second location");
                    expectation.Until = words.QuantityOf({Unit::Metres}, "a location such as '480 m'").Value;
                    if (expectation.Until <= expectation.Location)
                        Fail(source, "the second location must lie beyond the first");
                } else {
                    words.Expected("'before' or 'between' after 'stops'");
                }
            } else if (words.Accept("passes")) {
                expectation.Kind = When::Passes;
                expectation.Location = words.QuantityOf({Unit::Metres}, "a location such as '480 m'").Value;
            } else {
                words.Expected("'stops before', 'stops between' or 'passes'");
            }
        } else {
            if (words.Accept("always")) {
                expectation.Kind = When::Always;
            } else if (words.Accept("never")) {
                expectation.Kind = When::Never;
            } else if (words.Accept("between")) {
                expectation.Kind = When::Between;
                expectation.Begin = bound("12");
                words.Expect("and", "'and' and where the span ends");
                expectation.End = bound("30");
                if (expectation.Begin.Type == expectation.End.Type && expectation.End.Value < expectation.Begin.Value)
                    Fail(source, "the span must not end before it begins");
            } else if (words.Accept("after")) {
                expectation.Kind = When::After;
                expectation.Begin = bound("12");
            } else if (words.Accept("from")) {
                expectation.Kind = When::During;
                expectation.Time = words.QuantityOf({Unit::Seconds, Unit::Milliseconds}, "a time such as '2 s'").Base();
                words.Expect("to", "'to' and a second time");
                expectation.Until = words.QuantityOf({Unit::Seconds, Unit::Milliseconds}, "a time such as '10 s'").Base();
                if (expectation.Until < expectation.Time) Fail(source, "the second time must not lie before the first");
            } else if (words.Accept("at") || words.Peek() == "by") {
                bool by = words.Accept("by");
                if (!by && words.Accept("end")) {
                    expectation.Kind = When::AtEnd;
                } else {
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
            } else {
                words.Expected(whenList);
            }
            expectation.Check = ParseCondition(words);
        }
        words.ExpectEnd();
        _scenario.Expectations.push_back(std::move(expectation));
    }

    // A [train] list that needs one value per notch of the vehicle.
    void RequireOnePerNotch(const std::optional<SourceLine>& line, const std::vector<double>& values, int32_t notches,
                            const std::string& key, const std::string& notch) const {
        if (!line)
            Fail(SectionSource("train"),
                 "[train] needs '" + key + " = ' with one value in km/h/s per " + notch + " notch");
        if (values.size() != static_cast<size_t>(notches))
            Fail(*line, "expected " + std::to_string(notches) + " " + key + "s (one per " + notch +
                            " notch of [vehicle]), found " + std::to_string(values.size()));
    }

    SourceLine SectionSource(const std::string& name) const {
        auto found = _sectionLines.find(name);
        return SourceLine{_fileName, found == _sectionLines.end() ? 0 : found->second, ""};
    }

    // The elements the scenario names, each once and in ascending order.
    void CollectWatchedElements() {
        std::set<int32_t> panel, sound;
        for (const auto& expectation : _scenario.Expectations) {
            if (!expectation.Check) continue;
            if (expectation.Check->What == Condition::Subject::PanelElement) panel.insert(expectation.Check->Element);
            if (expectation.Check->What == Condition::Subject::SoundElement) sound.insert(expectation.Check->Element);
        }
        for (const auto& item : _scenario.Panel) {
            const auto& action = std::get<PanelAction>(item.What);
            if (action.Which == PanelAction::Target::Element) panel.insert(action.Element);
        }
        _scenario.WatchedPanel.assign(panel.begin(), panel.end());
        _scenario.WatchedSound.assign(sound.begin(), sound.end());
    }

    void Finish() {
        AtsVehicleSpec& vehicle = _scenario.Vehicle;
        CollectWatchedElements();
        if (!_sectionLines.count("vehicle")) Fail(SectionSource(""), "the scenario has no [vehicle] section");
        for (const char* key : {"brake notches", "power notches"})
            if (!_vehicleLines.count(key))
                Fail(SectionSource("vehicle"), std::string("[vehicle] needs '") + key + " = <number>'");
        if (vehicle.BrakeNotches < 1) Fail(_vehicleLines["brake notches"], "a vehicle needs at least 1 brake notch");
        if (!_vehicleLines.count("ats notch")) vehicle.AtsNotch = 1;
        if (!_vehicleLines.count("b67 notch")) vehicle.B67Notch = vehicle.BrakeNotches;
        if (!_vehicleLines.count("cars")) vehicle.Cars = 1;

        TrainModelSpec& train = _scenario.Train;
        if (!_sectionLines.count("train")) Fail(SectionSource(""), "the scenario has no [train] section");
        RequireOnePerNotch(_accelerationLine, train.Acceleration, vehicle.PowerNotches, "acceleration", "power");
        RequireOnePerNotch(_decelerationLine, train.Deceleration, vehicle.BrakeNotches, "deceleration", "brake");
        if (!_hasEmergencyDeceleration)
            Fail(SectionSource("train"), "[train] needs 'emergency deceleration = <km/h/s>'");

        if (!_hasEndTime) Fail(SectionSource("run"), "[run] needs 'end = <time>', for example 'end = 60 s'");

        for (auto& item : _scenario.Driver) {
            auto* handle = std::get_if<HandleAction>(&item.What);
            if (handle == nullptr) continue;
            if (handle->Position == EmergencyPosition) handle->Position = vehicle.BrakeNotches + 1;
            if (handle->Which == HandleAction::Handle::Power && handle->Position > vehicle.PowerNotches)
                Fail(item.Source, "the vehicle has " + std::to_string(vehicle.PowerNotches) + " power notches");
            if (handle->Which == HandleAction::Handle::Brake && handle->Position > vehicle.BrakeNotches + 1)
                Fail(item.Source, "the vehicle has " + std::to_string(vehicle.BrakeNotches) +
                                      " brake notches and the emergency position " +
                                      std::to_string(vehicle.BrakeNotches + 1));
        }
        // Items at the same moment keep their order in the file.
        auto byTrigger = [](const ScheduledAction& a, const ScheduledAction& b) {
            if (a.At.Type != b.At.Type) return a.At.Type < b.At.Type;
            return a.At.Value < b.At.Value;
        };
        std::stable_sort(_scenario.Line.begin(), _scenario.Line.end(), byTrigger);
        std::stable_sort(_scenario.Driver.begin(), _scenario.Driver.end(), byTrigger);
        std::stable_sort(_scenario.Panel.begin(), _scenario.Panel.end(), byTrigger);
    }

    Scenario _scenario;
    std::string _fileName;
    std::optional<SectionKind> _section;
    std::map<std::string, int> _sectionLines;
    std::map<std::string, int> _settingLines;
    std::map<std::string, SourceLine> _vehicleLines;
    std::map<std::string, int> _labelLines;
    std::optional<SourceLine> _accelerationLine;
    std::optional<SourceLine> _decelerationLine;
    bool _hasEmergencyDeceleration = false;
    bool _hasEndTime = false;
};

}  // namespace

Scenario ParseScenario(std::string_view text, const std::filesystem::path& file) {
    return Parser(std::filesystem::absolute(file).lexically_normal(), platform::Utf8OfPath(file)).Parse(text);
}

Scenario LoadScenario(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw ScenarioError(platform::Utf8OfPath(file) + ": the scenario file cannot be opened");
    std::ostringstream text;
    text << stream.rdbuf();
    return ParseScenario(text.str(), file);
}

}  // namespace simulator
