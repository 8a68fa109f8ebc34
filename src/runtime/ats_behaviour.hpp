#pragma once
// The behaviour interface, and how behaviour classes are registered with the
// runtime. A class declares its priority as `static constexpr int32_t
// Priority = n;`; a derived class inherits its base's unless it declares its own.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/ats_control_handle.hpp"
#include "runtime/ats_records.hpp"
#include "runtime/ats_simulation_states.hpp"

class AtsSimulationEnvironment;

class IAtsBehaviour {
public:
    virtual ~IAtsBehaviour() = default;
    virtual void Awake(AtsSimulationEnvironment& environment) = 0;
    virtual void OnDestroy() = 0;
    virtual void OnActivate() = 0;
    virtual void OnStart(AtsInitialHandlePosition initialHandlePosition) = 0;
    virtual void OnDoorStateChanged(DoorStateType doorState) = 0;
    virtual void OnHornBlew(AtsHornType hornType) = 0;
    virtual void OnControlHandleMoved(int32_t position, ControlHandleType controlHandleType) = 0;
    virtual void OnSignalChanged(int32_t signalIndex) = 0;
    virtual void OnBeaconDataReceived(AtsBeaconData beaconData) = 0;
    virtual void Update() = 0;
};

// Does-nothing defaults, for behaviours that need only a few of the operations.
class AtsBehaviourBase : public IAtsBehaviour {
public:
    void Awake(AtsSimulationEnvironment&) override {}
    void OnDestroy() override {}
    void OnActivate() override {}
    void OnStart(AtsInitialHandlePosition) override {}
    void OnDoorStateChanged(DoorStateType) override {}
    void OnHornBlew(AtsHornType) override {}
    void OnControlHandleMoved(int32_t, ControlHandleType) override {}
    void OnSignalChanged(int32_t) override {}
    void OnBeaconDataReceived(AtsBeaconData) override {}
    void Update() override {}
};

// One registered behaviour class: how to create it and its declared priority.
struct AtsBehaviourClass {
    std::string_view Name;
    std::optional<int32_t> Priority;
    std::unique_ptr<IAtsBehaviour> (*Create)();

    template <class T>
    requires std::derived_from<T, IAtsBehaviour> && std::default_initializable<T>
    static constexpr AtsBehaviourClass Of(std::string_view name) {
        std::optional<int32_t> priority;
        if constexpr (requires { T::Priority; }) priority = static_cast<int32_t>(T::Priority);
        return AtsBehaviourClass{name, priority,
                                 []() -> std::unique_ptr<IAtsBehaviour> { return std::make_unique<T>(); }};
    }
};

// The behaviour classes of a module, in declaration order.
using AtsBehaviourRegistry = std::span<const AtsBehaviourClass>;
