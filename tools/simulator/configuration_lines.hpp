#pragma once
// Line-by-line checks of the parameter file and the stop-pattern table: every
// line that does not do what it looks like, as the module's parsers read it.
// The module itself skips such lines, as its rules say; this tells the author.
#include <map>
#include <string>
#include <vector>

#include "tools/simulator/module_configuration.hpp"

namespace simulator {
// A key of the parameter file's default section as written in the file.
struct WrittenKey {
    std::string Where;    // "file:line"
    std::string Section;  // the section name as written, without the brackets
    std::string Key;      // the key as written
    std::string Value;
};

struct ParameterFileLines {
    bool HasDefaultSection = false;
    std::map<std::string, WrittenKey> DefaultKeys;  // by lower-case key, the first occurrence
};

// Scans the text of the parameter file (its first line being file line
// firstLine). defaultSection is the name of the default section (the module
// file's name);
// keys and sections nobody asked for (not in readKeys) are reported, with the
// nearest read key as the likely meant one.
ParameterFileLines ScanParameterFile(const std::string& text, int firstLine, const std::string& fileName,
                                     const std::string& defaultSection, const std::vector<ReadKey>& readKeys,
                                     const std::vector<std::string>& knownNames, std::vector<Finding>& findings);

// A row with a distance and no speed after a row that gave the distance a point
// in track 0: the parser merges the two into a row without values, so the point is gone.
struct DroppedPoint {
    std::string Distance;     // as written (the row's key)
    std::string Speed;        // the speed of the first row, as written
    std::string FirstWhere;   // "file:line" of the row that gave the point
    std::string RepeatWhere;  // "file:line" of the row that drops it
    std::string Row;          // the dropping row as written, without its comment
};

struct TableFileLines {
    std::map<std::string, std::string> RowLines;  // "file:line" of the first row of each key (as the parser keeps it)
    std::vector<std::string> PointLines;          // "file:line" of each point of track 0, in table order
    std::vector<DroppedPoint> DroppedPoints;      // in the order of the dropping rows
};

// Scans the text of the stop-pattern table: lines that give track 0 no point,
// with the reason; two numbers without a comma between them are an error.
// Rows whose distance or speed is not a number are errors as well. A row that
// drops a point of an earlier row with its distance is kept in DroppedPoints.
TableFileLines ScanTableFile(const std::string& text, int firstLine, const std::string& fileName,
                             std::vector<Finding>& findings);
}  // namespace simulator
