/*
 * Searches the BeaconTypes table from its start on every call, by name or by value, or joins its
 * names for a message; where two entries share a value, the first of them supplies the name.
 */
#include "tools/simulator/beacon_kinds.hpp"

#include "platform/ascii_case.hpp"
#include "protection/beacon_translator.hpp"

namespace simulator {
std::optional<AtsConstant> FindBeaconKind(std::string_view name) {
    for (const auto& kind : BeaconTypes::Constants)
        if (platform::EqualsIgnoringAsciiCase(kind.Name, name)) return kind;
    return std::nullopt;
}

std::string BeaconKindName(int32_t value) {
    for (const auto& kind : BeaconTypes::Constants)
        if (kind.Value == value) return std::string(kind.Name);
    return "unknown";
}

std::string BeaconKindList() {
    std::string list;
    for (const auto& kind : BeaconTypes::Constants) list += (list.empty() ? "" : ", ") + std::string(kind.Name);
    return list;
}
}  // namespace simulator
