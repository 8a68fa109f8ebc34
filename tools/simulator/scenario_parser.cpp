/*
 * Reads a scenario text line by line into one draft and returns the finished scenario. A file is
 * loaded whole and handed on as text; the parser then strips comments, gathers the title and sends
 * each other line to the section headers or to the current section's table entry, which decides
 * between setting and item. The draft also keeps the line numbers that messages about repeated
 * sections and labels need. A bad line throws at once, and the result is moved out at the end, so
 * a parser serves for one text.
 */
#include "tools/simulator/scenario_parser.hpp"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/program_arguments.hpp"
#include "tools/simulator/scenario_defaults.hpp"
#include "tools/simulator/scenario_grammar.hpp"
#include "tools/simulator/scenario_words.hpp"

namespace simulator {
namespace {
using namespace scenario_text;

// "<label>: <item>" of a [line] or [driver] item: the label, and the item
// without it. A label is a letter or '_', then letters, digits, '_' or '-'.
std::optional<std::string> SplitLabel(std::string& content) {
    size_t colon = content.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string label = Trim(content.substr(0, colon));
    // The cast is needed because isalpha and isalnum are undefined for negative char values, which
    // bytes outside ASCII can have.
    if (label.empty() || !(std::isalpha(static_cast<unsigned char>(label[0])) || label[0] == '_')) return std::nullopt;
    for (char c : label)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::nullopt;
    // "at" opens an item's trigger, so it can't be a label, in any case of letters.
    if (Lower(label) == "at") return std::nullopt;
    // content changes only on success; a line without a label reaches the item reader whole, colon
    // included.
    content = Trim(content.substr(colon + 1));
    return label;
}

// The file's structure: comments, the title, section headers, settings and
// items; what a line says is the grammar's (scenario_grammar.hpp).
class Parser {
public:
    // file is absolute; shownName is how messages name it.
    Parser(const std::filesystem::path& file, std::string shownName) {
        _draft.FileName = std::move(shownName);
        _draft.Result.File = file;
        _draft.Result.Configuration = file.parent_path();
    }

    Scenario Parse(std::string_view text) {
        std::istringstream lines{std::string(text)};
        std::string raw;
        int number = 0;
        bool inTitle = true;
        std::string title;
        while (std::getline(lines, raw)) {
            ++number;
            // A UTF-8 byte order mark would otherwise stick to the first word or hide a leading
            // '#' or '['.
            if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
            // Without a '#', hash is npos and substr keeps the whole line.
            size_t hash = raw.find('#');
            std::string content = Trim(raw.substr(0, hash));
            if (content.empty()) {
                // Comment lines at the top are joined with blanks: "# Night" and "# run" give
                // "Night run". A bare "#" adds nothing and doesn't end the title; an empty line
                // ends it, but only once some text was gathered.
                if (inTitle && hash != std::string::npos) {
                    std::string comment = Trim(raw.substr(hash + 1));
                    if (!comment.empty()) title += (title.empty() ? "" : " ") + comment;
                } else if (!title.empty()) {
                    inTitle = false;
                }
                continue;
            }
            inTitle = false;
            SourceLine source{_draft.FileName, number, content};
            if (content.front() == '[')
                StartSection(content, source);
            else
                ParseLine(content, source);
        }
        _draft.Result.Title = title;
        CompleteScenario(_draft);
        return std::move(_draft.Result);
    }

private:
    void StartSection(const std::string& content, const SourceLine& source) {
        // This also turns away a lone "[", so the name below is cut from at least two characters
        // and size() - 2 can't wrap.
        if (content.back() != ']') Fail(source, "expected a section header such as [vehicle], with a closing ']'");
        std::string name = Lower(Trim(content.substr(1, content.size() - 2)));
        const SectionEntry* found = nullptr;
        std::vector<std::string> names;
        for (const auto& section : Sections()) {
            if (name == section.Name) found = &section;
            names.push_back("[" + std::string(section.Name) + "]");
        }
        if (!found && name == "sweep")
            Fail(source, "unknown section 'sweep' in a scenario; a sweep file runs with sfats-sim sweep");
        if (!found) Fail(source, "unknown section " + Quoted(name) + "; expected " + ListOf(names, ", ", " or "));
        if (auto seen = _draft.SectionLines.find(name); seen != _draft.SectionLines.end())
            Fail(source,
                 "section [" + name + "] appears a second time (first at line " + std::to_string(seen->second) + ")");
        _draft.SectionLines[name] = source.Line;
        // Points into the table that Sections() returns by reference, so that table has to stay in
        // place while the parser works.
        _section = found;
    }

    void ParseLine(const std::string& content, const SourceLine& source) {
        if (!_section) Fail(source, "expected a section header such as [vehicle] before the first setting");
        if (IsSetting(content)) return Setting(content, source);
        // An entry without an item reader must treat every line as a setting, otherwise a null
        // function would be called here.
        if (!_section->Labelled) return _section->Item(content, source, _draft);
        Labelled(content, source);
    }

    bool IsSetting(const std::string& content) const {
        // front() needs a word to exist: Parse passes only trimmed lines that aren't empty.
        bool startsWithAt = Lower(Tokenize(content).front()) == "at";
        switch (_section->Settings) {
            case SettingForm::Every: return true;
            case SettingForm::EqualsSignNotAt: return content.find('=') != std::string::npos && !startsWithAt;
            case SettingForm::NotAt: return !startsWithAt;
            case SettingForm::None: return false;
        }
        return false;
    }

    // "name = value": the name in lower case with single blanks.
    void Setting(const std::string& content, const SourceLine& source) {
        // The first '=' divides the line, so "Brake  Notches = 8" gives the key "brake notches"
        // and the value word "8"; later '=' signs stay in the value.
        size_t equals = content.find('=');
        if (equals == std::string::npos) Fail(source, "expected a setting 'name = value'");
        std::string key;
        for (const auto& word : Tokenize(content.substr(0, equals))) key += (key.empty() ? "" : " ") + Lower(word);
        Words value(Tokenize(content.substr(equals + 1)), source);
        ReadSetting(*_section, key, value, _draft);
    }

    // An item that may carry a label, which names it in a sweep's axes ("signal.distance").
    void Labelled(std::string content, const SourceLine& source) {
        // content is a copy, so cutting off the label leaves the line in source complete for
        // messages.
        std::optional<std::string> label = SplitLabel(content);
        if (label && content.empty()) Fail(source, "expected an item after the label " + Quoted(*label));
        _section->Item(content, source, _draft);
        if (!label) return;
        // Labels compare as written: "Signal" and "signal" are two labels.
        if (auto seen = _draft.LabelLines.find(*label); seen != _draft.LabelLines.end())
            Fail(source, "the label " + Quoted(*label) + " is given a second time (first at line " +
                             std::to_string(seen->second) + ")");
        // The item's reader has just run, so back() is the labelled item, provided the reader
        // appended it to this section's list.
        _draft.LabelLines[*label] = source.Line;
        (_draft.Result.*(_section->Labelled)).back().Label = *label;
    }

    ScenarioDraft _draft;
    const SectionEntry* _section = nullptr;
};

}  // namespace

Scenario ParseScenario(std::string_view text, const std::filesystem::path& file) {
    // The scenario gets the absolute path, while messages show the path as the caller gave it.
    return Parser(std::filesystem::absolute(file).lexically_normal(), platform::Utf8OfPath(file)).Parse(text);
}

Scenario LoadScenario(const std::filesystem::path& file) {
    // Binary mode leaves line ends as they are; Trim takes off the '\r' of a CRLF file.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw ScenarioError(platform::Utf8OfPath(file) + ": the scenario file cannot be opened");
    std::ostringstream text;
    text << stream.rdbuf();
    return ParseScenario(text.str(), file);
}

}  // namespace simulator
