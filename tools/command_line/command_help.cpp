/*
 * Looks through the whole argument list, so an option counts wherever it stands, and help wins
 * when both questions are asked.
 */
#include "tools/command_line/command_help.hpp"

#include <algorithm>

#include "sfats_version.hpp"

namespace command_line {
std::string_view Version() { return SFATS_VERSION; }

std::string VersionLine(std::string_view program) { return std::string(program) + " " + std::string(Version()) + "\n"; }

std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                                       std::string_view usage, std::ostream& out) {
    auto asked = [&](std::string_view a, std::string_view b) {
        return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& x) { return x == a || x == b; });
    };
    if (asked("--help", "-h")) {
        out << usage;
        // back() needs a non-empty view, hence the first test.
        if (!usage.empty() && usage.back() != '\n') out << '\n';
        return 0;
    }
    // The name stands twice because asked takes two spellings and this option has one.
    if (asked("--version", "--version")) {
        out << VersionLine(program);
        return 0;
    }
    return std::nullopt;
}
}  // namespace command_line
