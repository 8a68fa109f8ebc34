// elapse_side_by_side: one frame (Elapse) of the plain C module, the module
// without behaviours and SfAts in each protection state, each in the
// floating-point states a host may leave, timed by a loop as plain as a host's:
// the vehicle state on the stack, Elapse called through a function pointer, the
// brake kept. A plain program rather than a Google Benchmark one, so that its
// Windows build runs under Wine beside the real 32-bit DLL. Each module is a
// copy next to the shipped settings. Every round loads each module afresh and
// times it in every host state in turn; each figure is the median, minimum and
// maximum of its rounds, and each ratio is to the plain C module in the same
// host state.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/support/built_modules.hpp"
#include "platform/dynamic_library.hpp"
#include "runtime/ats_host_interface.h"
#include "tests/support/host_floating_point.hpp"
#include "tests/support/frame_scenario.hpp"
#include "tests/support/scratch_module.hpp"
#include "host/host_module.hpp"

namespace {
constexpr std::string_view Usage =
    "usage: elapse_side_by_side [--frames N] [--runs N] [--subject NAME] [--host-state NAME]\n"
    "Times Elapse through the exports of the plain C module (trivial), the pass-through module and SfAts\n"
    "(idle, warning, braking) in the host floating-point states clean, sticky, unmasked and 24-bit: the\n"
    "median, minimum and maximum of N rounds (default 9) of N frames each (default 200000). --subject and\n"
    "--host-state run only one of each (for callgrind). SFATS_TRIVIAL_MODULE, SFATS_PASS_THROUGH_MODULE and\n"
    "SFATS_MODULE name other module files.\n";

using ElapseFunction = AtsHandles(ATS_CALL*)(AtsVehicleState, int32_t*, int32_t*);

struct Subject {
    std::string Name;
    std::string Label;
    std::string Module;
    FrameScenario Scenario;
};

// A host's floating-point state: made from the program's own control word and
// MXCSR, so that "clean" is what this system's programs start with.
struct HostState {
    std::string Name;
    std::string Label;
    uint16_t ControlWord;
    uint16_t StatusFlags;
    uint32_t Mxcsr;
};

std::vector<HostState> HostStates() {
    test_support::FloatingPointState own = test_support::ReadFloatingPointState();
    uint32_t mxcsr = own.Mxcsr & ~0x3Fu;
    return {
        {"clean", "x87 flags clean", own.ControlWord, 0x0000, mxcsr},
        {"sticky", "sticky precision flag set", own.ControlWord, 0x0020, mxcsr | 0x20},
        // Invalid operation, division by zero and overflow unmasked on the x87, the last two on SSE.
        {"unmasked", "exceptions unmasked", static_cast<uint16_t>((own.ControlWord & ~0x3F) | 0x32), 0x0000,
         (mxcsr & ~0x0600u)},
        {"24-bit", "x87 24-bit precision", static_cast<uint16_t>(own.ControlWord & ~0x0300), 0x0000, mxcsr},
    };
}

// Frames in the host's state: the loop a host runs, nothing more.
double TimedFrames(ElapseFunction elapse, FrameScenarioRun<HostModule>& run, const HostState& host, long frames) {
    AtsVehicleState state = run.State();
    std::array<int32_t, AtsArrayLength> panel = run.Panel(), sound = run.Sound();
    const int32_t step = run.Step();
    const double advance = 60.0 / 3600.0 * step;
    int32_t brake = 0;
    std::chrono::steady_clock::duration elapsed{};
    {
        test_support::HostFloatingPoint hostState(host.ControlWord, host.StatusFlags, host.Mxcsr);
        auto start = std::chrono::steady_clock::now();
        for (long done = 0; done < frames; done += FrameScenarioRun<HostModule>::FramesPerRenewal) {
            long chunk = std::min<long>(frames - done, FrameScenarioRun<HostModule>::FramesPerRenewal);
            for (long frame = 0; frame < chunk; ++frame) {
                state.Time = static_cast<int32_t>(static_cast<uint32_t>(state.Time) + static_cast<uint32_t>(step));
                state.Location += advance;
                brake |= elapse(state, panel.data(), sound.data()).Brake;
            }
            run.Renew();
        }
        elapsed = std::chrono::steady_clock::now() - start;
    }
    [[maybe_unused]] volatile int32_t kept = brake;
    return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(frames);
}

struct Figures {
    std::vector<double> Nanoseconds;  // per frame, one figure per round
    double Median() const {
        std::vector<double> sorted = Nanoseconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Min() const { return *std::min_element(Nanoseconds.begin(), Nanoseconds.end()); }
    double Max() const { return *std::max_element(Nanoseconds.begin(), Nanoseconds.end()); }
};

long Count(const char* text) {
    long value = std::stol(text);
    if (value < 1) throw std::invalid_argument(std::string("Not a positive count: ") + text);
    return value;
}

template <class T>
std::vector<T> Only(std::vector<T> all, const std::string& name, const char* what) {
    if (name.empty()) return all;
    for (const T& item : all)
        if (item.Name == name) return {item};
    throw std::invalid_argument(std::string("Unknown ") + what + " " + name);
}
}  // namespace

int main(int argc, char** argv) {
    try {
        long frames = 200000, runs = 9;
        std::string subjectName, hostStateName;
        for (int i = 1; i < argc; ++i) {
            std::string_view argument = argv[i];
            if (argument == "--help" || argument == "-h") {
                std::cout << Usage;
                return 0;
            }
            if (i + 1 >= argc) throw std::invalid_argument("Unknown option or missing value: " + std::string(argument));
            if (argument == "--frames") {
                frames = Count(argv[++i]);
            } else if (argument == "--runs") {
                runs = Count(argv[++i]);
            } else if (argument == "--subject") {
                subjectName = argv[++i];
            } else if (argument == "--host-state") {
                hostStateName = argv[++i];
            } else {
                throw std::invalid_argument("Unknown option " + std::string(argument));
            }
        }
        const std::vector<Subject> subjects = Only(
            std::vector<Subject>{
                {"trivial", "trivial C module", built_modules::TrivialModule(), FrameScenario::Idle},
                {"pass-through", "pass-through", built_modules::PassThroughModule(), FrameScenario::Idle},
                {"idle", "SfAts idle", built_modules::SfAtsModule(), FrameScenario::Idle},
                {"warning", "SfAts warning", built_modules::SfAtsModule(), FrameScenario::Warning},
                {"braking", "SfAts braking", built_modules::SfAtsModule(), FrameScenario::Braking},
            },
            subjectName, "subject");
        const std::vector<HostState> hostStates = Only(HostStates(), hostStateName, "host state");

        // figures[host state][subject]
        std::vector<std::vector<Figures>> figures(hostStates.size(), std::vector<Figures>(subjects.size()));
        bool reached = true;
        for (long round = 0; round < runs; ++round) {
            for (size_t s = 0; s < subjects.size(); ++s) {
                ScratchModule scratch(subjects[s].Module, built_modules::ShippedSettings());
                HostModule host(scratch.Path().string());
                platform::DynamicLibrary library(scratch.Path().string());
                auto elapse = reinterpret_cast<ElapseFunction>(library.Function("Elapse"));
                host.Load();
                FrameScenarioRun<HostModule> run(host, subjects[s].Scenario);
                reached = run.Start() && reached;
                for (size_t h = 0; h < hostStates.size(); ++h)
                    figures[h][s].Nanoseconds.push_back(TimedFrames(elapse, run, hostStates[h], frames));
                host.Dispose();
            }
        }

        std::printf(
            "Elapse per frame through the exports, from a host's loop (wall time of %ld rounds of %ld frames:\n"
            "median, minimum and maximum; the ratio of the medians to the trivial C module's in the same state)\n",
            runs, frames);
        for (size_t h = 0; h < hostStates.size(); ++h) {
            const HostState& state = hostStates[h];
            std::printf("host state: %s (x87 control %04X flags %04X, MXCSR %08X)\n", state.Label.c_str(),
                        state.ControlWord, state.StatusFlags, state.Mxcsr);
            std::printf("  %-22s%10s%10s%10s%12s\n", "module and state", "median", "min", "max", "vs trivial");
            double floor = subjects[0].Name == "trivial" ? figures[h][0].Median() : 0.0;
            for (size_t s = 0; s < subjects.size(); ++s) {
                const Figures& f = figures[h][s];
                std::printf("  %-22s%7.1f ns%7.1f ns%7.1f ns", subjects[s].Label.c_str(), f.Median(), f.Min(), f.Max());
                if (floor > 0) std::printf("%12.2f", f.Median() / floor);
                std::printf("\n");
            }
        }
        if (!reached) std::printf("a module did not reach its state\n");
        return reached ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "elapse_side_by_side: " << error.what() << '\n';
        return 2;
    }
}
