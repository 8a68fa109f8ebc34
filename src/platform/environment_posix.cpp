/*
 * Copies names into a std::string because the C functions need a terminating null, and copies
 * values out because later changes to the environment may invalidate getenv's pointer.
 */
#include <cstdlib>

#include "platform/environment.hpp"

namespace platform {
std::optional<std::string> EnvironmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void SetEnvironmentValue(std::string_view name, const std::optional<std::string>& value) {
    std::string key(name);
    if (value)
        setenv(key.c_str(), value->c_str(), 1);
    else
        unsetenv(key.c_str());
}
}  // namespace platform
