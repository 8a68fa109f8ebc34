#pragma once
// Helpers shared by the test programs.
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ats_debug.hpp"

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

// The separator the system's paths use, and platform::JoinPath inserts; stated
// here on its own so that the tests check the platform's choice.
#ifdef _WIN32
inline constexpr char NativeSeparator = '\\';
#else
inline constexpr char NativeSeparator = '/';
#endif

// Value of an environment variable, or the empty text.
std::string EnvironmentValue(const char* name);

// The message of the Error that action throws; "wrong kind: ..." for another
// exception, "no error" when it throws none.
template <class Error, class Action>
std::string MessageOf(Action&& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("wrong kind: ") + error.what();
    }
    return "no error";
}

// UTF-8 text in a std::string, the one text type of the code under test.
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// A path as UTF-8 text, and back.
inline std::string Utf8Of(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}
inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
}  // namespace test_support
