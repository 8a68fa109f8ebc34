/*
 * Walks the text of a parameter file or a table file through the parser's own events and reports,
 * with file and line, what the module would refuse, skip or leave unread. Both scans append to the
 * caller's findings and return where keys, rows and points were written, so that later messages
 * can name a place. The event supplies the normalised key or section for comparing, while the raw
 * line supplies the spelling shown to the reader. State such as the current section or the merged
 * values builds up across callbacks, so it depends on the lines arriving in file order.
 */
#include "tools/simulator/configuration_lines.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "platform/locale.hpp"
#include "tools/simulator/near_names.hpp"

namespace simulator {
namespace {
// Strips blanks and tabs only. Text with nothing else is answered early, because substr with npos
// as its start would throw.
std::string_view TrimBlanks(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Uses AtsNumberSyntax itself instead of a second set of rules, and takes its exception as the
// answer no.
bool IsNumber(std::string_view text) {
    if (text.empty()) return false;
    try {
        AtsNumberSyntax::ParseFp64(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The read key nearest to lowerKey (at most two edits away), spelt as the module asked for it, else as
// declared where known.
std::optional<std::string> NearestKey(const std::string& lowerKey, const std::string& section,
                                      const std::vector<ReadKey>& readKeys,
                                      const std::vector<std::string>& knownNames) {
    std::optional<std::string> nearest;
    // One above the greatest distance accepted: with the strict comparison below, 2 still passes
    // and 3 does not, and among equally near keys the first in readKeys wins.
    size_t best = 3;
    for (const auto& read : readKeys) {
        if (read.Section != section || read.Key.empty()) continue;
        size_t distance = EditDistance(lowerKey, read.Key);
        if (distance < best) {
            best = distance;
            nearest = read.Spelling.empty() ? read.Key : read.Spelling;
            if (read.Spelling.empty())
                for (const auto& name : knownNames)
                    if (platform::ToLowerUser(name) == read.Key) nearest = name;
        }
    }
    return nearest;
}

// "did you mean `WhiteLamp = 10`?" for a line such as "WhiteLamp: 10" or "WhiteLamp 10".
std::string KeyValueHint(std::string_view line) {
    // Splits at the first colon, blank or tab. "WhiteLamp : 10" splits at the blank and leaves ":
    // 10", whose leading colon is then removed, so the hint reads WhiteLamp = 10. A single word
    // such as "WhiteLamp" has no value and falls through to the general advice.
    size_t split = line.find_first_of(": \t");
    if (split != std::string_view::npos) {
        std::string_view key = TrimBlanks(line.substr(0, split));
        std::string_view value = TrimBlanks(line.substr(split + 1));
        if (!value.empty() && value.front() == ':') value = TrimBlanks(value.substr(1));
        if (!key.empty() && !value.empty())
            return "did you mean `" + std::string(key) + " = " + std::string(value) + "`?";
    }
    return "write `" + std::string(line) + " = <value>`, or make the line a comment with #";
}

std::string Where(const std::string& fileName, int line) { return fileName + ":" + std::to_string(line); }

// An empty key asks whether the section is read at all, and a read entry with an empty key matches
// every key of its section.
bool Contains(const std::vector<ReadKey>& readKeys, const std::string& section, const std::string& key) {
    return std::any_of(readKeys.begin(), readKeys.end(), [&](const ReadKey& read) {
        return read.Section == section && (key.empty() || read.Key.empty() || read.Key == key);
    });
}
}  // namespace

// Goes through the file once and judges each line against the ones before it. Duplicate sections
// and keys are errors, since the module refuses the file for them; what it only skips or ignores
// is a warning. Keys of the default section are collected with their place and compared with
// readKeys.
ParameterFileLines ScanParameterFile(const std::string& text, int firstLine, const std::string& fileName,
                                     const std::string& defaultSectionName, const std::vector<ReadKey>& readKeys,
                                     const std::vector<std::string>& knownNames, std::vector<Finding>& findings) {
    ParameterFileLines result;
    const std::string defaultSection = platform::ToLowerUser(defaultSectionName);
    std::optional<std::string> section;  // as written; none before the first header
    std::string lowerSection;
    std::map<std::string, int> sectionLines;  // lower-case name: first line
    std::map<std::string, int> keyLines;      // lower-case key of the current section: first line
    auto add = [&](Finding::Level level, int line, std::string message) {
        findings.push_back({level, std::move(message), Where(fileName, line)});
    };
    AtsParser::ReadIni(text, firstLine, [&](const AtsIniLine& event) {
        if (event.What == AtsIniLine::Kind::Empty) return;
        int line = event.Line.Number;
        std::string_view content = TrimBlanks(AtsParser::WithoutComment(event.Line.Raw));
        size_t equals = content.find('=');
        if (event.What == AtsIniLine::Kind::Header) {
            // For "[ SfAts ]" the text after the opening bracket is "SfAts ]" once trimmed; the
            // closing bracket goes next and a second trim leaves "SfAts".
            std::string written(TrimBlanks(content.substr(content.find('[') + 1)));
            if (!written.empty() && written.back() == ']')
                written = std::string(TrimBlanks(written.substr(0, written.size() - 1)));
            lowerSection = std::string(event.Section);
            // Set even when the name is empty: keys under a nameless header then have a section
            // and are passed over below, instead of being reported as standing before the first
            // header.
            section = written;
            // Emptied at every header, so the same key in two different sections is no duplicate.
            keyLines.clear();
            if (lowerSection.empty()) {
                add(Finding::Level::Warning, line,
                    "the section header has no name: the module drops every key after it up to the next header");
                return;
            }
            auto [first, added] = sectionLines.try_emplace(lowerSection, line);
            if (!added) {
                add(Finding::Level::Error, line,
                    "the section [" + written + "] occurs again (first at line " + std::to_string(first->second) +
                        "): the module refuses the file; merge the two");
                return;
            }
            if (lowerSection == defaultSection)
                result.HasDefaultSection = true;
            else if (!Contains(readKeys, lowerSection, {}))
                add(Finding::Level::Warning, line,
                    "the module reads only the section [" + defaultSectionName + "] (its file name); the section [" +
                        written + "] is ignored");
            return;
        }
        if (event.What == AtsIniLine::Kind::Other) {
            add(Finding::Level::Warning, line,
                "the line '" + std::string(content) + "' is not `key = value`, so the module skips it; " +
                    KeyValueHint(content));
            return;
        }
        // Only the first equals sign divides the line: "a = b = c" gives the key "a" and the value
        // "b = c".
        std::string writtenKey(TrimBlanks(content.substr(0, equals)));
        std::string value(TrimBlanks(content.substr(equals + 1)));
        std::string lowerKey(event.Key);
        if (!section) {
            add(Finding::Level::Warning, line,
                "the key '" + writtenKey +
                    "' stands before the first section header, so the module drops it; "
                    "move it below [" +
                    defaultSectionName + "]");
            // Marks the finding that add has just appended; CheckModuleFolder raises it to an
            // error when the registry is the module's own.
            findings.back().CanDisableProtection = true;
            return;
        }
        if (lowerSection.empty()) return;  // reported at the nameless header
        std::string prefix = "[" + *section + "] " + writtenKey + ": ";
        if (lowerKey.empty()) {
            add(Finding::Level::Warning, line,
                "[" + *section + "]: the line '" + std::string(content) +
                    "' has no key before its \"=\"; nobody reads it");
            return;
        }
        // Checked in every named section, also one the module does not read, because a repeated
        // key makes it refuse the whole file. That is why the return for other sections comes
        // after it.
        auto [first, added] = keyLines.try_emplace(lowerKey, line);
        if (!added) {
            add(Finding::Level::Error, line,
                prefix + "the key occurs again in the section (first at line " + std::to_string(first->second) +
                    "): the module refuses the file; keep one of them");
            return;
        }
        if (lowerSection != defaultSection) return;
        // Under a repeated default section keyLines has started afresh, so the same key can arrive
        // here twice; the first place and value are kept.
        result.DefaultKeys.try_emplace(lowerKey, WrittenKey{Where(fileName, line), *section, writtenKey, value});
        if (!Contains(readKeys, lowerSection, lowerKey)) {
            std::string message = prefix + "the module reads no key of this name, so it keeps its default";
            if (auto nearest = NearestKey(lowerKey, lowerSection, readKeys, knownNames))
                message += "; did you mean '" + *nearest + "'?";
            add(Finding::Level::Warning, line, message);
            findings.back().CanDisableProtection = true;
        }
    });
    return result;
}

// Follows each row as it is merged with earlier rows of the same distance, and notes which rows
// give a point, which points a later row removes and which rows look like slips in the separator.
TableFileLines ScanTableFile(const std::string& text, int firstLine, const std::string& fileName,
                             std::vector<Finding>& findings) {
    TableFileLines result;
    auto add = [&](Finding::Level level, int line, std::string message) {
        findings.push_back({level, std::move(message), Where(fileName, line)});
    };
    // Each key's values as the parser merges them, and the place of its first row.
    struct Merged {
        std::vector<std::string> Values;
        std::string Where;
    };
    std::map<std::string, Merged> merged;
    auto hasPoint = [](const std::vector<std::string>& values) { return !values.empty() && !values.front().empty(); };
    AtsParser::ReadTable(text, firstLine, [&](const AtsTableLine& event) {
        // A row with a "=" has no number for a distance: the module's own error tells of it.
        std::string_view cleaned = event.Line.Cleaned;
        if (event.What == AtsTableLine::Kind::Empty || cleaned.find('=') != std::string_view::npos) return;
        int line = event.Line.Number;
        std::string_view raw = event.Line.Raw;
        size_t commentStart = AtsParser::WithoutComment(raw).size();
        if (commentStart == raw.size()) commentStart = std::string_view::npos;
        std::string_view content = TrimBlanks(raw.substr(0, commentStart));
        std::string shown = "'" + std::string(content) + "'";
        if (event.What == AtsTableLine::Kind::NoKey) {
            add(Finding::Level::Warning, line,
                "the row " + shown + " begins with \",\": it has no distance and gives no point");
            return;
        }
        std::string key(event.Key);
        // True only for the first row of this distance; later rows leave the recorded place as it
        // is.
        bool firstRow = result.RowLines.try_emplace(key, Where(fileName, line)).second;
        std::vector<std::string> values;
        event.Cells.ForEach([&](size_t, std::string_view value) { values.emplace_back(value); });
        bool dropsPoint = false;
        if (auto [stored, added] = merged.try_emplace(key, Merged{values, Where(fileName, line)}); !added) {
            std::vector<std::string>& kept = stored->second.Values;
            bool hadPoint = hasPoint(kept);
            std::string speed = hadPoint ? kept.front() : std::string();
            // The merge keeps the shorter length and lets the later row fill only empty cells.
            // After "100,45" a row "100,60" changes nothing, while a bare "100" has no cells, cuts
            // the list to nothing and takes the point away.
            kept.resize(std::min(kept.size(), values.size()));
            for (size_t i = 0; i < kept.size(); ++i)
                if (kept[i].empty()) kept[i] = values[i];
            if (hadPoint && !hasPoint(kept)) {
                dropsPoint = true;
                result.DroppedPoints.push_back(
                    {key, speed, stored->second.Where, Where(fileName, line), std::string(content)});
                auto point = std::find(result.PointLines.begin(), result.PointLines.end(), stored->second.Where);
                if (point != result.PointLines.end()) result.PointLines.erase(point);
            }
        }
        if (values.empty()) {
            // Two numbers apart, but not by a comma: the most likely meaning is a row, and it is lost.
            std::string_view afterSemicolon = commentStart != std::string_view::npos && raw[commentStart] == ';'
                                                  ? TrimBlanks(raw.substr(commentStart + 1))
                                                  : std::string_view{};
            // For "100;45 # note" the key is 100 and the text after the semicolon is "45 # note",
            // cut here to 45, so the advice is 100,45. Without a semicolon it is empty, which
            // IsNumber answers with no.
            std::string_view nextNumber = afterSemicolon.substr(0, afterSemicolon.find_first_of(" \t,#|;"));
            // Both characters take three bytes in UTF-8, hence the step of 3 when the second
            // number is cut out.
            size_t ideographic = cleaned.find("\xE3\x80\x81");                                      // U+3001
            if (ideographic == std::string_view::npos) ideographic = cleaned.find("\xEF\xBC\x8C");  // U+FF0C
            size_t blank = content.find_first_of(" \t");
            // The tests go from the most specific reading to the vaguest, so that a row with two
            // recognisable numbers gets a concrete correction before the general messages for a
            // missing comma apply.
            if (IsNumber(key) && IsNumber(nextNumber)) {
                add(Finding::Level::Error, line,
                    "the row '" + std::string(TrimBlanks(raw.substr(0, raw.find_first_of("#|", commentStart + 1)))) +
                        "' has a \";\" where the comma belongs: \";\" starts a comment, so the row has no speed and "
                        "gives no point; write `" +
                        key + "," + std::string(nextNumber) + "`");
            } else if (ideographic != std::string_view::npos && IsNumber(cleaned.substr(0, ideographic)) &&
                       IsNumber(cleaned.substr(ideographic + 3))) {
                add(Finding::Level::Error, line,
                    "the row " + shown +
                        " separates its numbers with an ideographic comma, not \",\": the module "
                        "reads no number there and the row gives no point; write `" +
                        std::string(cleaned.substr(0, ideographic)) + "," +
                        std::string(cleaned.substr(ideographic + 3)) + "`");
            } else if (blank != std::string_view::npos && IsNumber(content.substr(0, blank)) &&
                       IsNumber(TrimBlanks(content.substr(blank)))) {
                bool tab = content.substr(blank, content.find_first_not_of(" \t", blank) - blank).find('\t') !=
                           std::string_view::npos;
                add(Finding::Level::Error, line,
                    "the row " + shown + " holds two numbers without a comma (" + (tab ? "a tab" : "a blank") +
                        " between them): blanks vanish, so the module reads the distance " + std::string(cleaned) +
                        " without a speed and the row gives no point; write `" + std::string(content.substr(0, blank)) +
                        "," + std::string(TrimBlanks(content.substr(blank))) + "`");
            } else if (dropsPoint) {
                // The error that names the speed now in force follows once the table is converted.
            } else if (IsNumber(key)) {
                add(Finding::Level::Warning, line,
                    "the row " + shown + " has a distance but no speed (no comma): it gives no point");
            } else {
                add(Finding::Level::Warning, line,
                    "the line " + shown + " is not a row of numbers (no comma, and '" + key +
                        "' is not a number): it gives no point; make it a comment with #");
            }
            return;
        }
        const std::string& speed = values.front();
        // Only the first row of a distance is entered, so a repeated distance does not count as
        // two points.
        if (firstRow && !speed.empty()) result.PointLines.push_back(Where(fileName, line));
        // One message per row, in this order: "distance,speed" is an error for its distance alone,
        // and "distance," is only a warning for the empty speed.
        if (speed.empty()) {
            add(Finding::Level::Warning, line, "the row " + shown + " has an empty speed: it gives no point");
        } else if (!IsNumber(key)) {
            add(Finding::Level::Error, line,
                "the distance '" + key + "' of the row " + shown + " is not a number: the module refuses the table");
        } else if (!IsNumber(speed)) {
            add(Finding::Level::Error, line,
                "the speed '" + speed + "' of the row " + shown +
                    " is not a number (write it without a unit): the module refuses the table");
        }
    });
    return result;
}
}  // namespace simulator
