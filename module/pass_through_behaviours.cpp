// A module without behaviours: every frame returns the driver's handles. Used
// to measure the runtime's own cost.
#include "module/module_behaviours.hpp"

AtsBehaviourRegistry ModuleBehaviours() { return {}; }
