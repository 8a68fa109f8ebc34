#include "protection/io_element.hpp"

#include <optional>
#include <string>

#include "platform/ats_error.hpp"

IoElement IoElement::Find(const AtsNamedIoArray& array, const AtsConstantsTable& table, const AtsConstant& constant) {
    std::optional<int32_t> index = array.IndexOf(constant.Name);
    if (!index) return IoElement();
    if (*index < 0 || *index >= HostArrayLength)
        throw IndexOutOfRangeError("SfAts: The element number of " + std::string(table.Name) + "." +
                                   std::string(constant.Name) + " is out of range (0 to " +
                                   std::to_string(HostArrayLength - 1) + "): " + std::to_string(*index));
    return IoElement(*index);
}
