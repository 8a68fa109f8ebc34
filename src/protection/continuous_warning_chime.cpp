/*
 * Writes the three chime sounds anew each frame, from the Enabled flag and the gathered frame
 * time.
 */
#include "protection/continuous_warning_chime.hpp"

#include "runtime/ats_simulation_environment.hpp"

void ContinuousWarningChime::Update() {
    AtsSimulationEnvironment& environment = *AtsSimulationEnvironment::Instance();
    Update<AtsIoArray>(environment.SoundOperations, environment);
}

template <class SoundArray>
void ContinuousWarningChime::Update(SoundArray& sound, const AtsSimulationEnvironment& environment) {
    // Written first, so that a stroke's Play further down replaces it in the same frame and gives
    // way to Continue in the next.
    ChimeLeftElement.Write(sound, AtsSoundControlInstruction::Continue);
    ChimeRightElement.Write(sound, AtsSoundControlInstruction::Continue);
    if (Enabled) {
        _chimeTime += environment.DeltaTime();
        ChimeElement.Write(sound, AtsSoundControlInstruction::PlayLooping);
    } else {
        ChimeElement.Write(sound, AtsSoundControlInstruction::Stop);
    }
    // With frames of 100 ms the stroke falls on the third, at 300. Time stands still while
    // disabled, so a partial interval carries over to the next enabling.
    if (_chimeTime > ChimeInterval) {
        if (_chimeIndex == 0) {
            _chimeIndex = 1;
            ChimeLeftElement.Write(sound, AtsSoundControlInstruction::Play);
        } else {
            _chimeIndex = 0;
            ChimeRightElement.Write(sound, AtsSoundControlInstruction::Play);
        }
        // The time beyond the interval is dropped.
        _chimeTime = 0.0;
    }
}

// The template's body is in this file, so another array type needs its own line here.
template void ContinuousWarningChime::Update(AtsIoArray&, const AtsSimulationEnvironment&);
template void ContinuousWarningChime::Update(UncheckedIoArray&, const AtsSimulationEnvironment&);
