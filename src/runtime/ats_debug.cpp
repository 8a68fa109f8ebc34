/*
 * Routes each log message to the receiver of its level, dropping it when the level is unknown,
 * lies below OutputLogLevel or has no receiver.
 */
#include "runtime/ats_debug.hpp"

namespace {
// Keeps the index within 0 to 3. Callers test IsLevel first, so an unknown level such as 7 never
// reaches slot 0's receiver.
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

bool AtsDebug::Passes(LogLevelType level) {
    return IsLevel(level) && static_cast<int32_t>(OutputLogLevel) <= static_cast<int32_t>(level) &&
           static_cast<bool>(Receivers[Slot(level)]);
}

void AtsDebug::Log(std::string_view message, LogLevelType level) {
    if (Passes(level)) Receivers[Slot(level)](level, message);
}
