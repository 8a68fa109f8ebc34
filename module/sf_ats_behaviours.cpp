// The behaviour registry of the shipped module: the one place where the runtime meets the protection.
#include "module/module_behaviours.hpp"
#include "protection/sf_ats.hpp"

namespace {
constexpr AtsBehaviourClass Behaviours[] = {AtsBehaviourClass::Of<SfAts>("SfAts")};
}  // namespace

AtsBehaviourRegistry ModuleBehaviours() { return Behaviours; }
