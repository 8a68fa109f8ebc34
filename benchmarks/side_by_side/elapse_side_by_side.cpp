// elapse_side_by_side: one frame (Elapse) through the exports of the plain C
// module, the module without behaviours and SfAts in each protection state, in
// one run, with the ratios to the first two. A plain program rather than a
// Google Benchmark one, so that its Windows build runs under Wine beside the
// real 32-bit DLL. Each module is a copy next to the shipped settings; the runs
// take turns, and each figure is the median wall time of its runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/support/built_modules.hpp"
#include "tools/driver/frame_scenario.hpp"
#include "tools/driver/scratch_module.hpp"
#include "tools/host/host_module.hpp"

namespace {
constexpr std::string_view Usage =
    "usage: elapse_side_by_side [--frames N] [--runs N]\n"
    "Times Elapse through the exports of the plain C module, the pass-through module and SfAts\n"
    "(idle, warning, braking): the median of N runs (default 9) of N frames each (default 200000).\n"
    "SFATS_TRIVIAL_MODULE, SFATS_PASS_THROUGH_MODULE and SFATS_MODULE name other module files.\n";

struct Subject {
    std::string Label;
    std::string Module;
    FrameScenario Scenario;
    std::vector<double> Nanoseconds;  // per frame, one figure per run
    bool Reached = true;
};

// One run: a fresh copy of the module, led into its state, then timed frames.
double TimedRun(Subject& subject, long frames) {
    ScratchModule scratch(subject.Module, built_modules::ShippedSettings());
    HostModule host(scratch.Path().string());
    host.Load();
    FrameScenarioRun<HostModule> run(host, subject.Scenario);
    subject.Reached = run.Start() && subject.Reached;
    [[maybe_unused]] volatile int32_t brake = 0;  // each frame's result is kept
    auto start = std::chrono::steady_clock::now();
    for (long frame = 0; frame < frames; ++frame) brake = run.Frame().Brake;
    auto elapsed = std::chrono::steady_clock::now() - start;
    host.Dispose();
    return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(frames);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long Count(const char* text) {
    long value = std::stol(text);
    if (value < 1) throw std::invalid_argument(std::string("Not a positive count: ") + text);
    return value;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        long frames = 200000, runs = 9;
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
            } else {
                throw std::invalid_argument("Unknown option " + std::string(argument));
            }
        }
        std::vector<Subject> subjects{
            {"trivial C module", built_modules::TrivialModule(), FrameScenario::Idle, {}},
            {"pass-through", built_modules::PassThroughModule(), FrameScenario::Idle, {}},
            {"SfAts idle", built_modules::SfAtsModule(), FrameScenario::Idle, {}},
            {"SfAts warning", built_modules::SfAtsModule(), FrameScenario::Warning, {}},
            {"SfAts braking", built_modules::SfAtsModule(), FrameScenario::Braking, {}},
        };
        for (long run = 0; run < runs; ++run)
            for (Subject& subject : subjects) subject.Nanoseconds.push_back(TimedRun(subject, frames));

        double trivial = Median(subjects[0].Nanoseconds), passThrough = Median(subjects[1].Nanoseconds);
        std::printf("Elapse per frame through the exports (wall time, median of %ld runs of %ld frames)\n", runs,
                    frames);
        std::printf("  %-28s%10s%12s%17s  reached\n", "module and state", "time", "vs trivial", "vs pass-through");
        for (const Subject& subject : subjects) {
            double time = Median(subject.Nanoseconds);
            std::printf("  %-28s%7.1f ns%12.2f%17.2f  %s\n", subject.Label.c_str(), time, time / trivial,
                        time / passThrough, subject.Reached ? "yes" : "no");
        }
        bool reached = std::all_of(subjects.begin(), subjects.end(), [](const Subject& s) { return s.Reached; });
        return reached ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "elapse_side_by_side: " << error.what() << '\n';
        return 2;
    }
}
