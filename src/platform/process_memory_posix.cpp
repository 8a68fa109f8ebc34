/*
 * Reads /proc/self/status word by word and picks two labelled values; a missing file or label
 * leaves zero.
 */
#include "platform/process_memory.hpp"

#include <fstream>
#include <string>

namespace platform {
ProcessMemory ProcessMemoryUse() {
    ProcessMemory memory;
    std::ifstream status("/proc/self/status");
    std::string name;
    uint64_t kilobytes = 0;
    while (status >> name) {
        // The values are in kilobytes: 2048 becomes 2097152 bytes.
        if (name == "VmRSS:" && status >> kilobytes)
            memory.Resident = kilobytes * 1024;
        else if (name == "VmHWM:" && status >> kilobytes)
            memory.PeakResident = kilobytes * 1024;
        // Skips the line's rest, so the next word is a label.
        status.ignore(1 << 10, '\n');
    }
    return memory;
}
}  // namespace platform
