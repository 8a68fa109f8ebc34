// The behaviour registry of the shipped module: the one place where the runtime meets the protection.
#include "module/module_behaviours.hpp"

AtsBehaviourRegistry ModuleBehaviours() { return {}; }
