// load_time: Load and Dispose through the exports of a copy of the module,
// next to the shipped settings and next to a stop-pattern table of 1 MB (rows
// of a distance with a fraction and a speed, as a surveyed table is written).
// Each round times a number of cycles; the figures are the minimum, median and
// maximum over the rounds of the time per cycle. A plain program rather than a
// Google Benchmark one, so that its Windows build times the real DLL under Wine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/support/built_modules.hpp"
#include "tests/support/scratch_module.hpp"
#include "host/host_module.hpp"

namespace {
constexpr std::string_view Usage =
    "usage: load_time [--rounds N]\n"
    "Times Load and Dispose of the module (SFATS_MODULE, else the one this build made) with the shipped\n"
    "settings and with a 1 MB stop-pattern table: minimum, median and maximum over N rounds (default 9).\n";

// About 1 MB of ascending rows: "12.5,30.25" and so on.
std::string MegabyteTable() {
    std::string text = "# surveyed stop pattern: distance in m, allowed speed in km/h\n";
    for (int row = 0; text.size() < 1024 * 1024; ++row)
        text += std::to_string(row / 4) + "." + std::to_string(row % 4 * 25) + "," + std::to_string(row % 120) + ".5\n";
    return text;
}

struct Figures {
    double Min, Median, Max;  // microseconds per cycle
};

Figures Time(HostModule& host, int rounds, int cycles) {
    std::vector<double> perCycle;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int cycle = 0; cycle < cycles; ++cycle) {
            host.Load();
            host.Dispose();
        }
        auto elapsed = std::chrono::steady_clock::now() - start;
        perCycle.push_back(std::chrono::duration<double, std::micro>(elapsed).count() / cycles);
    }
    std::sort(perCycle.begin(), perCycle.end());
    return {perCycle.front(), perCycle[perCycle.size() / 2], perCycle.back()};
}

void Show(const char* label, const Figures& figures, const char* unit, double scale) {
    std::printf("  %-32s %10.3f %10.3f %10.3f %s\n", label, figures.Min / scale, figures.Median / scale,
                figures.Max / scale, unit);
}
}  // namespace

int main(int argc, char** argv) {
    try {
        int rounds = 9;
        for (int i = 1; i < argc; ++i) {
            std::string_view argument = argv[i];
            if (argument == "--rounds" && i + 1 < argc) {
                rounds = std::max(1, std::stoi(argv[++i]));
            } else {
                std::cerr << Usage;
                return argument == "--help" ? 0 : 2;
            }
        }
        std::printf("Load and Dispose through the exports, %d rounds\n", rounds);
        std::printf("  %-32s %10s %10s %10s\n", "settings", "min", "median", "max");
        {
            ScratchModule scratch(built_modules::SfAtsModule(), built_modules::ShippedSettings());
            HostModule host(scratch.Path().string());
            Time(host, 1, 100);  // warm
            Show("shipped settings", Time(host, rounds, 1000), "us", 1.0);
        }
        {
            ScratchModule scratch(built_modules::SfAtsModule(), {});
            scratch.Write("stop_pattern.txt", MegabyteTable());
            HostModule host(scratch.Path().string());
            Time(host, 1, 1);
            Show("stop-pattern table of 1 MB", Time(host, rounds, 5), "ms", 1000.0);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "load_time: " << error.what() << "\n";
        return 2;
    }
}
