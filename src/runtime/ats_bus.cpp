/*
 * Lookups and declarations of the bus, all over one ordered map. Each typed declaration fills a
 * single slot of a fresh record and passes it to the private Add, which alone decides whether the
 * key is new. Both Item overloads search without inserting, so a misspelt key raises an error
 * instead of creating an entry.
 */
#include "runtime/ats_bus.hpp"

#include <utility>

#include "platform/ats_error.hpp"

namespace {
[[noreturn]] void ThrowKeyNotFound(std::string_view key) {
    throw KeyNotFoundError("AtsBus: The key does not exist: " + std::string(key));
}
}  // namespace

ValueSet& AtsBus::Item(std::string_view key) {
    auto found = _valueTable.find(key);
    if (found == _valueTable.end()) ThrowKeyNotFound(key);
    return found->second;
}

const ValueSet& AtsBus::Item(std::string_view key) const {
    auto found = _valueTable.find(key);
    if (found == _valueTable.end()) ThrowKeyNotFound(key);
    return found->second;
}

bool AtsBus::Add(std::string_view key, ValueData defaultValue) {
    // One search settles both whether the key exists and where it belongs: with "a" and "c"
    // stored, "b" lands on "c", differs from it and is inserted just before it.
    auto place = _valueTable.lower_bound(key);
    if (place != _valueTable.end() && place->first == key) return false;
    // Copied before defaultValue is moved from below; otherwise one of the two records would lose
    // its text.
    ValueData value = defaultValue;
    _valueTable.emplace_hint(place, std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::move(value), std::move(defaultValue)));
    return true;
}

bool AtsBus::AddBoolean(std::string_view key, bool defaultValue) {
    ValueData data;
    data.BoolValue = defaultValue;
    return Add(key, std::move(data));
}

bool AtsBus::AddInt32(std::string_view key, int32_t defaultValue) {
    ValueData data;
    data.Int32Value = defaultValue;
    return Add(key, std::move(data));
}

bool AtsBus::AddFp64(std::string_view key, double defaultValue) {
    ValueData data;
    data.Fp64Value = defaultValue;
    return Add(key, std::move(data));
}

bool AtsBus::AddString(std::string_view key, std::optional<std::string> defaultValue) {
    ValueData data;
    data.StringValue = std::move(defaultValue);
    return Add(key, std::move(data));
}

void AtsBus::Reset() {
    for (auto& [key, entry] : _valueTable) entry.ResetToDefaultValue();
}
