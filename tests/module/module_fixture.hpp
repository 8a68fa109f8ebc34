#pragma once
// Export-level tests: the built modules loaded by path, as a host loads them.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "support/test_support.hpp"
#include "host/host_module.hpp"

namespace module_test {
// Both built modules: the shipped one and the one without behaviours.
inline const char* const ModuleVariables[] = {"SFATS_MODULE", "SFATS_PASS_THROUGH_MODULE"};

inline std::string ModulePath(const char* variable) {
    std::string path = test_support::EnvironmentValue(variable);
    EXPECT_FALSE(path.empty()) << variable << " is not set";
    return path;
}

inline std::string Describe(const AtsHandles& h) {
    return "B" + std::to_string(h.Brake) + " P" + std::to_string(h.Power) + " R" + std::to_string(h.Reverser) + " C" +
           std::to_string(h.ConstantSpeed);
}

// The host's side of a run: the module, the two arrays and the clock.
struct Host {
    explicit Host(const std::string& path) : Module(path) {
        Panel.fill(0);
        Sound.fill(0);
    }
    AtsHandles Frame(double location = 0.0) {
        AtsVehicleState state{};
        state.Time = Time;
        state.Location = location;
        Time += 20;
        return Module.Elapse(state, Panel.data(), Sound.data());
    }
    HostModule Module;
    std::array<int32_t, 256> Panel{};
    std::array<int32_t, 256> Sound{};
    int32_t Time = 0;
};
}  // namespace module_test
