/*
 * Follows a growing log file and turns its new complete lines into entries. NewEntries reads from
 * the byte offset in _read up to the last newline and hands each line to DecisionOfLogLine, which
 * yields a record, a text or an empty entry; empty ones are dropped.
 */
#include "tools/simulator/module_log.hpp"

#include <fstream>
#include <string_view>

namespace simulator {
ModuleLog::Entry DecisionOfLogLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    constexpr std::string_view information = "Information: ";
    constexpr std::string_view error = "Error: ";
    if (line.starts_with(error)) return {std::string(line.substr(error.size())), std::nullopt};
    if (!line.starts_with(information)) return {};
    std::string_view message = line.substr(information.size());
    // Tried before the text prefixes, so a line that parses as a record carries no text.
    if (auto decision = ProtectionDecision::FromTraceText(message)) return {{}, decision};
    for (std::string_view decision : {"SfAts: EmergencyBrake: ", "SfAts: ResetRefused: ", "SfAts: UnknownBeacon: "})
        if (message.starts_with(decision)) return {std::string(message), std::nullopt};
    return {};
}

std::vector<ModuleLog::Entry> ModuleLog::NewEntries() {
    std::vector<Entry> decisions;
    std::error_code error;
    // On failure, for example while the file does not exist yet, _read stays as it is and the next
    // call tries again.
    std::uintmax_t size = std::filesystem::file_size(_file, error);
    if (error) return decisions;
    if (size < _read) _read = 0;  // a new Load started the file afresh
    if (size == _read) return decisions;
    // Binary mode keeps offsets in step with file_size, which counts raw bytes.
    std::ifstream in(_file, std::ios::binary);
    if (!in) return decisions;
    in.seekg(static_cast<std::streamoff>(_read));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = text.rfind('\n');
    if (end == std::string::npos) return decisions;
    // With _read at 100 and "ab\ncd" read, end is 2 and _read becomes 103, so "cd" is read again
    // once its line is complete.
    _read += end + 1;
    for (size_t start = 0; start <= end;) {
        size_t lineEnd = text.find('\n', start);
        Entry decision = DecisionOfLogLine(std::string_view(text).substr(start, lineEnd - start));
        if (!decision.Line.empty() || decision.Decision) decisions.push_back(std::move(decision));
        start = lineEnd + 1;
    }
    return decisions;
}
}  // namespace simulator
