/*
 * Integrates the scaled gap between the input and the previous output.
 */
#include "signal_processing/ats_operation_delay.hpp"

void AtsOperationDelay::Calculate(double deltaTime) {
    _integrator.SetU((_u - _lastU) * (1.0 / _tp));
    _integrator.Calculate(deltaTime);
    _lastU = _integrator.Y();
    _y = _integrator.Y();
}
