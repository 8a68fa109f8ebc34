#pragma once
// Example behaviour: the cab's feed of the protection's panel lines A4 and E4.
// The protection only reads the two lines; without something that makes them
// live, no warning can be acknowledged and no stop reset. This behaviour keeps
// both live while the reverser is out of neutral (the cab is "keyed in"), and
// dead otherwise.
//
// What it shows:
//   - A priority below the protection's (which declares none) runs it first in
//     every frame, so the protection reads the lines this frame wrote.
//   - OnActivate, after every behaviour's Awake, finds the elements the
//     protection registered (the parameter file may move them: LineA4, LineE4).
//   - Update writes through the found elements; nothing on the frame path
//     looks a name up or allocates.
//
// Registered in the example module (example_module_behaviours.cpp).
#include "protection/io_element.hpp"
#include "runtime/ats_behaviour.hpp"

class CabLinesBehaviour : public AtsBehaviourBase {
public:
    static constexpr int32_t Priority = 10;

    void OnActivate() override;
    void Update() override;

private:
    IoElement _lineA4;
    IoElement _lineE4;
};
