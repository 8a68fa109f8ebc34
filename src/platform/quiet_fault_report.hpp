#pragma once
// Keeps the fault report (platform/fault_report.hpp) of a module run in-process
// out of a tool's own output while alive: the tool reports the fault itself.
// Natively the report goes to standard error, which this points elsewhere;
// on Windows it goes to the debugger output, which a console never shows.
namespace platform {
class QuietFaultReport {
public:
    QuietFaultReport();
    ~QuietFaultReport();
    QuietFaultReport(const QuietFaultReport&) = delete;
    QuietFaultReport& operator=(const QuietFaultReport&) = delete;

private:
    int _saved = -1;
};
}  // namespace platform
