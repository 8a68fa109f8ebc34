#include "parameter_files/ats_parser.hpp"

#include <algorithm>
#include <functional>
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
// Appends text without its tabs, "|" and spaces, a run between two of them at a time.
void AppendWithoutBlanks(std::string& out, std::string_view text) {
    auto isBlank = [](char c) { return c == '\t' || c == '|' || c == ' '; };
    for (auto from = text.begin(); from != text.end();) {
        auto blank = std::find_if(from, text.end(), isBlank);
        out.append(from, blank);
        from = blank == text.end() ? blank : blank + 1;
    }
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

// Calls take(const AtsLine&) for every line of body; each line is cleaned into
// the one buffer cleaned, which the event views.
template <class Take>
void AtsParser::ForEachLine(std::string_view body, int32_t firstLine, std::string& cleaned, Take take) {
    size_t position = 0;
    for (int32_t lineNumber = firstLine; position < body.size(); lineNumber += lineNumber < INT32_MAX ? 1 : 0) {
        size_t end = FindLineEnd(body, position);
        std::string_view line =
            body.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        if (end == std::string_view::npos)
            position = body.size();
        else
            position = (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ? end + 2 : end + 1;
        Trim(line, cleaned);
        take(AtsLine{line, cleaned, lineNumber});
    }
}

void AtsParser::Parse(std::string_view body, const std::function<void(std::string_view)>& parseLine) {
    std::string cleaned;
    ForEachLine(body, 1, cleaned, [&](const AtsLine& line) {
        if (!line.Cleaned.empty()) parseLine(line.Cleaned);
    });
}

void AtsParser::ReadIni(std::string_view body, int32_t firstLine, const std::function<void(const AtsIniLine&)>& take) {
    std::string cleaned, section, key;
    ForEachLine(body, firstLine, cleaned, [&](const AtsLine& line) {
        AtsIniLine event;
        event.Line = line;
        std::string_view text = line.Cleaned;
        size_t equals = std::string_view::npos;
        if (text.empty()) {
            event.What = AtsIniLine::Kind::Empty;
        } else if (text.front() == '[') {
            event.What = AtsIniLine::Kind::Header;
            section = SectionName(text);
        } else if (equals = text.find('='); equals != std::string_view::npos) {
            event.What = AtsIniLine::Kind::Pair;
            key = platform::ToLowerUser(text.substr(0, equals));
            event.Key = key;
            event.Value = text.substr(equals + 1);
        } else {
            event.What = AtsIniLine::Kind::Other;
        }
        event.Section = section;
        take(event);
    });
}

void AtsParser::ReadTable(std::string_view body, int32_t firstLine,
                          const std::function<void(const AtsTableLine&)>& take) {
    std::string cleaned;
    ForEachLine(body, firstLine, cleaned, [&](const AtsLine& line) {
        AtsTableLine event;
        event.Line = line;
        std::string_view text = line.Cleaned;
        size_t comma = text.find(',');
        if (text.empty()) {
            event.What = AtsTableLine::Kind::Empty;
        } else if (comma == 0) {
            event.What = AtsTableLine::Kind::NoKey;
        } else {
            event.What = AtsTableLine::Kind::Row;
            event.Key = text.substr(0, comma);
            if (comma != std::string_view::npos) event.Cells = AtsRowCells(text.substr(comma + 1));
        }
        take(event);
    });
}

std::string_view AtsParser::WithoutComment(std::string_view line) { return line.substr(0, FindCommentStart(line)); }

// 1. A comment starts at the first "#", "|" or ";".
// 2. With a "=": the key part loses every tab, "|" and space and keeps its "=";
//    the value part (after the first "=") loses only its leading white space.
// 3. Without: every tab, "|" and space goes.
void AtsParser::Trim(std::string_view line, std::string& cleaned) {
    cleaned.clear();
    line = WithoutComment(line);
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

// Names, keys and values go into one storage, which the sections view.
AtsIni AtsParser::ParseIni(std::string_view body, std::string_view path) {
    const std::string pathText(path);
    const std::string fileName(platform::LastPathComponent(pathText));
    auto storage = std::make_shared<AtsIni::Storage>();
    storage->Reserve(body.size());  // cleaned lines are never longer
    storage->StartSection({});      // the pairs before the first header
    std::string sectionName;

    auto closeSection = [&] {
        if (!storage->CloseSection())
            throw InvalidArgumentError(fileName + ": The section '[" + platform::Abbreviated(sectionName) +
                                       "]' occurs more than once.");
    };

    ReadIni(body, 1, [&](const AtsIniLine& line) {
        if (line.What == AtsIniLine::Kind::Header) {
            closeSection();
            sectionName = line.Section;
            storage->StartSection(sectionName);
        } else if (line.What == AtsIniLine::Kind::Pair && !storage->AddPair(line.Key, line.Value)) {
            throw InvalidArgumentError(fileName + ": The key '" + platform::Abbreviated(line.Key) +
                                       "' occurs more than once in section '[" + platform::Abbreviated(sectionName) +
                                       "]'.");
        }
    });
    closeSection();
    return AtsIni(std::move(storage), pathText);
}

AtsTable AtsParser::ParseTable(const std::string& path, const AtsReadFunction& readFunction) {
    std::string body = readFunction(path);
    return ParseTable(body, path);
}

namespace {
using Row = AtsTable::Storage::Row;
using Cell = AtsTable::Storage::Cell;

// A value of a row by position in the cleaned lines.
struct Span {
    uint32_t Start = 0;
    uint32_t Length = 0;
};

std::string_view KeyOf(const std::string& lines, const Row& row) {
    return std::string_view(lines).substr(row.KeyStart, row.KeyLength);
}

// Calls take(index, value) for each value of the row, empty ones too.
template <class Take>
void ForEachValue(const std::string& lines, const Row& row, Take take) {
    if (row.Length == row.KeyLength) return;  // no "," after the key: no values
    std::string_view text = std::string_view(lines).substr(row.KeyStart, row.Length);
    size_t start = row.KeyLength + 1, index = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        size_t end = comma == std::string_view::npos ? text.size() : comma;
        take(index++, Span{static_cast<uint32_t>(row.KeyStart + start), static_cast<uint32_t>(end - start)});
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}
}  // namespace

// The cleaned lines are kept one after another in one text, which the result
// keeps too: rows and cells refer to it by position, so that the parse and the
// table take a few bytes per row and per value besides the text, whatever the
// length of the keys or the number of (empty) cells.
AtsTable AtsParser::ParseTable(std::string_view body, std::string_view path, int32_t firstLine) {
    if (body.size() >= UINT32_MAX)
        throw InvalidOperationError("AtsParser: The table text is too large: " + std::string(path));
    auto storage = std::make_shared<AtsTable::Storage>();
    std::string& lines = storage->Text;
    std::vector<Row>& rows = storage->Rows;
    // Each cleaned line with a "\n" after it: never longer than the line and its line end.
    lines.reserve(body.size() + 1);
    ReadTable(body, firstLine, [&](const AtsTableLine& line) {
        if (line.What != AtsTableLine::Kind::Row) return;
        if (line.Cells.Count() > MaximumTableColumns)
            throw InvalidOperationError("AtsParser: A row has more than " + std::to_string(MaximumTableColumns) +
                                        " values: " + std::string(path));
        std::string_view text = line.Line.Cleaned;
        Row row;
        row.KeyStart = static_cast<uint32_t>(lines.size());
        row.KeyLength = static_cast<uint32_t>(line.Key.size());
        row.Length = static_cast<uint32_t>(text.size());
        row.Line = line.Line.Number;
        lines.append(text);
        lines += '\n';
        rows.push_back(row);
    });
    if (rows.empty()) {
        std::string message = "AtsParser: The table has no rows";
        throw InvalidOperationError(path.empty() ? message + "." : message + ": " + std::string(path));
    }

    // Rows of one key, in file order: the first keeps its place, the later ones
    // merge into it (the shorter length; stored values win unless empty). The
    // first row of each key is found through a hash table of row numbers.
    size_t slotCount = 16;
    while (slotCount < rows.size() * 2) slotCount *= 2;
    std::vector<uint32_t> slots(slotCount);  // a row's number + 1, or 0
    std::vector<bool> mergedAway(rows.size());
    // The values of rows that took others in, one after another; such a row's
    // entry tells where its values stand and how many there are (merging only
    // shortens them).
    struct Merged {
        uint32_t Start = 0;
        uint32_t Count = 0;
    };
    std::vector<Span> mergedValues;
    std::vector<Merged> merged;
    std::vector<uint32_t> mergedOf;  // per row: its entry + 1, or 0; made at the first repeated key
    for (uint32_t index = 0; index < rows.size(); ++index) {
        std::string_view key = KeyOf(lines, rows[index]);
        size_t slot = std::hash<std::string_view>{}(key) & (slotCount - 1);
        while (slots[slot] != 0 && KeyOf(lines, rows[slots[slot] - 1]) != key) slot = (slot + 1) & (slotCount - 1);
        if (slots[slot] == 0) {
            slots[slot] = index + 1;
            continue;
        }
        uint32_t first = slots[slot] - 1;
        if (mergedOf.empty()) mergedOf.resize(rows.size());
        if (mergedOf[first] == 0) {
            Merged entry{static_cast<uint32_t>(mergedValues.size()), 0};
            ForEachValue(lines, rows[first], [&](size_t, Span value) { mergedValues.push_back(value); });
            entry.Count = static_cast<uint32_t>(mergedValues.size()) - entry.Start;
            merged.push_back(entry);
            mergedOf[first] = static_cast<uint32_t>(merged.size());
        }
        Merged& entry = merged[mergedOf[first] - 1];
        Span* stored = mergedValues.data() + entry.Start;
        uint32_t length = 0;
        ForEachValue(lines, rows[index], [&](size_t i, Span value) {
            if (i >= entry.Count) return;
            if (stored[i].Length == 0) stored[i] = value;
            length = static_cast<uint32_t>(i + 1);
        });
        entry.Count = length;
        mergedAway[index] = true;
    }
    slots = {};
    // Calls take(index, value) for each value that the row holds after merging.
    auto forEachMergedValue = [&](uint32_t index, auto take) {
        if (mergedOf.empty() || mergedOf[index] == 0) return ForEachValue(lines, rows[index], take);
        const Merged& entry = merged[mergedOf[index] - 1];
        for (uint32_t i = 0; i < entry.Count; ++i) take(i, mergedValues[entry.Start + i]);
    };

    // Cells track after track: count each track's, then put each in its place.
    std::vector<uint32_t>& starts = storage->TrackStarts;
    for (uint32_t index = 0; index < rows.size(); ++index) {
        if (mergedAway[index]) continue;
        forEachMergedValue(index, [&](size_t i, Span value) {
            if (i + 1 >= starts.size()) starts.resize(i + 2);
            if (value.Length != 0) ++starts[i + 1];
        });
    }
    if (starts.empty()) starts.push_back(0);
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);  // each track's next cell
    storage->Cells.resize(starts.back());
    for (uint32_t index = 0; index < rows.size(); ++index) {
        if (mergedAway[index]) continue;
        forEachMergedValue(index, [&](size_t i, Span value) {
            if (value.Length != 0) storage->Cells[next[i]++] = Cell{index, value.Start};
        });
    }
    return AtsTable(std::move(storage), std::string(path));
}
