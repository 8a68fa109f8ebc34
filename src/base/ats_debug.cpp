/*
 * Sends a message to at most two outputs: the receiver in its level's slot and the one file
 * function. Passes is the gate in front of both, so a level that nobody takes costs no formatting.
 * Receivers and file settings are static and shared by the whole module.
 */
#include "base/ats_debug.hpp"

namespace {
// An unknown level falls back to slot 0, which keeps the index inside the array; callers therefore
// ask IsLevel first.
size_t Slot(LogLevelType level) {
    auto value = static_cast<int32_t>(level);
    return value >= 0 && value < 4 ? static_cast<size_t>(value) : 0;
}
bool IsLevel(LogLevelType level) {
    auto value = static_cast<int32_t>(level);
    return value >= 0 && value < 4;
}
}  // namespace

void AtsDebug::SetReceiver(LogLevelType level, Receiver receiver) {
    if (IsLevel(level)) Receivers[Slot(level)] = std::move(receiver);
}

void AtsDebug::SetReceiver(Receiver receiver) {
    for (auto& slot : Receivers) slot = receiver;
}

void AtsDebug::SetFileOutput(FileOutput output, LogLevelType minimumLevel) {
    File = output;
    FileLevel = minimumLevel;
}

namespace {
bool AtLeast(LogLevelType level, LogLevelType minimum) {
    return static_cast<int32_t>(minimum) <= static_cast<int32_t>(level);
}
}  // namespace

bool AtsDebug::Passes(LogLevelType level) {
    // With OutputLogLevel at Error (2), Verbose (3) passes and Warning (1) does not.
    return IsLevel(level) && AtLeast(level, OutputLogLevel) &&
           (static_cast<bool>(Receivers[Slot(level)]) || (File != nullptr && AtLeast(level, FileLevel)));
}

void AtsDebug::Log(std::string_view message, LogLevelType level) {
    if (!Passes(level)) return;
    if (const Receiver& receiver = Receivers[Slot(level)]) receiver(level, message);
    if (File != nullptr && AtLeast(level, FileLevel)) File(level, message);
}
