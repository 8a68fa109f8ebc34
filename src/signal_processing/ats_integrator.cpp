#include "signal_processing/ats_integrator.hpp"

void AtsIntegrator::Calculate(double deltaTime) {
    double v = _lastY + deltaTime * _lastU;
    if (_isAbsolute && v < 0.0) v = 0.0;  // false for NaN: not clamped
    _lastY = v;
    _lastU = _u;
    _y = v;
}
