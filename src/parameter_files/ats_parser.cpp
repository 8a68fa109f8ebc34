#include "parameter_files/ats_parser.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/locale.hpp"
#include "platform/unicode.hpp"
#include "platform/ats_error.hpp"

namespace {
// Appends text without its tabs, "|" and spaces.
void AppendWithoutBlanks(std::string& out, std::string_view text) {
    for (char c : text)
        if (c != '\t' && c != '|' && c != ' ') out += c;
}

size_t FindLineEnd(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n') return i;
    return std::string_view::npos;
}

size_t FindCommentStart(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' || line[i] == '|' || line[i] == ';') return i;
    return std::string_view::npos;
}
}  // namespace

void AtsParser::Parse(std::string_view body, const std::function<void(std::string_view)>& parseLine) {
    std::string cleaned;
    size_t position = 0;
    while (position < body.size()) {
        size_t end = FindLineEnd(body, position);
        std::string_view line = body.substr(position, end == std::string_view::npos ? std::string_view::npos
                                                                                    : end - position);
        if (end == std::string_view::npos) position = body.size();
        else position = (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ? end + 2 : end + 1;
        Trim(line, cleaned);
        if (!cleaned.empty()) parseLine(cleaned);
    }
}

// 1. A comment starts at the first "#", "|" or ";".
// 2. With a "=": the key part loses every tab, "|" and space and keeps its "=";
//    the value part (after the first "=") loses only its leading white space.
// 3. Without: every tab, "|" and space goes.
void AtsParser::Trim(std::string_view line, std::string& cleaned) {
    cleaned.clear();
    line = line.substr(0, FindCommentStart(line));
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        AppendWithoutBlanks(cleaned, line);
        return;
    }
    AppendWithoutBlanks(cleaned, line.substr(0, equals + 1));
    std::string_view value = line.substr(equals + 1);
    cleaned.append(value.substr(platform::LeadingWhiteSpaceLength(value)));
}

AtsIni AtsParser::ParseIni(const std::string& path, const AtsReadFunction& readFunction) {
    std::string body = readFunction(path);
    return ParseIni(body, path);
}

AtsIni AtsParser::ParseIni(std::string_view body, std::string_view path) {
    const std::string pathText(path);
    const std::string fileName(platform::LastPathComponent(pathText));
    AtsIni::SectionMap sections;
    std::string sectionName;
    AtsIni::Section::PairMap pairs;

    auto closeSection = [&] {
        if (sectionName.empty()) return;
        AtsIni::Section section(sectionName, std::move(pairs), pathText);
        if (!sections.try_emplace(section.Name(), std::move(section)).second)
            throw InvalidArgumentError(fileName + ": The section '[" + sectionName + "]' occurs more than once.");
    };

    Parse(body, [&](std::string_view line) {
        if (line.front() == '[') {
            closeSection();
            pairs = AtsIni::Section::PairMap();
            std::string name;
            for (char c : line)
                if (c != '[' && c != '|' && c != ']') name += c;
            sectionName = platform::ToLowerUser(name);
            return;
        }
        size_t equals = line.find('=');
        // A line with neither a header nor a "=" holds no pair: skipped.
        if (equals == std::string_view::npos) return;
        std::string key = platform::ToLowerUser(line.substr(0, equals));
        if (!pairs.TryAdd(key, std::string(line.substr(equals + 1))))
            throw InvalidArgumentError(fileName + ": The key '" + key + "' occurs more than once in section '[" +
                                       sectionName + "]'.");
    });
    closeSection();
    return AtsIni(std::move(sections), pathText);
}

AtsTable AtsParser::ParseTable(const std::string& path, const AtsReadFunction& readFunction) {
    std::string body = readFunction(path);
    return ParseTable(body, path);
}

AtsTable AtsParser::ParseTable(std::string_view body, std::string_view path) {
    AtsOrderedMap<std::vector<std::string>> rows;
    std::vector<std::string> values;
    Parse(body, [&](std::string_view line) {
        size_t comma = line.find(',');
        std::string_view key = line.substr(0, comma);
        if (key.empty()) return;
        values.clear();
        while (comma != std::string_view::npos) {
            size_t start = comma + 1;
            comma = line.find(',', start);
            values.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                   : comma - start));
        }
        auto [stored, added] = rows.FindOrAdd(key);
        if (added) {
            *stored = std::move(values);
            return;
        }
        // Merge: the shorter length; stored values win unless empty.
        size_t length = std::min(stored->size(), values.size());
        stored->resize(length);
        for (size_t i = 0; i < length; ++i)
            if ((*stored)[i].empty()) (*stored)[i] = std::move(values[i]);
    });
    if (rows.Empty()) {
        std::string message = "AtsParser: The table has no rows";
        throw InvalidOperationError(path.empty() ? message + "." : message + ": " + std::string(path));
    }

    size_t trackCount = 0;
    for (const auto& [key, rowValues] : rows.Entries()) trackCount = std::max(trackCount, rowValues.size());
    std::vector<size_t> trackLengths(trackCount);
    for (const auto& [key, rowValues] : rows.Entries())
        for (size_t i = 0; i < rowValues.size(); ++i) trackLengths[i] += rowValues[i].empty() ? 0 : 1;
    std::vector<AtsTable::Track> tracks(trackCount);
    for (size_t i = 0; i < trackCount; ++i) tracks[i].Pairs().reserve(trackLengths[i]);
    for (const auto& [key, rowValues] : rows.Entries())
        for (size_t i = 0; i < rowValues.size(); ++i)
            if (!rowValues[i].empty()) tracks[i].Pairs().emplace_back(key, rowValues[i]);
    return AtsTable(std::move(tracks), std::string(path));
}
