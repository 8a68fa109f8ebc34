#include "signal_processing/ats_operation_rational_delay.hpp"

void AtsOperationRationalDelay::Calculate(double deltaTime) {
    double step = _deltaY * (deltaTime / _tp);
    double d = _u - _y;
    if (d > 0.0) {
        _y += step;
        if (_y >= _u) _y = _u;
    } else if (d < 0.0) {
        _y -= step;
        if (_y <= _u) _y = _u;
    }
    // d == 0 or not a number: Y keeps its value.
}
