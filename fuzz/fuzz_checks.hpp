#pragma once
// Invariants the fuzz targets check on every result; a broken one aborts.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/unicode.hpp"

namespace fuzz {
inline void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t codePoint;
        size_t length = platform::DecodeUtf8At(text, i, codePoint);
        if (length == 0) return false;
        i += length;
    }
    return true;
}
}  // namespace fuzz
