// The host's floating-point settings through the exports: a host (or another
// module in its process) may unmask exceptions, set another rounding or a
// lower x87 precision. Every export must then neither trap nor compute other
// results, and must give the host its state back exactly, flags included.
#include "module_fixture.hpp"
#include "support/host_floating_point.hpp"

#ifdef SFATS_TEST_HOST_FLOATING_POINT
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace module_test;
using test_support::FloatingPointState;
using test_support::HostFloatingPoint;
using test_support::ReadFloatingPointState;

namespace {
// One session through every export. The inputs are computed before the host's
// settings apply, so that only the module's own arithmetic meets them.
class Session {
public:
    Session() {
        const AtsVehicleSpec spec{8, 5, 1, 6, 10};
        Add([spec](Host& host) { host.Module.Load(); });
        Add([spec](Host& host) { host.Module.SetVehicleSpec(spec); });
        Add([](Host& host) { host.Module.Initialize(0); });
        Add([](Host& host) { host.Module.SetReverser(1); });
        Add([](Host& host) { host.Module.SetPower(3); });
        double location = 12345.678;
        int32_t time = 3600017;
        // Start-up, then a run at speeds just around the stop pattern's 35 km/h and 25 km/h points.
        const double speeds[] = {0.0, 36.0, 35.0, 35.0, 34.99, 35.01, 25.0, 24.97, 49.9, 50.0, 0.1};
        int32_t steps[] = {23, 37, 41, 29, 53, 31};
        for (int i = 0; i < 60; ++i) {
            int32_t step = steps[i % 6];
            time += step;
            location += speeds[i % 11] / 3600.0 * step;
            Frame(location, time);
            if (i == 45) Add([](Host& host) { host.Module.SetBeaconData(AtsBeaconData{25, 0, 0.0f, 250}); });
            if (i > 46 && i % 2 == 0) {
                float distance = i % 4 == 0 ? 100.0f : 50.0f;
                Add([distance](Host& host) { host.Module.SetBeaconData(AtsBeaconData{50, 0, distance, 0}); });
                Add([](Host& host) { host.Module.SetBeaconData(AtsBeaconData{56, 0, 0.0f, 35}); });
            }
        }
        // A fresh run: at 35 km/h over 18 ms from 12345.678 m the derived speed is
        // 34.99999999985 km/h, 35 km/h in single precision when rounded to nearest
        // but not toward zero, so a point check at 35 km/h warns only when the
        // module computes with its own rounding.
        Add([](Host& host) { host.Module.Initialize(0); });
        Add([](Host& host) { host.Module.SetBeaconData(AtsBeaconData{25, 0, 0.0f, 250}); });
        Frame(12345.678, time += 41);
        Frame(12345.678 + 35.0 / 3600.0 * 18, time += 18);
        Add([](Host& host) { host.Module.SetBeaconData(AtsBeaconData{56, 0, 0.0f, 35}); });
        Frame(12345.678 + 35.0 / 3600.0 * 18, time += 18);
        Add([](Host& host) { host.Module.SetBrake(2); });
        Add([](Host& host) { host.Module.KeyDown(0); });
        Add([](Host& host) { host.Module.KeyUp(0); });
        Add([](Host& host) { host.Module.HornBlow(1); });
        Add([](Host& host) { host.Module.DoorOpen(); });
        Add([](Host& host) { host.Module.DoorClose(); });
        Add([](Host& host) { host.Module.SetSignal(3); });
        Add([](Host& host) { host.Transcript.push_back(host.Module.GetPluginVersion()); });
        // Overflow in the derived speed, then a speed check on it; an invalid
        // comparison at a location that is not a number.
        Frame(1.79e308, time += 19);
        Add([](Host& host) { host.Module.SetBeaconData(AtsBeaconData{56, 0, 0.0f, 35}); });
        // A location too small for a normal double: a frame that moved it through the
        // x87 would raise the denormal flag, or trap where the host unmasked it.
        Frame(std::numeric_limits<double>::denorm_min(), time += 19);
        Frame(std::numeric_limits<double>::quiet_NaN(), time += 19);
        Add([](Host& host) { host.Module.SetBeaconData(AtsBeaconData{55, 0, 0.0f, 35}); });
        Add([](Host& host) { host.Module.SetBeaconData(AtsBeaconData{50, 0, std::nanf(""), 0}); });
        Frame(-1.79e308, time += 19);
        Add([](Host& host) { host.Module.Dispose(); });
    }

    struct Host {
        explicit Host(const std::string& path) : Module(path) {}
        HostModule Module;
        std::array<int32_t, 256> Panel{};
        std::array<int32_t, 256> Sound{};
        std::vector<int32_t> Transcript;
    };

    // Runs every call and records what each frame returned and left in the
    // arrays; with expected set, also notes the first call after which the
    // floating-point state was not that.
    std::vector<int32_t> Run(const std::string& path, const FloatingPointState* expected, std::string& mismatch) const {
        Host host(path);
        for (size_t i = 0; i < _calls.size(); ++i) {
            _calls[i](host);
            if (expected != nullptr && mismatch.empty()) {
                FloatingPointState now = ReadFloatingPointState();
                if (!(now == *expected))
                    mismatch = "after call " + std::to_string(i) + ": " + now.Describe() + " instead of " +
                               expected->Describe();
            }
        }
        return std::move(host.Transcript);
    }

private:
    void Add(std::function<void(Host&)> call) { _calls.push_back(std::move(call)); }
    void Frame(double location, int32_t time) {
        AtsVehicleState state{};
        state.Location = location;
        state.Time = time;
        state.Speed = 35.0f;
        Add([state](Host& host) {
            AtsHandles handles = host.Module.Elapse(state, host.Panel.data(), host.Sound.data());
            host.Transcript.insert(host.Transcript.end(),
                                   {handles.Brake, handles.Power, handles.Reverser, handles.ConstantSpeed});
            host.Transcript.insert(host.Transcript.end(), host.Panel.begin(), host.Panel.end());
            host.Transcript.insert(host.Transcript.end(), host.Sound.begin(), host.Sound.end());
        });
    }

    std::vector<std::function<void(Host&)>> _calls;
};
}  // namespace

TEST(FloatingPoint, TheHostsSettingsNeitherTrapNorChangeResultsAndComeBackUnchanged) {
    struct Case {
        const char* Name;
        uint16_t ControlWord;
        uint16_t StatusFlags;
        uint32_t Mxcsr;
    };
    const Case cases[] = {
        // Invalid operation, division by zero and overflow unmasked on the x87 and on SSE.
        {"exceptions unmasked", 0x0372, 0x0000, 0x1980},
        {"every exception unmasked", 0x0340, 0x0000, 0x0000},
        // x87 24-bit precision, rounding toward zero on both units.
        {"24-bit precision and round toward zero", 0x0C7F, 0x0000, 0x7F80},
        {"round up, flush to zero, denormals are zero", 0x087F, 0x0000, 0x5FC0 | 0x8000},
        // The host's sticky flags must survive, and the module's own must not reach it.
        {"53-bit precision with the host's flags", 0x027F, 0x0030, 0x1F80 | 0x003F},
    };
    for (const char* variable : ModuleVariables) {
        SCOPED_TRACE(variable);
        std::string path = ModulePath(variable);
        Session session;
        std::string unused;
        const std::vector<int32_t> baseline = session.Run(path, nullptr, unused);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            std::string mismatch;
            std::vector<int32_t> transcript;
            FloatingPointState expected;
            {
                HostFloatingPoint host(c.ControlWord, c.StatusFlags, c.Mxcsr);
                expected = ReadFloatingPointState();
                transcript = session.Run(path, &expected, mismatch);
            }
            EXPECT_EQ(expected.ControlWord, c.ControlWord);
            EXPECT_EQ(expected.Mxcsr, c.Mxcsr);
            EXPECT_EQ(expected.TagWord, 0xFFFF) << "the x87 register stack is empty";
            EXPECT_TRUE(mismatch.empty()) << mismatch;
            EXPECT_TRUE(transcript == baseline) << "the frames differ from those under the default settings";
        }
    }
}
#endif
