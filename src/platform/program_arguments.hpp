#pragma once
// A tool's command-line arguments as UTF-8, the one text type inside. On
// Windows main's argv is in the ANSI code page, which cannot hold every name
// (定義.txt became ??.txt): the arguments are read from the wide command line
// instead, converted once, and the console shows UTF-8 output while the
// program runs. Elsewhere argv is used as it stands.
#include <string>
#include <vector>

namespace platform {
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    int Argc() const { return static_cast<int>(_texts.size()); }
    // argv-shaped, for the code that parses it; alive as long as this object.
    char** Argv() { return _pointers.data(); }

private:
    std::vector<std::string> _texts;
    std::vector<char*> _pointers;
};
}  // namespace platform
