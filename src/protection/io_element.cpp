/*
 * Resolves registered names to checked element numbers and finds the highest number of a set.
 */
#include "protection/io_element.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/ats_error.hpp"

IoElement IoElement::Find(const AtsNamedIoArray& array, const AtsConstantsTable& table, const AtsConstant& constant) {
    std::optional<int32_t> index = array.IndexOf(constant.Name);
    // An unregistered name is no error: the default element has index -1. A registered number is
    // checked here, once.
    if (!index) return IoElement();
    if (*index < 0 || *index >= AtsArrayLength)
        throw IndexOutOfRangeError("SfAts: The element number of " + std::string(table.Name) + "." +
                                   std::string(constant.Name) + " is out of range (0 to " +
                                   std::to_string(AtsArrayLength - 1) + "): " + std::to_string(*index));
    return IoElement(*index);
}

int32_t IoElement::LastIndex(std::initializer_list<IoElement> elements) {
    int32_t last = -1;
    for (const IoElement& element : elements) {
        // One missing element spoils the set, since the unchecked access would use -1 as an index.
        if (element._index < 0) return -1;
        last = std::max(last, element._index);
    }
    return last;
}
