// The rules of the files the modules write that are the same on every system.
#include "platform/log_file.hpp"

#include "platform/log_file_rules.hpp"

namespace platform {
bool IsDeviceName(std::string_view path) {
    std::string name(LastPathComponent(path));
    // Windows reads "nul.txt" and "nul " as the device too.
    name = name.substr(0, name.find('.'));
    name.erase(name.find_last_not_of(' ') + 1);
    name = FoldCase(name);
    for (std::string_view device : {"NUL", "CON", "PRN", "AUX"})
        if (name == FoldCase(device)) return true;
    bool numbered = name.size() == 4 && name[3] >= '1' && name[3] <= '9';
    return numbered && (name.substr(0, 3) == FoldCase("COM") || name.substr(0, 3) == FoldCase("LPT"));
}

void CheckOwnership(const FileIdentity& identity, std::string_view head, uint64_t size,
                    const OutputOwnership& ownership) {
    for (const FileRead& input : ownership.Inputs)
        if (input.Identity == identity)
            throw OutputRefusedError("it is a file that is read at Load (" + input.Path + ")");
    if (size == 0) return;
    if (size < ownership.Marker.size() || head.substr(0, ownership.Marker.size()) != ownership.Marker)
        throw OutputRefusedError("it holds other data: it is not empty and not " + std::string(ownership.Kind) +
                                 " (it does not begin as one does)");
}

std::optional<std::string> OutputRefusal(const std::string& path, const OutputOwnership& ownership) {
    try {
        InspectOwnFile(path, ownership);
    } catch (const OutputRefusedError& error) {
        return std::string(error.what());
    } catch (const FileSystemError&) {
        // Not refused for what it is: opening it gives the system's own reason.
    }
    return std::nullopt;
}

std::optional<std::string> KeepPreviousFile(const std::string& path, const OutputOwnership& ownership) {
    std::optional<uint64_t> size;
    try {
        size = InspectOwnFile(path, ownership);
    } catch (const FileSystemError&) {
        return std::nullopt;  // not one of the kind: opening it refuses it, with the reason
    }
    if (!size || *size <= ownership.Marker.size()) return std::nullopt;
    const std::string previous = path + ".1";
    try {
        InspectOwnFile(previous, ownership);
    } catch (const FileSystemError& error) {
        return "the previous file is not kept, since " + previous + " is left as it is: " + error.what();
    }
    if (std::optional<std::string> refused = RenameFile(path, previous))
        return "the previous file cannot be kept as " + previous + ": " + *refused;
    return std::nullopt;
}
}  // namespace platform
