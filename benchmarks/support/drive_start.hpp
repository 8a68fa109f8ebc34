// How the frame benchmarks start a loaded module: vehicle data, reverser
// forward and power notch 3, so that every frame runs the behaviours.
#pragma once

#include "host/host_module.hpp"

namespace drive_start {
inline void Start(HostModule& module) {
    module.Load();
    module.SetVehicleSpec(AtsVehicleSpec{8, 5, 2, 7, 6});
    module.Initialize(0);
    module.SetReverser(1);
    module.SetPower(3);
}
}  // namespace drive_start
