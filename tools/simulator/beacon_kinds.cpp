#include "tools/simulator/beacon_kinds.hpp"

#include <array>
#include <cctype>

namespace simulator {
namespace {
constexpr std::array<BeaconKind, 8> Kinds = {{{"Long", 0},
                                              {"Short", 1},
                                              {"SpeedLimitBySignal", 50},
                                              {"SpeedLimitImmediately", 55},
                                              {"SpeedLimitByPoint", 56},
                                              {"IllegalDeparturePreventionTimerStart", 60},
                                              {"IllegalDeparturePrevention", 61},
                                              {"InitializationMode", 25}}};

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

std::span<const BeaconKind> BeaconKinds() { return Kinds; }

std::optional<BeaconKind> FindBeaconKind(std::string_view name) {
    for (const auto& kind : Kinds)
        if (SameName(kind.Name, name)) return kind;
    return std::nullopt;
}

std::string BeaconKindList() {
    std::string list;
    for (const auto& kind : Kinds) list += (list.empty() ? "" : ", ") + std::string(kind.Name);
    return list;
}
}  // namespace simulator
