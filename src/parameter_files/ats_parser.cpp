#include "parameter_files/ats_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

std::string AtsParser::SectionName(std::string_view headerLine) {
    std::string name;
    for (char c : headerLine)
        if (c != '[' && c != '|' && c != ']') name += c;
    return platform::ToLowerUser(name);
}

AtsIni AtsParser::ParseIni(const std::string& path, const AtsReadFunction& readFunction) {
    std::string body = readFunction(path);
    return ParseIni(body, path);
}

AtsIni AtsParser::ParseIni(std::string_view body, std::string_view path) {
    const std::string pathText(path);
    const auto sharedPath = std::make_shared<const std::string>(pathText);
    const std::string fileName(platform::LastPathComponent(pathText));
    AtsIni::SectionMap sections;
    std::string sectionName;
    AtsIni::Section::PairMap pairs;

    auto closeSection = [&] {
        if (sectionName.empty()) return;
        AtsIni::Section section(sectionName, std::move(pairs), sharedPath);
        if (!sections.try_emplace(section.Name(), std::move(section)).second)
            throw InvalidArgumentError(fileName + ": The section '[" + platform::Abbreviated(sectionName) +
                                       "]' occurs more than once.");
    };

    Parse(body, [&](std::string_view line) {
        if (line.front() == '[') {
            closeSection();
            pairs = AtsIni::Section::PairMap();
            sectionName = SectionName(line);
            return;
        }
        size_t equals = line.find('=');
        // A line with neither a header nor a "=" holds no pair: skipped.
        if (equals == std::string_view::npos) return;
        std::string key = platform::ToLowerUser(line.substr(0, equals));
        if (!pairs.TryAdd(key, std::string(line.substr(equals + 1))))
            throw InvalidArgumentError(fileName + ": The key '" + platform::Abbreviated(key) +
                                       "' occurs more than once in section '[" + platform::Abbreviated(sectionName) +
                                       "]'.");
    });
    closeSection();
    return AtsIni(std::move(sections), pathText);
}

AtsTable AtsParser::ParseTable(const std::string& path, const AtsReadFunction& readFunction) {
    std::string body = readFunction(path);
    return ParseTable(body, path);
}

namespace {
// A piece of the cleaned lines of a table, by position.
struct Span {
    uint32_t Start = 0;
    uint32_t Length = 0;
};

// One line of a table: its key, and the text after the key's "," (its values,
// split at "," when used), or no values.
struct Row {
    Span Key;
    Span Values;
    bool HasValues = false;
};

std::string_view TextOf(const std::string& lines, Span span) {
    return std::string_view(lines).substr(span.Start, span.Length);
}

// The row's values one by one.
std::vector<Span> CellsOf(const std::string& lines, const Row& row) {
    std::vector<Span> cells;
    if (!row.HasValues) return cells;
    std::string_view text = TextOf(lines, row.Values);
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        size_t end = comma == std::string_view::npos ? text.size() : comma;
        cells.push_back({static_cast<uint32_t>(row.Values.Start + start), static_cast<uint32_t>(end - start)});
        if (comma == std::string_view::npos) return cells;
        start = comma + 1;
    }
}
}  // namespace

// The cleaned lines are kept one after another in one text, and rows refer to
// them by position: while parsing, a table takes little more memory than its
// text, however many (empty) cells its rows hold. Only the result holds
// strings, one pair for each value that is not empty.
AtsTable AtsParser::ParseTable(std::string_view body, std::string_view path) {
    if (body.size() > UINT32_MAX)
        throw InvalidOperationError("AtsParser: The table text is too large: " + std::string(path));
    std::string lines;
    lines.reserve(body.size());  // cleaned lines are never longer: positions stay valid
    std::vector<Row> rows;
    Parse(body, [&](std::string_view line) {
        size_t comma = line.find(',');
        if (comma == 0 || line.empty()) return;
        if (static_cast<size_t>(std::count(line.begin(), line.end(), ',')) > MaximumTableColumns)
            throw InvalidOperationError("AtsParser: A row has more than " + std::to_string(MaximumTableColumns) +
                                        " values: " + std::string(path));
        auto start = static_cast<uint32_t>(lines.size());
        lines.append(line);
        Row row;
        row.Key = {start, static_cast<uint32_t>(comma == std::string_view::npos ? line.size() : comma)};
        if (comma != std::string_view::npos) {
            row.HasValues = true;
            row.Values = {static_cast<uint32_t>(start + comma + 1), static_cast<uint32_t>(line.size() - comma - 1)};
        }
        rows.push_back(row);
    });
    if (rows.empty()) {
        std::string message = "AtsParser: The table has no rows";
        throw InvalidOperationError(path.empty() ? message + "." : message + ": " + std::string(path));
    }

    // Rows of one key, in file order: the first keeps its place, the later ones
    // merge into it (the shorter length; stored values win unless empty).
    std::vector<uint32_t> order(rows.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return TextOf(lines, rows[a].Key) < TextOf(lines, rows[b].Key); });
    std::vector<bool> mergedAway(rows.size());
    std::vector<std::pair<uint32_t, std::vector<Span>>> mergedCells;  // rows that took others in
    for (size_t first = 0; first < order.size();) {
        size_t last = first + 1;
        std::string_view key = TextOf(lines, rows[order[first]].Key);
        while (last < order.size() && TextOf(lines, rows[order[last]].Key) == key) ++last;
        if (last - first > 1) {
            std::vector<Span> stored = CellsOf(lines, rows[order[first]]);
            for (size_t other = first + 1; other < last; ++other) {
                std::vector<Span> values = CellsOf(lines, rows[order[other]]);
                stored.resize(std::min(stored.size(), values.size()));
                for (size_t i = 0; i < stored.size(); ++i)
                    if (stored[i].Length == 0) stored[i] = values[i];
                mergedAway[order[other]] = true;
            }
            mergedCells.emplace_back(order[first], std::move(stored));
        }
        first = last;
    }
    std::sort(mergedCells.begin(), mergedCells.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    auto cellsOfRow = [&](uint32_t index) {
        auto merged = std::lower_bound(mergedCells.begin(), mergedCells.end(), index,
                                       [](const auto& entry, uint32_t wanted) { return entry.first < wanted; });
        if (merged != mergedCells.end() && merged->first == index) return merged->second;
        return CellsOf(lines, rows[index]);
    };

    std::vector<size_t> trackLengths;
    for (uint32_t index = 0; index < rows.size(); ++index) {
        if (mergedAway[index]) continue;
        std::vector<Span> cells = cellsOfRow(index);
        if (cells.size() > trackLengths.size()) trackLengths.resize(cells.size());
        for (size_t i = 0; i < cells.size(); ++i) trackLengths[i] += cells[i].Length == 0 ? 0 : 1;
    }
    std::vector<AtsTable::Track> tracks(trackLengths.size());
    for (size_t i = 0; i < tracks.size(); ++i) tracks[i].Pairs().reserve(trackLengths[i]);
    for (uint32_t index = 0; index < rows.size(); ++index) {
        if (mergedAway[index]) continue;
        std::vector<Span> cells = cellsOfRow(index);
        std::string_view key = TextOf(lines, rows[index].Key);
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].Length != 0)
                tracks[i].Pairs().emplace_back(std::string(key), std::string(TextOf(lines, cells[i])));
    }
    return AtsTable(std::move(tracks), std::string(path));
}
