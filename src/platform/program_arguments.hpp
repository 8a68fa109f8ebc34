#pragma once
// A tool's command-line arguments as UTF-8, the one text type inside. On
// Windows main's argv is in the ANSI code page, which cannot hold every name
// (定義.txt became ??.txt): the arguments are read from the wide command line
// instead, converted once, and the console shows UTF-8 output while the
// program runs. Elsewhere argv is used as it stands.
#include <filesystem>
#include <string>
#include <string_view>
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
// A path from UTF-8 text. std::filesystem::path reads a narrow string in the
// ANSI code page on Windows, which would garble every name outside ASCII.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text, the other way round.
inline std::string Utf8OfPath(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
}  // namespace platform
