// The 16 entry points the host calls, by name and by ordinals 1 to 16 in the
// order of ATS_HOST_INTERFACE. Each forwards to AtsCore, which lets no error out.
#include "module/module_behaviours.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_host_interface.h"

namespace {
// AtsCore as the exports call it: Load with this module's behaviours.
struct ModuleCore : AtsCore {
    static void Load() { AtsCore::Load(ModuleBehaviours()); }
};
}  // namespace

#define ATS_DEFINE_EXPORT(ordinal, Name, Result, Parameters, Arguments) \
    ATS_EXPORT Result ATS_CALL Name Parameters { return ModuleCore::Name Arguments; }
extern "C" {
ATS_HOST_INTERFACE(ATS_DEFINE_EXPORT)
}
