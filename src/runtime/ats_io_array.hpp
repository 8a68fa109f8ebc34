#pragma once
// Bounds-checked views on the host's panel and sound arrays. They own no memory.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class AtsIoArray {
public:
    AtsIoArray() = default;
    AtsIoArray(int32_t* source, int32_t length) { SetSource(source, length); }

    void SetSource(int32_t* source, int32_t length) {
        Address = source;
        _length = length;
    }
    int32_t Length() const { return _length; }
    // True when the array is bound and 0 <= index < Length.
    bool Holds(int32_t index) const { return index >= 0 && index < _length && Address != nullptr; }

    // Both raise IndexOutOfRangeError outside 0 <= index < Length. Inline: the
    // frame path reads and writes elements this way several times a frame.
    int32_t Get(int32_t index) const {
        if (!Holds(index)) ThrowIndexOutOfRange();
        return Address[index];
    }
    void Set(int32_t index, int32_t value) {
        if (!Holds(index)) ThrowIndexOutOfRange();
        Address[index] = value;
    }

protected:
    int32_t* Address = nullptr;

private:
    friend class UncheckedIoArray;
    [[noreturn]] static void ThrowIndexOutOfRange();

    int32_t _length = -1;
};

// Direct access to a bound array, for a frame that has made sure once, with
// Holds, that every index it will use is inside the array.
class UncheckedIoArray {
public:
    explicit UncheckedIoArray(const AtsIoArray& array) : _address(array.Address) {}

    int32_t Get(int32_t index) const { return _address[index]; }
    void Set(int32_t index, int32_t value) { _address[index] = value; }

private:
    int32_t* _address;
};

class AtsNamedIoArray : public AtsIoArray {
public:
    using AtsIoArray::AtsIoArray;
    using AtsIoArray::Get;
    using AtsIoArray::Set;

    // A name that is not registered reads 0 and drops writes.
    int32_t Get(std::string_view key) const;
    void Set(std::string_view key, int32_t value);

    // Maps key to the lowest index no name holds; nothing when none is free
    // (also while unbound) or when the key is already registered.
    void Add(std::string_view key);
    // Maps key to desireIndex unless some name holds that index already or the
    // key is already registered. desireIndex is not checked against Length.
    void Add(std::string_view key, int32_t desireIndex);

    std::optional<int32_t> IndexOf(std::string_view key) const;
    const std::map<std::string, int32_t, std::less<>>& ArrayTable() const { return _arrayTable; }

private:
    bool IsIndexTaken(int32_t index) const;
    std::map<std::string, int32_t, std::less<>> _arrayTable;
};
