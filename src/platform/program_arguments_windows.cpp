/*
 * Takes the arguments from the wide command line, or from argv when that cannot be split, and
 * switches the console to UTF-8 until the program exits.
 */
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "platform/program_arguments.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
// Kept outside the object because an atexit handler receives no argument.
UINT CallersOutputPage = 0;

void RestoreOutputPage() { SetConsoleOutputCP(CallersOutputPage); }
}  // namespace

ProgramArguments::ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) _texts.push_back(WideToUtf8(wide[i]));
        LocalFree(wide);
    } else {
        _texts.assign(argv, argv + argc);
    }
    // Only now, since a growing _texts would move its strings and leave the pointers dangling.
    for (std::string& text : _texts) _pointers.push_back(text.data());
    _pointers.push_back(nullptr);

    // The console shows UTF-8 until the program ends; the caller's page comes back then.
    UINT page = GetConsoleOutputCP();
    // Page 0 means there is no console; a console already on UTF-8 needs no restoring.
    if (page != 0 && page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        CallersOutputPage = page;
        std::atexit(RestoreOutputPage);
    }
}
}  // namespace platform
