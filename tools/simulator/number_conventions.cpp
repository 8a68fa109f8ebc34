/*
 * Warns about entries of the stop-pattern table whose numeric reading depends on the user's
 * regional settings. NumberConventionFindings parses the table, reads each distinct key and value
 * once with the user's format and once with the invariant one, and reports those where the results
 * differ. Without a table path, or when both formats share their separators, it returns before
 * opening the table.
 */
#include "tools/simulator/number_conventions.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/locale.hpp"
#include "tools/simulator/library_scope.hpp"

namespace simulator {
namespace {
std::string Describe(const platform::NumberFormat& format) {
    std::string text = "decimal separator '" + format.DecimalSeparator + "', ";
    text += format.GroupSeparator.empty() ? std::string("no group separator")
                                          : "group separator '" + format.GroupSeparator + "'";
    return text;
}

// Turns a parse failure into an empty result, so that "does not read as a number" can be compared
// like a value.
std::optional<double> Read(std::string_view text, const platform::NumberFormat& format) {
    try {
        return AtsNumberSyntax::ParseFp64WithFormat(text, format, "");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string Shown(const std::optional<double>& value) {
    if (!value) return "no number";
    char text[32];
    // to_chars ignores the locale and writes the shortest text that reads back to the same double,
    // so both readings appear in one notation and 32 characters are ample.
    auto result = std::to_chars(text, text + sizeof text, *value);
    return std::string(text, result.ptr);
}
}  // namespace

std::string NumberConventionsText() { return Describe(platform::UserNumberFormat()); }

std::vector<Finding> NumberConventionFindings(const ModuleConfiguration& configuration) {
    std::vector<Finding> findings;
    if (!configuration.StopPatternTablePath) return findings;
    const platform::NumberFormat user = platform::UserNumberFormat();
    const platform::NumberFormat invariant = platform::InvariantNumberFormat();
    if (user.DecimalSeparator == invariant.DecimalSeparator && user.GroupSeparator == invariant.GroupSeparator)
        return findings;
    ModulePathScope scope(configuration.ModuleFile);
    std::optional<AtsTable> table;
    try {
        table = AtsParser::ParseTable(*configuration.StopPatternTablePath, AtsStorage::ReadText);
    } catch (const std::exception&) {
        return findings;  // the module's own error is reported
    }
    // Texts already checked, so one that recurs in several rows or tracks is reported once. The
    // transparent comparison lets a string_view be looked up without building a string.
    std::set<std::string, std::less<>> seen;
    auto check = [&](std::string_view view) {
        if (seen.count(view) != 0) return;
        const std::string& text = *seen.emplace(view).first;
        std::optional<double> asUser = Read(text, user), asInvariant = Read(text, invariant);
        // NaN never equals itself, so two NaN readings need their own test to count as the same.
        bool same =
            asUser && asInvariant && (*asUser == *asInvariant || (std::isnan(*asUser) && std::isnan(*asInvariant)));
        // A text that neither format can read is no matter of convention and is passed over. If
        // just one format reads it, the warning shows "no number" for the other.
        if (same || (!asUser && !asInvariant)) return;
        findings.push_back({Finding::Level::Warning,
                            "the value '" + text + "' reads as " + Shown(asUser) + " with the regional settings (" +
                                Describe(user) + "), as " + Shown(asInvariant) + " with the '.' convention",
                            *configuration.StopPatternTablePath});
    };
    for (const auto& track : table->Tracks())
        for (const auto& [key, value] : track.Pairs()) {
            check(key);
            check(value);
        }
    return findings;
}
}  // namespace simulator
