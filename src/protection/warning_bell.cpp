#include "protection/warning_bell.hpp"

#include "runtime/ats_simulation_environment.hpp"

void WarningBell::Update() {
    BellElement.Write(AtsSimulationEnvironment::Instance()->SoundOperations,
                      Enabled ? AtsSoundControlInstruction::PlayLooping : AtsSoundControlInstruction::Stop);
}
