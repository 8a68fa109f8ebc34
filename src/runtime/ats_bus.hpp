#pragma once
// The value bus: a keyed store of typed values through which behaviours share
// named quantities. The environment owns one bus, `AtsSimulationEnvironment::
// Bus`, created before any behaviour and discarded with the environment at
// Dispose. The runtime itself never adds, reads or resets an entry.
// Behaviours declare their entries in Awake (behaviours that declare one key
// share its entry) and keep the entry a lookup returns for their frames
// (examples/behaviours/speed_smoother_behaviour.cpp).
//
// Keys are compared exactly: case-sensitive, no trimming; the empty key is a
// valid key. Entries are never removed, and a lookup returns the stored entry
// itself, so a reference or pointer to it stays valid for the bus's whole life
// and every write through it is seen by every later lookup. Lookups take a
// std::string_view and allocate nothing; keeping the entry avoids even the
// search. Used on the host's thread only; no locks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// One value with a slot per supported type. Every record carries all four
// slots; nothing records which type an entry was declared with. A plain value:
// copying it copies all four slots.
struct ValueData {
    bool BoolValue = false;
    int32_t Int32Value = 0;
    double Fp64Value = 0.0;
    // std::nullopt is "no text at all", distinct from the empty text "".
    std::optional<std::string> StringValue;

    bool operator==(const ValueData&) const = default;
};

// One bus entry: the current value and the default that a reset restores.
//
// The typed accessors read or write one slot of the current value and leave
// the other three slots and the default untouched:
//
//     accessor             slot
//     AsBoolean            BoolValue
//     AsInt32              Int32Value
//     AsFp64               Fp64Value
//     AsFp32               Fp64Value, seen in single precision
//     AsString             StringValue
//
// There is no single-precision slot: AsFp32 and AsFp64 are two views of the
// same Fp64Value. AsFp32() rounds it to float; SetAsFp32(v) stores v widened
// to double.
class ValueSet {
public:
    ValueSet(ValueData value, ValueData defaultValue)
        : _value(std::move(value)), _defaultValue(std::move(defaultValue)) {}

    // The current value as a whole record. Copy it for a snapshot; the
    // reference shows later writes. SetValue replaces all four slots.
    const ValueData& Value() const { return _value; }
    void SetValue(ValueData value) { _value = std::move(value); }

    // The record that ResetToDefaultValue restores. Replacing it changes what
    // the next reset restores, not the current value.
    const ValueData& DefaultValue() const { return _defaultValue; }
    void SetDefaultValue(ValueData defaultValue) { _defaultValue = std::move(defaultValue); }

    bool AsBoolean() const { return _value.BoolValue; }
    void SetAsBoolean(bool value) { _value.BoolValue = value; }

    int32_t AsInt32() const { return _value.Int32Value; }
    void SetAsInt32(int32_t value) { _value.Int32Value = value; }

    double AsFp64() const { return _value.Fp64Value; }
    void SetAsFp64(double value) { _value.Fp64Value = value; }

    float AsFp32() const { return static_cast<float>(_value.Fp64Value); }
    void SetAsFp32(float value) { _value.Fp64Value = static_cast<double>(value); }

    // std::nullopt when the entry holds no text.
    const std::optional<std::string>& AsString() const { return _value.StringValue; }
    void SetAsString(std::optional<std::string> value) { _value.StringValue = std::move(value); }

    // The current value becomes a copy of the default, all four slots.
    void ResetToDefaultValue() { _value = _defaultValue; }

private:
    ValueData _value;
    ValueData _defaultValue;
};

class AtsBus {
public:
    // Starts empty.
    AtsBus() = default;
    // Entries are referred to by address; a bus is never copied or moved.
    AtsBus(const AtsBus&) = delete;
    AtsBus& operator=(const AtsBus&) = delete;

    // The entry stored under key. Raises KeyNotFoundError
    // ("AtsBus: The key does not exist: " + key) when there is none; the bus
    // is then unchanged.
    ValueSet& Item(std::string_view key);
    const ValueSet& Item(std::string_view key) const;
    ValueSet& operator[](std::string_view key) { return Item(key); }
    const ValueSet& operator[](std::string_view key) const { return Item(key); }

    // Declare an entry whose current value and default are a fresh ValueData
    // with defaultValue in the operation's slot (the others false, 0, 0.0 and
    // no text). True when the entry was added; false when the key exists
    // already, whatever type it was declared with; that entry's value and
    // default are then left as they are.
    bool AddBoolean(std::string_view key, bool defaultValue);
    bool AddInt32(std::string_view key, int32_t defaultValue);
    bool AddFp64(std::string_view key, double defaultValue);
    // std::nullopt declares an entry whose default is no text.
    bool AddString(std::string_view key, std::optional<std::string> defaultValue);

    // Every entry's current value becomes a copy of its default; every entry
    // stays. The runtime never calls this: a behaviour that wants the defaults
    // back, e.g. when a run starts, calls it itself.
    void Reset();

private:
    bool Add(std::string_view key, ValueData defaultValue);

    std::map<std::string, ValueSet, std::less<>> _valueTable;
};
