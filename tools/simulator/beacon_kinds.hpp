#pragma once
// The beacon kinds of the protection behaviour by name. A scenario may name a
// beacon by its kind; the host number then comes from the configuration,
// which may move it from the built-in one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ats_constants_table.hpp"

namespace simulator {
// Case-insensitive lookup in the protection's BeaconTypes table.
std::optional<AtsConstant> FindBeaconKind(std::string_view name);
// The name of the kind with this BeaconTypes value; "unknown" for none.
std::string BeaconKindName(int32_t value);
// "Long, Short, ..." for messages.
std::string BeaconKindList();
}  // namespace simulator
