/*
 * Both Texts overloads copy from the one list that the receiver installed by the constructor
 * appends to, so lines keep their order of arrival.
 */
#include "support/test_support.hpp"

#include <cstdlib>

namespace test_support {
LogCapture::LogCapture() {
    // The lambda holds this, so the destructor must replace the receiver; emplace_back copies the
    // view into a string of its own.
    AtsDebug::SetReceiver([this](LogLevelType level, std::string_view text) { _lines.emplace_back(level, text); });
}

LogCapture::~LogCapture() { AtsDebug::SetReceiver(AtsDebug::Receiver{}); }

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> texts;
    for (const auto& [level, text] : _lines) texts.push_back(text);
    return texts;
}

std::vector<std::string> LogCapture::Texts(LogLevelType wanted) const {
    std::vector<std::string> texts;
    for (const auto& [level, text] : _lines)
        if (level == wanted) texts.push_back(text);
    return texts;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}
}  // namespace test_support
