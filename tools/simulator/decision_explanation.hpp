#pragma once
// What the protection decided at a beacon, told in the timeline of a scenario
// run and of a replay alike: from the decision records the module traces in
// its log (ProtectionDecision), so that the timeline says what the module
// compared and decided, never what the tool expects of it.
#include <optional>
#include <string>

#include "protection/protection_decision.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/run_record.hpp"

namespace simulator {
struct DecisionExplanation {
    std::optional<std::string> Line;  // the timeline's line; none where the module's own log line tells
    std::optional<SpeedCheck> Check;  // the speed check the decision made, for the picture and the report
};

// The explanation of one decision. beaconLocation: where the train passed the
// beacon, as the scenario or the recording has it; the stop pattern's curve for
// the picture comes from the configuration's table.
DecisionExplanation ExplainDecision(const ProtectionDecision& decision, double beaconLocation,
                                    const ModuleConfiguration& configuration);
}  // namespace simulator
