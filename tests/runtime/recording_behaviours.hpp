#pragma once
// Behaviours for runtime tests: each writes "Name.Event" into one journal and
// then runs the test's hook, which may look at the environment or throw.
#include <functional>
#include <string>
#include <vector>

#include "runtime/ats_behaviour.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_simulation_environment.hpp"

namespace recording {
struct Journal {
    std::vector<std::string> Entries;
    // Called after every entry with the behaviour's name and the event.
    std::function<void(const std::string& name, const std::string& event)> Hook;

    static Journal& Current() {
        static Journal journal;
        return journal;
    }
    static void Reset() { Current() = Journal{}; }
    // The entries of one event, in the order the behaviours received it.
    std::vector<std::string> Of(const std::string& event) const {
        std::vector<std::string> names;
        for (const auto& entry : Entries) {
            auto dot = entry.find('.');
            if (entry.substr(dot + 1) == event) names.push_back(entry.substr(0, dot));
        }
        return names;
    }
};

class Recording : public IAtsBehaviour {
public:
    explicit Recording(std::string name) : _name(std::move(name)) { Note("Construct"); }
    void Awake(AtsSimulationEnvironment&) override { Note("Awake"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnActivate() override { Note("OnActivate"); }
    void OnStart(AtsInitialHandlePosition position) override {
        Note("OnStart");
        LastStart = static_cast<int32_t>(position);
    }
    void OnDoorStateChanged(DoorStateType doorState) override {
        LastDoorState = doorState;
        Note("OnDoorStateChanged");
    }
    void OnHornBlew(AtsHornType hornType) override {
        LastHorn = static_cast<int32_t>(hornType);
        Note("OnHornBlew");
    }
    void OnControlHandleMoved(int32_t, ControlHandleType) override { Note("OnControlHandleMoved"); }
    void OnSignalChanged(int32_t) override { Note("OnSignalChanged"); }
    void OnBeaconDataReceived(AtsBeaconData) override { Note("OnBeaconDataReceived"); }
    void Update() override { Note("Update"); }

    int32_t LastStart = -1;
    int32_t LastHorn = -1;
    DoorStateType LastDoorState = DoorStateType::NotInitialized;

protected:
    void Note(const std::string& event) {
        auto& journal = Journal::Current();
        journal.Entries.push_back(_name + "." + event);
        if (journal.Hook) journal.Hook(_name, event);
    }
    std::string _name;
};

// Priorities 10 and 5, one inheriting 5 from its base, two declaring none.
struct Ten : Recording {
    static constexpr int32_t Priority = 10;
    Ten() : Recording("Ten") {}
};
struct Five : Recording {
    static constexpr int32_t Priority = 5;
    explicit Five(std::string name = "Five") : Recording(std::move(name)) {}
};
struct InheritsFive : Five {
    InheritsFive() : Five("InheritsFive") {}
};
struct Plain : Recording {
    Plain() : Recording("Plain") {}
};
struct OtherPlain : Recording {
    OtherPlain() : Recording("OtherPlain") {}
};

inline constexpr AtsBehaviourClass OneBehaviour[] = {AtsBehaviourClass::Of<Plain>("Plain")};

// The behaviour of the only entry of a loaded OneBehaviour registry.
inline Recording& Only() {
    return static_cast<Recording&>(*AtsSimulationEnvironment::Instance()->Behaviours().front());
}
inline AtsSimulationEnvironment& Environment() { return *AtsSimulationEnvironment::Instance(); }
}  // namespace recording
