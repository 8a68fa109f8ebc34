#pragma once
// The beacon kinds of the protection behaviour, by name, with their built-in
// host numbers. A scenario may name a beacon by its kind; the host number then
// comes from the configuration, which may move it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace simulator {
struct BeaconKind {
    std::string_view Name;
    int32_t Number;  // built-in host number
};

std::span<const BeaconKind> BeaconKinds();
// Case-insensitive lookup by name.
std::optional<BeaconKind> FindBeaconKind(std::string_view name);
// "Long, Short, ..." for messages.
std::string BeaconKindList();
}  // namespace simulator
