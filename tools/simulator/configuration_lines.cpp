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
// The lines of text; a final line break starts no further line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find_first_of("\r\n", position);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(position));
            break;
        }
        lines.push_back(text.substr(position, end - position));
        position = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    }
    return lines;
}

// The part of a line before its comment ("#", "|" or ";").
std::string_view BeforeComment(std::string_view line) { return line.substr(0, line.find_first_of("#|;")); }

std::string_view TrimBlanks(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// What the parsers keep of a part of a line: no tabs, "|" or spaces.
std::string WithoutBlanks(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '|') kept += c;
    return kept;
}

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

bool Contains(const std::vector<ReadKey>& readKeys, const std::string& section, const std::string& key) {
    return std::any_of(readKeys.begin(), readKeys.end(), [&](const ReadKey& read) {
        return read.Section == section && (key.empty() || read.Key.empty() || read.Key == key);
    });
}
}  // namespace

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
    // Each key's values as the parser merges them, and the place of its first row.
    struct Merged {
        std::vector<std::string> Values;
        std::string Where;
    };
    std::map<std::string, Merged> merged;
    auto hasPoint = [](const std::vector<std::string>& values) { return !values.empty() && !values.front().empty(); };
    std::vector<std::string_view> lines = Lines(text);
    for (size_t index = 0; index < lines.size(); ++index) {
        int line = firstLine + static_cast<int>(index);
        std::string_view content = TrimBlanks(BeforeComment(lines[index]));
        if (content.empty()) continue;
        size_t equals = content.find('=');
        std::string kept = WithoutBlanks(equals == std::string_view::npos ? content : content.substr(0, equals));
        if (equals == std::string_view::npos && !kept.empty() && kept.front() == '[') {
            std::string written(TrimBlanks(content.substr(content.find('[') + 1)));
            if (!written.empty() && written.back() == ']')
                written = std::string(TrimBlanks(written.substr(0, written.size() - 1)));
            lowerSection = AtsParser::SectionName(kept);
            section = written;
            keyLines.clear();
            if (lowerSection.empty()) {
                add(Finding::Level::Warning, line,
                    "the section header has no name: the module drops every key after it up to the next header");
                continue;
            }
            auto [first, added] = sectionLines.try_emplace(lowerSection, line);
            if (!added) {
                add(Finding::Level::Error, line,
                    "the section [" + written + "] occurs again (first at line " + std::to_string(first->second) +
                        "): the module refuses the file; merge the two");
                continue;
            }
            if (lowerSection == defaultSection)
                result.HasDefaultSection = true;
            else if (!Contains(readKeys, lowerSection, {}))
                add(Finding::Level::Warning, line,
                    "the module reads only the section [" + defaultSectionName + "] (its file name); the section [" +
                        written + "] is ignored");
            continue;
        }
        if (equals == std::string_view::npos) {
            add(Finding::Level::Warning, line,
                "the line '" + std::string(content) + "' is not `key = value`, so the module skips it; " +
                    KeyValueHint(content));
            continue;
        }
        std::string writtenKey(TrimBlanks(content.substr(0, equals)));
        std::string value(TrimBlanks(content.substr(equals + 1)));
        std::string lowerKey = platform::ToLowerUser(kept);
        if (!section) {
            add(Finding::Level::Warning, line,
                "the key '" + writtenKey +
                    "' stands before the first section header, so the module drops it; "
                    "move it below [" +
                    defaultSectionName + "]");
            findings.back().CanDisableProtection = true;
            continue;
        }
        if (lowerSection.empty()) continue;  // reported at the nameless header
        std::string prefix = "[" + *section + "] " + writtenKey + ": ";
        if (lowerKey.empty()) {
            add(Finding::Level::Warning, line,
                "[" + *section + "]: the line '" + std::string(content) +
                    "' has no key before its \"=\"; nobody reads it");
            continue;
        }
        auto [first, added] = keyLines.try_emplace(lowerKey, line);
        if (!added) {
            add(Finding::Level::Error, line,
                prefix + "the key occurs again in the section (first at line " + std::to_string(first->second) +
                    "): the module refuses the file; keep one of them");
            continue;
        }
        if (lowerSection != defaultSection) continue;
        result.DefaultKeys.try_emplace(lowerKey, WrittenKey{Where(fileName, line), *section, writtenKey, value});
        if (!Contains(readKeys, lowerSection, lowerKey)) {
            std::string message = prefix + "the module reads no key of this name, so it keeps its default";
            if (auto nearest = NearestKey(lowerKey, lowerSection, readKeys, knownNames))
                message += "; did you mean '" + *nearest + "'?";
            add(Finding::Level::Warning, line, message);
            findings.back().CanDisableProtection = true;
        }
    }
    return result;
}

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
    std::vector<std::string_view> lines = Lines(text);
    for (size_t index = 0; index < lines.size(); ++index) {
        int line = firstLine + static_cast<int>(index);
        std::string_view raw = lines[index];
        size_t commentStart = raw.find_first_of("#|;");
        std::string_view content = TrimBlanks(raw.substr(0, commentStart));
        if (content.empty() || content.find('=') != std::string_view::npos) continue;
        std::string shown = "'" + std::string(content) + "'";
        std::string cleaned = WithoutBlanks(content);
        size_t comma = cleaned.find(',');
        std::string key = cleaned.substr(0, comma);
        if (key.empty()) {
            add(Finding::Level::Warning, line,
                "the row " + shown + " begins with \",\": it has no distance and gives no point");
            continue;
        }
        bool firstRow = result.RowLines.try_emplace(key, Where(fileName, line)).second;
        std::vector<std::string> values;
        for (size_t start = comma; start != std::string::npos;) {
            size_t end = cleaned.find(',', start + 1);
            values.push_back(cleaned.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
            start = end;
        }
        bool dropsPoint = false;
        if (auto [stored, added] = merged.try_emplace(key, Merged{values, Where(fileName, line)}); !added) {
            std::vector<std::string>& kept = stored->second.Values;
            bool hadPoint = hasPoint(kept);
            std::string speed = hadPoint ? kept.front() : std::string();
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
        if (comma == std::string::npos) {
            // Two numbers apart, but not by a comma: the most likely meaning is a row, and it is lost.
            std::string_view afterSemicolon = commentStart != std::string_view::npos && raw[commentStart] == ';'
                                                  ? TrimBlanks(raw.substr(commentStart + 1))
                                                  : std::string_view{};
            std::string_view nextNumber = afterSemicolon.substr(0, afterSemicolon.find_first_of(" \t,#|;"));
            size_t ideographic = content.find("\xE3\x80\x81");                                      // U+3001
            if (ideographic == std::string_view::npos) ideographic = content.find("\xEF\xBC\x8C");  // U+FF0C
            size_t blank = content.find_first_of(" \t");
            if (IsNumber(key) && IsNumber(nextNumber)) {
                add(Finding::Level::Error, line,
                    "the row '" + std::string(TrimBlanks(raw.substr(0, raw.find_first_of("#|", commentStart + 1)))) +
                        "' has a \";\" where the comma belongs: \";\" starts a comment, so the row has no speed and "
                        "gives no point; write `" +
                        key + "," + std::string(nextNumber) + "`");
            } else if (ideographic != std::string_view::npos &&
                       IsNumber(WithoutBlanks(content.substr(0, ideographic))) &&
                       IsNumber(WithoutBlanks(content.substr(ideographic + 3)))) {
                add(Finding::Level::Error, line,
                    "the row " + shown +
                        " separates its numbers with an ideographic comma, not \",\": the module "
                        "reads no number there and the row gives no point; write `" +
                        WithoutBlanks(content.substr(0, ideographic)) + "," +
                        WithoutBlanks(content.substr(ideographic + 3)) + "`");
            } else if (blank != std::string_view::npos && IsNumber(content.substr(0, blank)) &&
                       IsNumber(TrimBlanks(content.substr(blank)))) {
                bool tab = content.substr(blank, content.find_first_not_of(" \t", blank) - blank).find('\t') !=
                           std::string_view::npos;
                add(Finding::Level::Error, line,
                    "the row " + shown + " holds two numbers without a comma (" + (tab ? "a tab" : "a blank") +
                        " between them): blanks vanish, so the module reads the distance " + cleaned +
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
            continue;
        }
        size_t next = cleaned.find(',', comma + 1);
        std::string speed = cleaned.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        if (firstRow && !speed.empty()) result.PointLines.push_back(Where(fileName, line));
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
    }
    return result;
}
}  // namespace simulator
