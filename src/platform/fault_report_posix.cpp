/*
 * Prints by explicit length, because a string_view need not end with a null.
 */
#include <cstdio>

#include "platform/fault_report.hpp"

namespace platform {
void ReportFault(std::string_view message) {
    std::fprintf(stderr, "SfAts: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}
}  // namespace platform
