#pragma once
// Discrete integrator: Y accumulates deltaTime x input, one step per call.
//
// Each step integrates the input that was current at the previous step
// (explicit Euler with the input one step late):
//
//     Y(k) = Y(k-1) + deltaTime(k) x U(k-1)
//
// so the first step after construction or Reset(initialY, initialLastU)
// yields initialY + deltaTime x initialLastU, whatever U is. With IsAbsolute
// set, a step that would go below zero yields 0.0 instead (a result that is
// not a number is kept as it is). The time unit is whatever the caller passes;
// nothing is validated and no error is raised.
//
// Every number has a single-precision view ending in F: reading it rounds the
// double to float, writing it stores the float widened to double.
class AtsIntegrator {
public:
    // Constructs the block, then Reset(initialY, initialLastU). Y reads 0.0
    // until the first step.
    AtsIntegrator(double initialY, double initialLastU) { Reset(initialY, initialLastU); }

    // Input; 0.0 after construction.
    double U() const { return _u; }
    void SetU(double value) { _u = value; }
    float UF() const { return static_cast<float>(_u); }
    void SetUF(float value) { _u = static_cast<double>(value); }

    // Output of the last step.
    double Y() const { return _y; }
    float YF() const { return static_cast<float>(_y); }

    // When true, no step yields an output below zero. False after construction.
    bool IsAbsolute() const { return _isAbsolute; }
    void SetIsAbsolute(bool value) { _isAbsolute = value; }

    // The next step starts from initialY and integrates initialLastU. U, Y and
    // IsAbsolute are left unchanged, so Y shows its old value until then.
    void Reset(double initialY, double initialLastU) {
        _lastY = initialY;
        _lastU = initialLastU;
    }

    // One integration step over deltaTime.
    void Calculate(double deltaTime);

private:
    double _u = 0.0;
    double _y = 0.0;
    bool _isAbsolute = false;
    double _lastY = 0.0;
    double _lastU = 0.0;
};
