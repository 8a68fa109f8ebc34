#pragma once
// Makes an error that the module caught visible to the user even when no log
// receiver is installed: the debugger output stream on Windows, standard error elsewhere.
#include <string_view>

namespace platform {
void ReportFault(std::string_view message);
}
