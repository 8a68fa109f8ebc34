#pragma once
#include <cstdint>
#include <vector>

#include "runtime/ats_constants_table.hpp"
#include "runtime/ats_io_array.hpp"

namespace AtsNamedIoArrayExtensions {
// Names the elements of self after the constants of indexObjectType, at the
// element numbers the plugin parameters give (the built-in values by default).
// Returns the number each constant asked for, in declaration order, so that a
// caller can tell why a name stayed unregistered.
std::vector<int32_t> SetNameAndIndexFromPluginParameters(AtsNamedIoArray& self,
                                                         const AtsConstantsTable& indexObjectType);
}  // namespace AtsNamedIoArrayExtensions
