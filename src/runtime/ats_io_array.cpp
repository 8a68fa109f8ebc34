/*
 * Gives elements of an integer array names, through a table from name to index. Reading an unknown
 * name yields 0 and writing one does nothing, so callers need not check first. Both Add overloads
 * keep names and indices one to one.
 */
#include "runtime/ats_io_array.hpp"

#include "platform/ats_error.hpp"
#include "base/ats_module.hpp"

void AtsIoArray::ThrowIndexOutOfRange() {
    throw IndexOutOfRangeError("Unmanaged array index is out of range: " + AtsModule::HostBaseDirectory());
}

int32_t AtsNamedIoArray::Get(std::string_view key) const {
    auto found = _arrayTable.find(key);
    return found == _arrayTable.end() ? 0 : Get(found->second);
}

void AtsNamedIoArray::Set(std::string_view key, int32_t value) {
    auto found = _arrayTable.find(key);
    if (found != _arrayTable.end()) Set(found->second, value);
}

bool AtsNamedIoArray::IsIndexTaken(int32_t index) const {
    for (const auto& [name, taken] : _arrayTable)
        if (taken == index) return true;
    return false;
}

// Takes the lowest free index: with 0 and 2 taken, the new name gets 1. When none is free the name
// stays unknown, which IndexOf shows as std::nullopt.
void AtsNamedIoArray::Add(std::string_view key) {
    if (_arrayTable.find(key) != _arrayTable.end()) return;
    for (int32_t candidate = 0; candidate < Length(); ++candidate) {
        if (!IsIndexTaken(candidate)) {
            _arrayTable.emplace(std::string(key), candidate);
            return;
        }
    }
}

void AtsNamedIoArray::Add(std::string_view key, int32_t desireIndex) {
    if (_arrayTable.find(key) != _arrayTable.end() || IsIndexTaken(desireIndex)) return;
    _arrayTable.emplace(std::string(key), desireIndex);
}

std::optional<int32_t> AtsNamedIoArray::IndexOf(std::string_view key) const {
    auto found = _arrayTable.find(key);
    if (found == _arrayTable.end()) return std::nullopt;
    return found->second;
}
