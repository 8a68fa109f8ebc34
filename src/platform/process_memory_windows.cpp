/*
 * Asks the system for the process's counters and returns them in the order of ProcessMemory's
 * fields, or zeros when the call fails.
 */
#include "platform/process_memory.hpp"

#include <windows.h>
#include <psapi.h>

namespace platform {
ProcessMemory ProcessMemoryUse() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The structure's size must be set before the call.
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters))
        return {};
    return {counters.WorkingSetSize, counters.PeakWorkingSetSize, counters.PagefileUsage, counters.PeakPagefileUsage};
}
}  // namespace platform
