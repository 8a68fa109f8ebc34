#pragma once
#include "runtime/ats_behaviour.hpp"

// The behaviour classes of the module being built; each module target links one definition.
AtsBehaviourRegistry ModuleBehaviours();
