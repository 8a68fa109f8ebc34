/*
 * Points standard error at /dev/null while the object lives and puts the saved descriptor back
 * afterwards.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/quiet_fault_report.hpp"

namespace platform {
QuietFaultReport::QuietFaultReport() {
    // Text buffered earlier must still reach the real output.
    std::fflush(stderr);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0) return;
    _saved = dup(STDERR_FILENO);
    if (_saved >= 0) dup2(quiet, STDERR_FILENO);
    close(quiet);
}

QuietFaultReport::~QuietFaultReport() {
    // Negative when nothing was redirected, so nothing is restored.
    if (_saved < 0) return;
    std::fflush(stderr);
    dup2(_saved, STDERR_FILENO);
    close(_saved);
}
}  // namespace platform
