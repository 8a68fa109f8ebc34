#pragma once
// The memory the process holds: what it holds now and the most it has held.
// POSIX: the resident set (VmRSS and VmHWM of /proc/self/status); Windows:
// the private bytes (PagefileUsage and PeakPagefileUsage). For measurements:
// zeros where the system does not say.
#include <cstdint>

namespace platform {
struct ProcessMemory {
    uint64_t Current = 0;
    uint64_t Peak = 0;
};

ProcessMemory ProcessMemoryUse();
}  // namespace platform
