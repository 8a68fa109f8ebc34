#pragma once
// A module loaded by path and driven through its 16 exports, exactly as a host
// program drives it (dlopen / LoadLibraryW, functions found by name).
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/ats_records.hpp"

namespace platform {
class DynamicLibrary;
}

class HostModule {
public:
    // Throws std::runtime_error naming the path and the reason when the file
    // cannot be loaded or lacks one of the 16 exports.
    explicit HostModule(const std::string& path);
    // Unloads the module (without calling Dispose).
    ~HostModule();
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

    void Load();
    void Dispose();
    int32_t GetPluginVersion();
    void SetVehicleSpec(AtsVehicleSpec spec);
    void Initialize(int32_t initialHandlePosition);
    AtsHandles Elapse(AtsVehicleState state, int32_t* panel, int32_t* sound);
    void SetPower(int32_t handlePosition);
    void SetBrake(int32_t handlePosition);
    void SetReverser(int32_t handlePosition);
    void KeyDown(int32_t keyIndex);
    void KeyUp(int32_t keyIndex);
    void HornBlow(int32_t hornIndex);
    void DoorOpen();
    void DoorClose();
    void SetSignal(int32_t signalIndex);
    void SetBeaconData(AtsBeaconData beaconData);

private:
    struct Exports;
    std::unique_ptr<platform::DynamicLibrary> _library;
    std::unique_ptr<Exports> _exports;
};
