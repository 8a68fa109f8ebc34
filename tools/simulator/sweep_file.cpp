/*
 * Turns a scenario text with an extra [sweep] section into a grid of scenario texts, one per
 * combination of axis values. SweepParser takes the axis lines out, parses what is left as the
 * base scenario, and gives each axis its written values and a SweepTextEdit, the span of text that
 * a value replaces. ExpandPoint later picks one value per axis for a point number and writes them,
 * with the module and configuration paths, into a copy of the lines. The edits hold line and
 * column positions, so the stored lines must stay unchanged once the edits exist.
 */
#include "tools/simulator/sweep_file.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/program_arguments.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/scenario_parser.hpp"
#include "tools/simulator/scenario_words.hpp"

namespace simulator {
namespace fs = std::filesystem;

namespace {
using scenario_text::Fail;
using scenario_text::ListOf;
using scenario_text::Lower;
using scenario_text::Quoted;
using scenario_text::Trim;

// A grid larger than this is a mistake in the file, not a sweep to run.
constexpr double MaximumPoints = 1'000'000;

// The carriage return counts as blank because std::getline leaves it at the end of lines from
// files with Windows line ends.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The part of a line before its comment.
size_t ContentEnd(const std::string& line) {
    // Gives a position in the untouched line, so callers can use it for edit spans. In "step = 5
    // ms  # fine" the result is 11, just after "ms". Without a '#', find returns npos and min
    // picks the whole line.
    size_t end = std::min(line.find('#'), line.size());
    while (end > 0 && Blank(line[end - 1])) --end;
    return end;
}

// The section a line opens ("train" for "[train]"), if it opens one.
std::optional<std::string> SectionOf(const std::string& line) {
    std::string content = Trim(std::string_view(line).substr(0, ContentEnd(line)));
    // The length test comes first because front and back need a non-empty string. "[]" passes and
    // opens a section with an empty name.
    if (content.size() < 2 || content.front() != '[' || content.back() != ']') return std::nullopt;
    return Lower(Trim(std::string_view(content).substr(1, content.size() - 2)));
}

// The units an axis takes and the one written when a value has none.
enum class Units { Plain, Speed, Metres, Time, TimeOrMetres };

struct AxisValue {
    double Number = 0;
    std::string Unit;  // "" for a plain number
};

// Reads a number whose unit is attached ("20km/h") or stands in the next word ("20 km/h").
// usedNext tells the caller to step over that word. The next word has to arrive in lower case, as
// it is compared exactly.
std::optional<AxisValue> ReadValue(const std::string& word, const std::string& next, bool& usedNext) {
    usedNext = false;
    double value = 0;
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
    const char* begin = word.data() + (!word.empty() && word.front() == '+' ? 1 : 0);
    auto result = std::from_chars(begin, word.data() + word.size(), value);
    // The finite test matters because std::from_chars also reads "inf" and "nan" as numbers.
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    // Whatever follows the number becomes the unit, known or not; UnitFits turns down the wrong
    // ones later.
    AxisValue read{value, Lower(std::string_view(word).substr(static_cast<size_t>(result.ptr - word.data())))};
    // Only known units are taken from the next word, so in "20 to 130" the "to" stays behind as a
    // separator.
    if (read.Unit.empty() && (next == "km/h" || next == "m" || next == "s" || next == "ms")) {
        read.Unit = next;
        usedNext = true;
    }
    return read;
}

// An empty unit fits plain numbers only, so every other kind of axis has to state its unit
// somewhere in the item.
bool UnitFits(Units units, const std::string& unit) {
    switch (units) {
        case Units::Plain: return unit.empty();
        case Units::Speed: return unit == "km/h";
        case Units::Metres: return unit == "m";
        case Units::Time: return unit == "s" || unit == "ms";
        case Units::TimeOrMetres: return unit == "s" || unit == "ms" || unit == "m";
    }
    return false;
}

// The wording has to read well after both "expected" and "takes", as the messages use it in both
// places.
const char* UnitsText(Units units) {
    switch (units) {
        case Units::Plain: return "a plain number";
        case Units::Speed: return "a speed in km/h";
        case Units::Metres: return "a distance in m";
        case Units::Time: return "a time in s or ms";
        case Units::TimeOrMetres: return "a time in s or ms, or a location in m";
    }
    return "";
}

std::vector<std::string> BlankSeparated(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (Blank(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // A string that was moved from has an unspecified value, so it is cleared before the
            // next word is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// An axis' values: items separated by ",", each a value, "<from> to <to> step <step>"
// or (where never is allowed) "never".
void ReadAxisValues(SweepAxis& axis, std::string_view text, Units units, bool allowNever) {
    // Adds to Values, the text written into the scenario, and to Numbers, the quantity behind it.
    // Both grow together, so an index means the same value in each.
    std::string item;
    std::vector<std::string> items;
    std::stringstream stream{std::string(text)};
    while (std::getline(stream, item, ',')) items.push_back(item);
    std::string trimmed = Trim(text);
    // std::getline yields no item after a final comma. For "1, 2," the empty item is added here,
    // so that the loop reports it instead of passing over it.
    if (items.empty() || (!trimmed.empty() && trimmed.back() == ',')) items.push_back("");
    std::string expected = std::string(UnitsText(units)) + ", a range such as '20 km/h to 130 km/h step 5 km/h'" +
                           (allowNever ? " or 'never'" : "") + ", separated by ','";
    for (const auto& part : items) {
        std::vector<std::string> words = BlankSeparated(part);
        if (words.empty()) Fail(axis.Source, "expected " + expected + ", found an empty value");
        if (allowNever && words.size() == 1 && Lower(words[0]) == "never") {
            axis.Values.push_back("never");
            // An empty entry keeps Numbers in step with Values, since "never" has no quantity.
            axis.Numbers.push_back(std::nullopt);
            continue;
        }
        std::vector<AxisValue> values;
        std::vector<std::string> separators;
        // Values and separators alternate: "20 km/h to 130 km/h step 5 km/h" gives the values 20,
        // 130 and 5 with the separators "to" and "step".
        for (size_t i = 0; i < words.size();) {
            bool usedNext = false;
            auto value = ReadValue(words[i], i + 1 < words.size() ? Lower(words[i + 1]) : "", usedNext);
            if (!value) Fail(axis.Source, "expected " + expected + ", found " + Quoted(words[i]));
            values.push_back(*value);
            i += usedNext ? 2 : 1;
            if (i < words.size()) separators.push_back(Lower(words[i++]));
        }
        // Leftovers fit neither form: "20 to" has one value and one separator and is refused.
        bool single = values.size() == 1 && separators.empty();
        bool range = values.size() == 3 && separators.size() == 2 && separators[0] == "to" && separators[1] == "step";
        if (!single && !range) Fail(axis.Source, "expected " + expected + ", found " + Quoted(Trim(part)));
        // A value without a unit takes the unit of the others.
        std::string unit;
        // In "20 to 130 step 5 km/h" all three values become km/h. When several units are written
        // the last one is passed on, and differing units in a range are refused further down.
        for (const auto& value : values)
            if (!value.Unit.empty()) unit = value.Unit;
        for (auto& value : values) {
            if (value.Unit.empty()) value.Unit = unit;
            if (!UnitFits(units, value.Unit))
                Fail(axis.Source,
                     "the axis " + Quoted(axis.Name) + " takes " + UnitsText(units) + ", found " + Quoted(Trim(part)));
        }
        // Milliseconds become seconds in Numbers, so "20 ms" is stored as 0.02 while its text
        // stays "20 ms". Other units keep their number.
        auto base = [](const AxisValue& value) { return value.Unit == "ms" ? value.Number / 1000.0 : value.Number; };
        auto add = [&](double number) {
            std::string written = SweepNumber(number);
            if (!unit.empty()) written += " " + unit;
            axis.Values.push_back(written);
            axis.Numbers.push_back(base(AxisValue{number, unit}));
        };
        if (single) {
            add(values[0].Number);
            continue;
        }
        if (values[0].Unit != values[1].Unit || values[0].Unit != values[2].Unit)
            Fail(axis.Source, "a range needs the same unit throughout: " + Quoted(Trim(part)));
        double from = values[0].Number, to = values[1].Number, step = values[2].Number;
        if (step <= 0) Fail(axis.Source, "the step of a range must be more than 0: " + Quoted(Trim(part)));
        if (to < from) Fail(axis.Source, "a range must not end below its start: " + Quoted(Trim(part)));
        // The tolerance saves the end value from rounding: for 0 to 0.3 step 0.1 the quotient is
        // just below 3, and the range still has the 4 values 0, 0.1, 0.2 and 0.3.
        double count = std::floor((to - from) / step + 1e-9) + 1;
        // Tested on a double before any value is added, so a tiny step neither overflows an
        // integer nor fills the memory.
        if (count > MaximumPoints) Fail(axis.Source, "the range has more than a million values");
        // Each value is calculated from the start of the range, so errors do not add up from one
        // to the next.
        for (double i = 0; i < count; ++i) add(from + i * step);
    }
}

// The value of "<key> = <value>" in a section, or where to add the line.
SweepTextEdit SettingEdit(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
                          bool (*accepts)(const std::string& value), std::vector<std::string>* appended) {
    // Looks for the first matching line in the section. If there is none, the result is an empty
    // span (Begin equals End) whose Before text supplies the missing key, and if needed the
    // section too.
    std::optional<size_t> header;
    std::string current;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (auto name = SectionOf(line)) {
            current = *name;
            if (current == section) header = i;
            continue;
        }
        if (current != section) continue;
        size_t end = ContentEnd(line);
        size_t equals = line.find('=');
        // An equals sign inside a comment does not make the line a setting.
        if (equals == std::string::npos || equals >= end) continue;
        std::string written;
        // Lower case and single blanks make "Start   Speed" match the key "start speed".
        for (const auto& word : BlankSeparated(std::string_view(line).substr(0, equals)))
            written += (written.empty() ? "" : " ") + Lower(word);
        if (written != key) continue;
        size_t begin = equals + 1;
        while (begin < end && Blank(line[begin])) ++begin;
        // Passes over a line of the right key but the wrong kind, such as an end given as a time
        // when the axis sweeps locations.
        if (accepts && !accepts(line.substr(begin, end - begin))) continue;
        // The span stops at the end of the content, so a comment after the value is kept.
        return SweepTextEdit{i, begin, end, "", ""};
    }
    if (header) {
        // The new line goes inside the header's own string, after any comment there. No element is
        // added to the vector, so the line indexes of the other edits stay valid.
        size_t end = lines[*header].size();
        while (end > 0 && lines[*header][end - 1] == '\r') --end;
        return SweepTextEdit{*header, end, end, "\n" + key + " = ", ""};
    }
    // No such section: it follows the file.
    if (appended) appended->push_back(section);
    size_t last = lines.empty() ? 0 : lines.size() - 1;
    size_t end = lines.empty() ? 0 : lines.back().size();
    return SweepTextEdit{last, end, end, "\n[" + section + "]\n" + key + " = ", ""};
}

bool IsLocation(const std::string& value) {
    // "300 m" is a location. "20 ms" ends in "s" and "5 km" has a "k" before its "m", so neither
    // is.
    std::string text = Lower(Trim(value));
    return !text.empty() && text.back() == 'm' && (text.size() < 2 || text[text.size() - 2] != 'k');
}
// The exact opposite of IsLocation, so each value is one or the other and never both.
bool IsTime(const std::string& value) { return !IsLocation(value); }

// The span of "<number> <unit>" after "at" in an item line (after its label).
SweepTextEdit TriggerEdit(const std::vector<std::string>& lines, const ScheduledAction& item) {
    // Source.Line counts from 1. It fits this vector because Parse blanks the [sweep] lines
    // instead of removing them.
    size_t index = static_cast<size_t>(item.Source.Line - 1);
    const std::string& line = lines[index];
    size_t end = ContentEnd(line);
    // The search starts after the colon of the label, since a label such as "late" contains "at"
    // itself.
    size_t at = Lower(line).find("at", line.find(':') + 1);
    size_t begin = at + 2;
    while (begin < end && Blank(line[begin])) ++begin;
    size_t stop = begin;
    while (stop < end && !Blank(line[stop])) ++stop;
    // A unit written apart belongs to the span.
    bool attached = stop > begin && std::isalpha(static_cast<unsigned char>(line[stop - 1]));
    // In "480m" the first word ends in a letter and is the whole span. In "480 m" it ends in a
    // digit, so the next word is taken in as the unit.
    if (!attached) {
        size_t unit = stop;
        while (unit < end && Blank(line[unit])) ++unit;
        size_t unitEnd = unit;
        while (unitEnd < end && !Blank(line[unitEnd])) ++unitEnd;
        stop = unitEnd;
    }
    return SweepTextEdit{index, begin, stop, "", ""};
}

// The value of a beacon field ("distance=300 m"), or where to add it.
SweepTextEdit BeaconFieldEdit(const std::vector<std::string>& lines, const ScheduledAction& item,
                              const std::string& field) {
    size_t index = static_cast<size_t>(item.Source.Line - 1);
    const std::string& line = lines[index];
    size_t end = ContentEnd(line);
    // Positions found in the lower-case copy are used in the original line, so the two must have
    // the same length.
    std::string lower = Lower(line.substr(0, end));
    for (size_t at = lower.find(field); at != std::string::npos; at = lower.find(field, at + 1)) {
        // The name has to follow a blank, so the end of a longer word does not count; the test for
        // '=' below likewise passes over a word that is no field.
        if (at > 0 && !Blank(lower[at - 1])) continue;
        size_t i = at + field.size();
        while (i < end && Blank(line[i])) ++i;
        if (i >= end || line[i] != '=') continue;
        ++i;
        while (i < end && Blank(line[i])) ++i;
        size_t stop = i;
        while (stop < end && !Blank(line[stop])) ++stop;
        // "distance=300 m": the unit written apart goes with the value.
        size_t unit = stop;
        while (unit < end && Blank(line[unit])) ++unit;
        if (field == "distance" && unit + 1 <= end && Lower(line.substr(unit, 1)) == "m" &&
            (unit + 1 == end || Blank(line[unit + 1])))
            stop = unit + 1;
        return SweepTextEdit{index, i, stop, "", ""};
    }
    // The field is added at the end of the content, in front of a comment, where it would
    // otherwise become part of that comment.
    return SweepTextEdit{index, end, end, " " + field + "=", ""};
}

// Expects the label in lower case. [line] items are searched first and win over a [driver] item
// with the same label. The pointer leads into the scenario and is valid only while its lists stay
// as they are; isLine is set only when an item is found.
const ScheduledAction* FindLabel(const Scenario& scenario, const std::string& label, bool& isLine) {
    for (const auto& item : scenario.Line)
        if (Lower(item.Label) == label) {
            isLine = true;
            return &item;
        }
    for (const auto& item : scenario.Driver)
        if (Lower(item.Label) == label) {
            isLine = false;
            return &item;
        }
    return nullptr;
}

// The axes of a sweep: one entry per setting of the scenario with one value.
struct AxisEntry {
    // Serves both as the axis name in the sweep file and as the key SettingEdit looks for or
    // writes. It must be in lower case with single blanks, the form AddAxis compares with.
    const char* Name;
    const char* Section;
    Units Unit;
    bool Never = false;  // "never" is one of the values
};
const AxisEntry AxisEntries[] = {
    {"start speed", "train", Units::Speed},
    {"start location", "train", Units::Metres},
    {"gradient", "train", Units::Plain},
    {"resistance", "train", Units::Plain},
    {"emergency deceleration", "train", Units::Plain},
    {"deceleration factor", "train", Units::Plain},
    {"step", "run", Units::Time},
    {"end", "run", Units::TimeOrMetres},
    {"acknowledge", "driver", Units::Time, true},
};

// Settings that are no axis, and why.
struct RefusedAxis {
    const char* Name;
    const char* Reason;  // follows "the axis '<name>'" or "the setting '<name>'"
    bool IsList;
};
// These names would be refused as unknown anyway; the table gives them a message with the reason.
const RefusedAxis RefusedAxes[] = {
    {"acceleration", " is a list, one value per notch; sweep 'deceleration factor' instead", true},
    {"deceleration", " is a list, one value per notch; sweep 'deceleration factor' instead", true},
    {"module", " cannot be swept", false},
    {"configuration", " cannot be swept", false},
    {"initial handles", " cannot be swept", false},
};

// The fields of a labelled item an axis can name ("signal.distance").
enum class FieldOf { Placement, Beacon };
struct FieldEntry {
    const char* Name;
    FieldOf Of;
    Units Unit;
};
const FieldEntry FieldEntries[] = {
    {"location", FieldOf::Placement, Units::Metres},
    {"time", FieldOf::Placement, Units::Time},
    {"distance", FieldOf::Beacon, Units::Metres},
    {"optional", FieldOf::Beacon, Units::Plain},
};

// Composed from the two tables, so a new entry there appears in the error message by itself.
std::string AxisList() {
    std::vector<std::string> axes, fields;
    for (const auto& axis : AxisEntries) axes.push_back(axis.Name);
    for (const auto& field : FieldEntries) fields.push_back(field.Name);
    return ListOf(axes, ", ", ", ") + ", or <label>.<field> of a labelled [line] or [driver] item (" +
           ListOf(fields, ", ", ", ") + ")";
}

// Good for one Parse, which moves the result out. The order inside Parse matters: the base
// scenario must exist before the axes, because an axis on a labelled item looks that item up
// there.
class SweepParser {
public:
    // Keeps two forms of the path: file is stored in the result, while given is what the messages
    // and the scenario parser receive.
    SweepParser(const fs::path& file, const fs::path& given) : _given(given), _shownName(platform::Utf8OfPath(given)) {
        _sweep.File = file;
    }

    SweepFile Parse(std::string_view text) {
        std::istringstream stream{std::string(text)};
        std::string line;
        while (std::getline(stream, line)) _sweep.Lines.push_back(line);
        // The [sweep] section's lines: read, then blanked, so that the scenario keeps its line numbers.
        std::vector<std::pair<SourceLine, std::string>> axisLines;
        bool inSweep = false, seenSweep = false;
        for (size_t i = 0; i < _sweep.Lines.size(); ++i) {
            std::string& raw = _sweep.Lines[i];
            // Any header ends the [sweep] section, so ordinary sections may follow it.
            if (auto section = SectionOf(raw)) {
                bool opens = *section == "sweep";
                if (opens && seenSweep)
                    Fail(SourceLine{_shownName, static_cast<int>(i + 1), Trim(raw)},
                         "section [sweep] appears a second time");
                seenSweep = seenSweep || opens;
                inSweep = opens;
                if (opens) raw.clear();
                continue;
            }
            if (!inSweep) continue;
            std::string content = Trim(std::string_view(raw).substr(0, ContentEnd(raw)));
            if (!content.empty())
                axisLines.push_back({SourceLine{_shownName, static_cast<int>(i + 1), content}, content});
            // Blanked even when the line held only a comment, so nothing of the section reaches
            // the scenario parser.
            raw.clear();
        }
        if (!seenSweep) Fail(SourceLine{_shownName, 0, ""}, "the sweep file has no [sweep] section of axes");
        if (axisLines.empty()) Fail(SourceLine{_shownName, 0, ""}, "the [sweep] section names no axis");
        _sweep.Base = ParseScenario(Joined(), _given);
        _sweep.Base.File = _sweep.File;
        for (const auto& [source, content] : axisLines) AddAxis(source, content);
        // Not covered by the earlier test: a section whose only line is "overrun after braking"
        // has content but adds no axis.
        if (_sweep.Axes.empty()) Fail(SourceLine{_shownName, 0, ""}, "the [sweep] section names no axis");
        auto anyValue = [](const std::string&) { return true; };
        _sweep.ModuleEdit = SettingEdit(_sweep.Lines, "run", "module", +anyValue, nullptr);
        // Appended rather than assigned, because Before may already hold the text that adds a
        // missing "module = " line. An existing value is replaced together with its own quotation
        // marks, as the span covers all of it.
        _sweep.ModuleEdit.Before += "\"";
        _sweep.ModuleEdit.After = "\"";
        _sweep.ConfigurationEdit = SettingEdit(_sweep.Lines, "run", "configuration", +anyValue, nullptr);
        _sweep.ConfigurationEdit.Before += "\"";
        _sweep.ConfigurationEdit.After = "\"";
        // Multiplied as a double so that many long axes cannot overflow an integer. Two axes of
        // 1000 values are just allowed; a third with 2 values makes 2,000,000 and is refused.
        double points = 1;
        for (const auto& axis : _sweep.Axes) points *= static_cast<double>(axis.Values.size());
        if (points > MaximumPoints)
            Fail(SourceLine{_shownName, 0, ""},
                 "the grid has more than a million points (" + SweepNumber(points) + ")");
        return std::move(_sweep);
    }

private:
    // Blanked lines still give a newline each, so line numbers in the scenario parser's messages
    // match the sweep file.
    std::string Joined() const {
        std::string text;
        for (const auto& line : _sweep.Lines) text += line + "\n";
        return text;
    }

    // An axis and its edit are added together at the end, so both lists share their indexes;
    // ExpandPoint depends on that.
    void AddAxis(const SourceLine& source, const std::string& content) {
        size_t equals = content.find('=');
        if (equals == std::string::npos) Fail(source, "expected an axis '<setting> = <values>'");
        SweepAxis axis;
        for (const auto& word : BlankSeparated(content.substr(0, equals)))
            axis.Name += (axis.Name.empty() ? "" : " ") + Lower(word);
        axis.Source = source;
        for (const auto& earlier : _sweep.Axes)
            if (earlier.Name == axis.Name)
                Fail(source, "the axis " + Quoted(axis.Name) + " is given a second time (first at line " +
                                 std::to_string(earlier.Source.Line) + ")");
        std::string values = content.substr(equals + 1);
        // A switch for the sweep as a whole, not an axis: it returns before anything is added, so
        // the number of points does not change.
        if (axis.Name == "overrun after braking") {
            std::string value = Lower(Trim(values));
            if (value != "failure" && value != "reported")
                Fail(source,
                     "expected 'failure' or 'reported' after 'overrun after braking =', found " + Quoted(Trim(values)));
            _sweep.OverrunAfterBrakingFails = value == "failure";
            return;
        }
        SweepTextEdit edit;
        // A dot marks the form <label>.<field>, split at the first dot, so "signal.distance" means
        // the distance of the item labelled "signal".
        if (size_t dot = axis.Name.find('.'); dot != std::string::npos) {
            edit = LabelAxis(axis, values, axis.Name.substr(0, dot), axis.Name.substr(dot + 1));
        } else {
            const AxisEntry* entry = nullptr;
            for (const auto& candidate : AxisEntries)
                if (axis.Name == candidate.Name) entry = &candidate;
            if (!entry) {
                for (const auto& refused : RefusedAxes)
                    if (axis.Name == refused.Name)
                        Fail(source,
                             (refused.IsList ? "the axis " : "the setting ") + Quoted(axis.Name) + refused.Reason);
                Fail(source, "unknown axis " + Quoted(axis.Name) + "; expected one of: " + AxisList());
            }
            ReadAxisValues(axis, values, entry->Unit, entry->Never);
            // Times or locations, not both: the edit finds the setting written the same way.
            bool (*accepts)(const std::string&) = nullptr;
            if (entry->Unit == Units::TimeOrMetres) {
                bool byLocation = true;
                // The list holds at least one value here, so the two flags cannot both be true.
                // "600 m, 20 s" makes both false and is refused.
                for (const auto& value : axis.Values) byLocation = byLocation && IsLocation(value);
                bool byTime = true;
                for (const auto& value : axis.Values) byTime = byTime && IsTime(value);
                if (!byLocation && !byTime)
                    Fail(source, "the axis " + Quoted(axis.Name) + " takes either times or locations, not both");
                accepts = byLocation ? &IsLocation : &IsTime;
            }
            edit = SettingEdit(_sweep.Lines, entry->Section, entry->Name, accepts, nullptr);
        }
        _sweep.Axes.push_back(std::move(axis));
        _sweep.AxisEdits.push_back(std::move(edit));
    }

    SweepTextEdit LabelAxis(SweepAxis& axis, const std::string& values, const std::string& label,
                            const std::string& field) {
        bool isLine = false;
        // The item comes from the parsed base, but its line number points into _sweep.Lines, where
        // the edit is made.
        const ScheduledAction* item = FindLabel(_sweep.Base, label, isLine);
        if (!item)
            Fail(axis.Source, "no [line] or [driver] item has the label " + Quoted(label) +
                                  " (write it before the item: '" + label + ": at 480 m beacon ...')");
        std::string what = std::string(isLine ? "the [line]" : "the [driver]") + " item " + Quoted(label) + " (line " +
                           std::to_string(item->Source.Line) + ")";
        bool byTime = item->At.Type == Trigger::Kind::Time;
        bool beacon = std::holds_alternative<BeaconAction>(item->What);
        // The fields this item has: its placement's and, for a beacon, the beacon's.
        std::vector<std::string> fields;
        const FieldEntry* entry = nullptr;
        for (const auto& candidate : FieldEntries) {
            if (field == candidate.Name) entry = &candidate;
            // An item placed by time offers "time" and one placed by location offers "location".
            // The list serves the error message only; entry is set for any known name and checked
            // against the item afterwards.
            bool placement = candidate.Of == FieldOf::Placement && (candidate.Unit == Units::Time) == byTime;
            if (placement || (candidate.Of == FieldOf::Beacon && beacon)) fields.push_back(candidate.Name);
        }
        if (!entry)
            Fail(axis.Source,
                 "unknown field " + Quoted(field) + " of " + what + "; expected " + ListOf(fields, ", ", " or "));
        if (entry->Of == FieldOf::Placement) {
            if (byTime != (entry->Unit == Units::Time))
                Fail(axis.Source, what + " is placed by " + (byTime ? "time" : "location") + ": sweep '" + label +
                                      (byTime ? ".time'" : ".location'"));
            ReadAxisValues(axis, values, entry->Unit, false);
            return TriggerEdit(_sweep.Lines, *item);
        }
        if (!beacon) Fail(axis.Source, what + " is no beacon, so it has no " + Quoted(field));
        ReadAxisValues(axis, values, entry->Unit, false);
        SweepTextEdit edit = BeaconFieldEdit(_sweep.Lines, *item, field);
        // The beacon's value is written as a bare number: the axis value "300 m" goes in as "300",
        // and the span it replaces already includes an old unit.
        edit.WithoutUnit = true;
        return edit;
    }

    SweepFile _sweep;
    fs::path _given;
    std::string _shownName;
};
}  // namespace

std::string SweepNumber(double value) {
    // Nine decimals hide the rounding of calculated values: 0.30000000000000004 is written as 0.3.
    double rounded = std::round(value * 1e9) / 1e9;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buffer[64];
    // std::to_chars gives the shortest text that reads back as the same double and ignores the
    // locale, so the decimal sign is a point everywhere.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    return std::string(buffer, result.ptr);
}

// Without axes the empty product is 1. The parser's limit on the grid keeps the product small for
// a sweep that it returned.
size_t SweepFile::PointCount() const {
    size_t count = 1;
    for (const auto& axis : Axes) count *= axis.Values.size();
    return count;
}

// Splits the point number, counted from 0, like a number with mixed digits in which the last axis
// changes fastest. With axes of 3 and 4 values, point 7 gives 7 % 4 = 3 for the last and 7 / 4 = 1
// for the first.
std::vector<size_t> SweepFile::Coordinates(size_t point) const {
    std::vector<size_t> coordinates(Axes.size());
    for (size_t i = Axes.size(); i-- > 0;) {
        coordinates[i] = point % Axes[i].Values.size();
        point /= Axes[i].Values.size();
    }
    return coordinates;
}

// Expects one coordinate per axis, each within its list of values, as Coordinates returns them.
std::string SweepFile::PointText(const std::vector<size_t>& coordinates) const {
    std::string text;
    for (size_t i = 0; i < Axes.size(); ++i)
        text += (text.empty() ? "" : ", ") + Axes[i].Name + " = " + Axes[i].Values[coordinates[i]];
    return text;
}

std::string ExpandPoint(const SweepFile& sweep, size_t point, const fs::path& module, const fs::path& configuration) {
    std::vector<size_t> coordinates = sweep.Coordinates(point);
    struct Placed {
        const SweepTextEdit* Edit;
        std::string Value;
    };
    std::vector<Placed> edits;
    for (size_t i = 0; i < sweep.Axes.size(); ++i) {
        const std::string& value = sweep.Axes[i].Values[coordinates[i]];
        // Cuts the unit off at the first blank; a value without a blank is kept whole, since find
        // then returns npos.
        edits.push_back(
            {&sweep.AxisEdits[i], sweep.AxisEdits[i].WithoutUnit ? value.substr(0, value.find(' ')) : value});
    }
    edits.push_back({&sweep.ModuleEdit, PathText(module)});
    edits.push_back({&sweep.ConfigurationEdit, PathText(configuration)});
    // Later spans first, so that earlier ones keep their positions.
    std::stable_sort(edits.begin(), edits.end(), [](const Placed& a, const Placed& b) {
        // Two missing settings of one section share the same insertion point. The one applied
        // later lands in front of the other, and each starts with its own newline, so they remain
        // separate lines.
        if (a.Edit->Line != b.Edit->Line) return a.Edit->Line > b.Edit->Line;
        return a.Edit->Begin > b.Edit->Begin;
    });
    // Works on a copy, so the same sweep can be expanded for any number of points.
    std::vector<std::string> lines = sweep.Lines;
    for (const auto& placed : edits) {
        std::string& line = lines[placed.Edit->Line];
        line.replace(placed.Edit->Begin, placed.Edit->End - placed.Edit->Begin,
                     placed.Edit->Before + placed.Value + placed.Edit->After);
    }
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    // The leading '#' makes this a comment in the scenario. Points are counted from 1 here and
    // from 0 in the parameter.
    text += "# Point " + std::to_string(point + 1) + " of " + std::to_string(sweep.PointCount()) + " of " +
            PathText(sweep.File) + ": " + sweep.PointText(coordinates) + "\n";
    return text;
}

SweepFile ParseSweepFile(std::string_view text, const fs::path& file) {
    // The stored path is made absolute, so it still names the file if the working directory
    // changes later. The normalising works on the text of the path alone and resolves no links.
    return SweepParser(fs::absolute(file).lexically_normal(), file).Parse(text);
}

SweepFile LoadSweepFile(const fs::path& file) {
    // Binary mode hands over the bytes as they are on every platform; Blank deals with the
    // carriage returns that remain.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw ScenarioError(platform::Utf8OfPath(file) + ": the sweep file cannot be opened");
    std::ostringstream text;
    text << stream.rdbuf();
    return ParseSweepFile(text.str(), file);
}
}  // namespace simulator
