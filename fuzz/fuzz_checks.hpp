#pragma once
// Invariants the fuzz targets check on every result; a broken one aborts.
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/unicode.hpp"

namespace fuzz {
// Where a broken invariant is reported: standard error, or the copy of it that
// KeepStandardError makes for a program run with -close_fd_mask=2 (which
// silences the module's own reports of the errors it catches).
inline int& ReportDescriptor() {
    static int descriptor = 2;
    return descriptor;
}

inline void KeepStandardError() { ReportDescriptor() = dup(2); }

[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    dprintf(ReportDescriptor(), "invariant broken: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void Require(bool condition, const char* what, std::string_view detail = {}) {
    if (!condition) Fail(what, detail);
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
