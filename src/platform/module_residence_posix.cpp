/*
 * The empty body lets callers make the same call everywhere.
 */
#include "platform/module_residence.hpp"

namespace platform {
void KeepThisModuleLoaded() {}
}  // namespace platform
