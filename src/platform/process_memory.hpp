#pragma once
// The memory the process holds: now and the most it has held, as the resident
// set (pages in memory) and, on Windows, the private bytes (committed memory
// of its own). For measurements: zeros where the system does not say.
#include <cstdint>

namespace platform {
struct ProcessMemory {
    uint64_t Resident = 0;
    uint64_t PeakResident = 0;
    uint64_t Private = 0;
    uint64_t PeakPrivate = 0;
};

// POSIX: VmRSS and VmHWM of /proc/self/status (no private bytes); Windows:
// WorkingSetSize, PeakWorkingSetSize, PagefileUsage and PeakPagefileUsage.
ProcessMemory ProcessMemoryUse();
}  // namespace platform
