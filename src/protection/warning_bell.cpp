/*
 * Turns the Enabled flag into a sound instruction at each update.
 */
#include "protection/warning_bell.hpp"

#include "runtime/ats_simulation_environment.hpp"

void WarningBell::Update() { Update<AtsIoArray>(AtsSimulationEnvironment::Instance()->SoundOperations); }

template <class SoundArray>
void WarningBell::Update(SoundArray& sound) {
    BellElement.Write(sound, Enabled ? AtsSoundControlInstruction::PlayLooping : AtsSoundControlInstruction::Stop);
}

// The template's body is visible only here, so each array type used elsewhere needs its
// instantiation in this place.
template void WarningBell::Update(AtsIoArray&);
template void WarningBell::Update(UncheckedIoArray&);
