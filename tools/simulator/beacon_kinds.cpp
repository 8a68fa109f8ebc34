#include "tools/simulator/beacon_kinds.hpp"

#include <cctype>

#include "protection/beacon_translator.hpp"

namespace simulator {
namespace {
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

std::optional<AtsConstant> FindBeaconKind(std::string_view name) {
    for (const auto& kind : BeaconTypes::Constants)
        if (SameName(kind.Name, name)) return kind;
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
