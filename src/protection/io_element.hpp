#pragma once
// One element of a host array, looked up once by the name registered for it.
// An element without an index (its name could not be registered because
// another name holds its number) reads 0 and drops writes, as a name lookup does.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "runtime/ats_constants_table.hpp"
#include "runtime/ats_io_array.hpp"
#include "runtime/ats_records.hpp"

class IoElement {
public:
    constexpr IoElement() = default;
    constexpr explicit IoElement(int32_t index) : _index(index) {}

    // The element registered for constant's name in array. A registered number
    // outside the host array raises IndexOutOfRangeError naming table and constant.
    static IoElement Find(const AtsNamedIoArray& array, const AtsConstantsTable& table, const AtsConstant& constant);

    // The element's number in the host array, -1 when none.
    int32_t Index() const { return _index; }

    int32_t Read(const AtsIoArray& array) const { return _index < 0 ? 0 : array.Get(_index); }
    void Write(AtsIoArray& array, int32_t value) const {
        if (_index >= 0) array.Set(_index, value);
    }
    // Without any check: for elements of LastIndex's set on an array that Holds it.
    int32_t Read(const UncheckedIoArray& array) const { return array.Get(_index); }
    void Write(UncheckedIoArray& array, int32_t value) const { array.Set(_index, value); }

    // The highest number of elements, or -1 when one of them has none: an
    // array that Holds it holds every element of the set.
    static int32_t LastIndex(std::initializer_list<IoElement> elements);

private:
    int32_t _index = -1;
};
