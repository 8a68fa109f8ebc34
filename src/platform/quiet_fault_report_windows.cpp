#include "platform/quiet_fault_report.hpp"

namespace platform {
// The report goes to the debugger output: nothing to keep out of the console.
QuietFaultReport::QuietFaultReport() = default;
QuietFaultReport::~QuietFaultReport() = default;
}  // namespace platform
