// The behaviour registry of the example module SfAtsExample: the protection,
// with the cab's feed of lines A4 and E4 and the speed smoother beside it.
// Declaration order decides among equal priorities; the priorities here put
// CabLines (10) first, SpeedSmoother (100) next and SfAts (none) last.
#include "examples/behaviours/cab_lines_behaviour.hpp"
#include "examples/behaviours/speed_smoother_behaviour.hpp"
#include "module/module_behaviours.hpp"
#include "protection/sf_ats.hpp"

namespace {
constexpr AtsBehaviourClass Behaviours[] = {
    AtsBehaviourClass::Of<SfAts>("SfAts"),
    AtsBehaviourClass::Of<CabLinesBehaviour>("CabLines"),
    AtsBehaviourClass::Of<SpeedSmootherBehaviour>("SpeedSmoother"),
};
}  // namespace

AtsBehaviourRegistry ModuleBehaviours() { return Behaviours; }
