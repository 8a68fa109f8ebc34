#pragma once
// A table of named signed 32-bit constants in declaration order, declared with
// a behaviour. The names double as parameter keys of the default section.
#include <cstdint>
#include <span>
#include <string_view>

struct AtsConstant {
    std::string_view Name;
    int32_t Value;
};

struct AtsConstantsTable {
    std::string_view Name;
    std::span<const AtsConstant> Constants;
};
