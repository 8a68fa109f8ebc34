#pragma once
// First-order lag: Y follows U with time constant Tp, one step per call
// (Calculate with the frame's DeltaTime, Tp in the same unit).
//
// After Reset(a), with Tp constant, the k-th step gives
//
//     Y(1) = a exactly, whatever U is
//     Y(k) = Y(k-1) + deltaTime(k) x (U(k-1) - Y(k-2)) / Tp    for k >= 2,
//
// with Y(0) = a: the rate of change is integrated one step late by an inner
// AtsIntegrator (tests/signal_processing has worked sequences).
//
// U minus the previous output is multiplied by 1.0 / Tp (not divided by Tp).
// Nothing is validated: a Tp of zero or a step that is not a number makes the
// output infinite or not a number, without an error.
//
// Every number has a single-precision view ending in F: reading it rounds the
// double to float, writing it stores the float widened to double.
#include "signal_processing/ats_integrator.hpp"

class AtsOperationDelay {
public:
    // Tp = 1000.0, then Reset(initial). Y reads 0.0 until the first step,
    // which yields initial.
    explicit AtsOperationDelay(double initial) { Reset(initial); }

    // Input; 0.0 after construction.
    double U() const { return _u; }
    void SetU(double value) { _u = value; }
    float UF() const { return static_cast<float>(_u); }
    void SetUF(float value) { _u = static_cast<double>(value); }

    // Output of the last step.
    double Y() const { return _y; }
    float YF() const { return static_cast<float>(_y); }

    // Time constant, in the unit of deltaTime; 1000.0 after construction (one
    // second with the environment's DeltaTime in milliseconds).
    double Tp() const { return _tp; }
    void SetTp(double value) { _tp = value; }
    float TpF() const { return static_cast<float>(_tp); }
    void SetTpF(float value) { _tp = static_cast<double>(value); }

    // When true, the output never goes below zero, even for a negative input.
    bool IsAbsolute() const { return _integrator.IsAbsolute(); }
    void SetIsAbsolute(bool value) { _integrator.SetIsAbsolute(value); }

    // The next step yields initial and the lag continues from there. U, Y, Tp
    // and IsAbsolute are left unchanged, so Y shows its old value until then.
    void Reset(double initial) {
        _integrator.Reset(initial, 0.0);
        _lastU = initial;
    }

    // One lag step over deltaTime.
    void Calculate(double deltaTime);

private:
    double _u = 0.0;
    double _y = 0.0;
    double _tp = 1000.0;
    AtsIntegrator _integrator{0.0, 0.0};
    double _lastU = 0.0;  // the previous output, fed back
};
