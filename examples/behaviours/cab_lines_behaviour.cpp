/*
 * Finds the two panel elements once on activation, then writes one shared value to both in every
 * update.
 */
#include "examples/behaviours/cab_lines_behaviour.hpp"

#include "protection/element_types.hpp"
#include "runtime/ats_simulation_environment.hpp"

void CabLinesBehaviour::OnActivate() {
    const AtsNamedIoArray& panel = AtsSimulationEnvironment::Instance()->PanelOperations;
    // Find takes the table's own entry, so the loop picks the two entries out by value.
    for (const AtsConstant& constant : PanelTypes::Constants) {
        if (constant.Value == PanelTypes::LineA4) _lineA4 = IoElement::Find(panel, PanelTypes::Table, constant);
        if (constant.Value == PanelTypes::LineE4) _lineE4 = IoElement::Find(panel, PanelTypes::Table, constant);
    }
}

void CabLinesBehaviour::Update() {
    AtsSimulationEnvironment& environment = *AtsSimulationEnvironment::Instance();
    // Reverser 1 and -1 both give 1.
    int32_t live = environment.ControlHandle()->IsPlacedOnReverserNeutral() ? 0 : 1;
    _lineA4.Write(environment.PanelOperations, live);
    _lineE4.Write(environment.PanelOperations, live);
}
