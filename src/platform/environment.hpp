#pragma once
// The process's environment variables. On Windows the process-wide block of the
// system (not a C runtime's copy), so that a program and the module it loads
// see the same values.
#include <optional>
#include <string>
#include <string_view>

namespace platform {
// The value (UTF-8), or nullopt when the variable is not set.
std::optional<std::string> EnvironmentValue(std::string_view name);
// Sets the variable for this process, or removes it with nullopt.
void SetEnvironmentValue(std::string_view name, const std::optional<std::string>& value);
}  // namespace platform
