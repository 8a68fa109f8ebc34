#pragma once
// The two questions every command answers before it does anything: --help
// (its usage, on standard output) and --version (the release it belongs to).
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {
// The release of this build, as the CMake project states it.
std::string_view Version();

// "<program> <version>": the line --version prints.
std::string VersionLine(std::string_view program);

// When arguments hold --help (or -h), prints usage; else when they hold
// --version, prints the version line. Returns the exit status (0) in both
// cases, nothing when neither was asked for.
std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                                       std::string_view usage, std::ostream& out);
}  // namespace command_line
