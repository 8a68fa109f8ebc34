#pragma once
// What a scenario must say and what it may leave out: the settings it needs,
// the defaults of the others, and what is known only once the file is read.
#include <cstdint>
#include <limits>

#include "tools/simulator/scenario_grammar.hpp"

namespace simulator::scenario_text {

// "brake emergency" of a [driver] item: the emergency position, one past the
// vehicle's brake notches, which are known only at the end of the file.
constexpr int32_t EmergencyPosition = std::numeric_limits<int32_t>::min();

// Checks what the scenario needs, fills in the defaults, places the emergency
// position and sorts the items by their triggers.
void CompleteScenario(ScenarioDraft& draft);

}  // namespace simulator::scenario_text
