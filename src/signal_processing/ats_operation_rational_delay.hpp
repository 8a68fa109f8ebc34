#pragma once
// Rate-limited follower: Y moves toward U by at most DeltaY per Tp and never
// passes it, one step per call.
//
// A step moves Y by DeltaY x (deltaTime / Tp) toward U; a step that would
// reach or cross U lands exactly on U. When Y equals U, or U or Y is not a
// number, the step changes nothing. Nothing is validated and no error is
// raised; Tp is in the unit of deltaTime.
//
// Every number has a single-precision view ending in F: reading it rounds the
// double to float, writing it stores the float widened to double.
class AtsOperationRationalDelay {
public:
    // Tp = 1000.0, DeltaY = 1.0, then Reset(initial): Y starts at initial.
    explicit AtsOperationRationalDelay(double initial) { Reset(initial); }

    // Input, the target; 0.0 after construction.
    double U() const { return _u; }
    void SetU(double value) { _u = value; }
    float UF() const { return static_cast<float>(_u); }
    void SetUF(float value) { _u = static_cast<double>(value); }

    // Output.
    double Y() const { return _y; }
    float YF() const { return static_cast<float>(_y); }

    // Time over which Y may change by DeltaY; 1000.0 after construction.
    double Tp() const { return _tp; }
    void SetTp(double value) { _tp = value; }
    float TpF() const { return static_cast<float>(_tp); }
    void SetTpF(float value) { _tp = static_cast<double>(value); }

    // Largest change of Y per Tp; 1.0 after construction.
    double DeltaY() const { return _deltaY; }
    void SetDeltaY(double value) { _deltaY = value; }
    float DeltaYF() const { return static_cast<float>(_deltaY); }
    void SetDeltaYF(float value) { _deltaY = static_cast<double>(value); }

    // Y becomes initial at once; U, Tp and DeltaY are left unchanged.
    void Reset(double initial) { _y = initial; }

    // One follower step over deltaTime.
    void Calculate(double deltaTime);

private:
    double _u = 0.0;
    double _y = 0.0;
    double _tp = 1000.0;
    double _deltaY = 1.0;
};
