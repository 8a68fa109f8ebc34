#pragma once
#include "parameter_files/ats_constants_table.hpp"
#include "runtime/ats_io_array.hpp"

namespace AtsNamedIoArrayExtensions {
// Names the elements of self after the constants of indexObjectType, at the
// element numbers the plugin parameters give (the built-in values by default).
void SetNameAndIndexFromPluginParameters(AtsNamedIoArray& self, const AtsConstantsTable& indexObjectType);
}  // namespace AtsNamedIoArrayExtensions
