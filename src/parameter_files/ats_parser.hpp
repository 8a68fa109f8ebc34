#pragma once
// Turns parameter text into INI data and tables. The parser never opens a
// file: it takes the text, or a read function from path to text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "parameter_files/ats_ini.hpp"
#include "parameter_files/ats_line_events.hpp"
#include "parameter_files/ats_table.hpp"

using AtsReadFunction = std::function<std::string(const std::string&)>;

struct AtsParser {
    // Calls parseLine with the cleaned text of every line of body that is not
    // empty after cleaning.
    static void Parse(std::string_view body, const std::function<void(std::string_view)>& parseLine);

    // The reader: calls take with every line of body as the INI parser takes
    // it, empty ones too (lines end at CR, LF or CR LF; a final line end starts
    // no further line), numbered from firstLine for the first line of body.
    static void ReadIni(std::string_view body, int32_t firstLine, const std::function<void(const AtsIniLine&)>& take);
    // The same as the table parser takes each line.
    static void ReadTable(std::string_view body, int32_t firstLine,
                          const std::function<void(const AtsTableLine&)>& take);
    // A line without its comment, which starts at the first "#", "|" or ";".
    static std::string_view WithoutComment(std::string_view line);

    static AtsIni ParseIni(const std::string& path, const AtsReadFunction& readFunction);
    // InvalidArgumentError for a repeated section, or a repeated key in one section.
    static AtsIni ParseIni(std::string_view body, std::string_view path = {});

    // The most values a row of a table may hold; more are an InvalidOperationError
    // (a table has a track for each, and no real table comes near).
    static constexpr size_t MaximumTableColumns = 1 << 20;

    static AtsTable ParseTable(const std::string& path, const AtsReadFunction& readFunction);
    // InvalidOperationError when body holds no row, or a row with more than
    // MaximumTableColumns values. firstLine is the number in the file of the
    // first line of body (after a header line, 2), which the rows keep.
    static AtsTable ParseTable(std::string_view body, std::string_view path = {}, int32_t firstLine = 1);

    // The section a cleaned header line (one that begins with "[") names:
    // without any "[", "|" and "]", lower-cased.
    static std::string SectionName(std::string_view headerLine);

private:
    friend struct AtsParserAccess;  // tests
    // Cuts the comment and removes blanks (see the .cpp); writes into cleaned.
    static void Trim(std::string_view line, std::string& cleaned);
    template <class Take>
    static void ForEachLine(std::string_view body, int32_t firstLine, std::string& cleaned, Take take);
};
