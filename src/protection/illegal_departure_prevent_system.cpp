/*
 * Keeps a clock that runs only after Start and compares it with a beacon's limit.
 */
#include "protection/illegal_departure_prevent_system.hpp"

#include "base/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

// A repeated start sets the clock back to zero.
void IllegalDeparturePreventSystem::Start() {
    AtsDebug::LogInfo("IllegalDeparturePreventSystem: Called: Start()");
    _isEnabled = true;
    _currentTime = 0.0;
}

bool IllegalDeparturePreventSystem::Evaluate(const AtsBeaconData& beaconData) const {
    AtsDebug::LogInfo("IllegalDeparturePreventSystem: Evaluate: Timer: ", beaconData.Optional,
                      ", CurrentTime: ", _currentTime);
    // A limit of 5000 is not yet passed at exactly 5000.0 ms.
    return static_cast<double>(beaconData.Optional) < _currentTime;
}

void IllegalDeparturePreventSystem::Update() {
    if (_isEnabled) _currentTime += AtsSimulationEnvironment::Instance()->DeltaTime();
}
