#pragma once
// Helpers shared by the test programs.
#include <string>
#include <utility>
#include <vector>

#include "runtime/ats_debug.hpp"

namespace test_support {
// Collects every log line while alive; restores the empty outputs afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<LogLevelType, std::string>>& Lines() const { return _lines; }
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(LogLevelType level) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<std::pair<LogLevelType, std::string>> _lines;
};

// Value of an environment variable, or the empty text.
std::string EnvironmentValue(const char* name);
}  // namespace test_support
