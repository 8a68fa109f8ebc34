/*
 * Builds one terminated UTF-16 line, since OutputDebugStringW takes no length and adds no newline.
 */
#include <windows.h>

#include <string>

#include "platform/fault_report.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
void ReportFault(std::string_view message) {
    std::wstring text = L"SfAts: " + Utf8ToWide(message) + L"\n";
    OutputDebugStringW(text.c_str());
}
}  // namespace platform
