#pragma once
// The shipped module's behaviours run in-process from a scratch module
// directory (the module file stands there as SfAts.dll), with its log captured.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "module/module_behaviours.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_module.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

namespace hardening_test {
inline constexpr std::string_view GoodParameters = "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n";
inline constexpr std::string_view GoodTable = "0,0\n50,25\n100,35\n200,50\n";

// A temporary module directory; the module file stands for SfAts.dll in it.
class ScratchDirectory {
public:
    const std::filesystem::path& Path() const { return _folder.Root(); }
    std::string PathOf(const std::string& name) const { return _folder.Path(name); }
    std::string ModulePath() const { return PathOf("SfAts.dll"); }

    void Write(const std::string& name, std::string_view bytes) const { _folder.Write(name, bytes); }
    void Remove(const std::string& name) const { std::filesystem::remove_all(Path() / name); }

private:
    test_support::TemporaryFolder _folder;
};

// Loads the module from directory as the host would, and disposes of it at the end.
class ModuleSession {
public:
    static constexpr AtsVehicleSpec Spec{8, 5, 2, 7, 6};

    explicit ModuleSession(const ScratchDirectory& directory) { AtsModule::SetModulePath(directory.ModulePath()); }
    ~ModuleSession() {
        AtsCore::Dispose();
        AtsModule::SetModulePath(std::nullopt);
    }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    // Load, vehicle data and run start, as a host begins.
    void Start() {
        AtsCore::Load(ModuleBehaviours());
        AtsCore::SetVehicleSpec(Spec);
        AtsCore::Initialize(0);
        AtsCore::SetReverser(1);
        AtsCore::SetPower(3);
    }

    AtsHandles Frame(int32_t stepMilliseconds = 20, float speed = 60.0f) {
        _state.Time += stepMilliseconds;
        _state.Speed = speed;
        _state.Location += static_cast<double>(speed) / 3600.0 * stepMilliseconds;
        return AtsCore::Elapse(_state, _panel, _sound);
    }
    AtsHandles Frames(int count, int32_t stepMilliseconds = 20, float speed = 60.0f) {
        AtsHandles last{};
        for (int i = 0; i < count; ++i) last = Frame(stepMilliseconds, speed);
        return last;
    }

    int32_t Panel(int index) const { return _panel[index]; }
    int32_t Sound(int index) const { return _sound[index]; }
    test_support::LogCapture& Log() { return _log; }

private:
    test_support::LogCapture _log;
    AtsVehicleState _state{};
    int32_t _panel[256]{};
    int32_t _sound[256]{};
};
}  // namespace hardening_test
