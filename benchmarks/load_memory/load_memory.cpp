// load_memory: the memory a Load takes for the worst shapes of tables and
// parameter files: long keys, many columns, many rows, one-digit and empty
// cells; many sections, many keys. Each shape is written beside a copy of the
// module, and a process of its own (this program again) loads it, so that the
// peak is that Load's: the growth of the process's peak resident set
// and, on Windows, of its peak private bytes, from what it held before Load
// (the larger of the two counts).
// A plain program rather than a Google Benchmark one, so that its Windows
// build measures the real DLL under Wine. Exit status 1 when a shape takes
// more than 20 times its file's size plus 8 MB.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/support/built_modules.hpp"
#include "platform/process_memory.hpp"
#include "tests/support/scratch_module.hpp"
#include "host/host_module.hpp"

namespace {
constexpr std::string_view Usage =
    "usage: load_memory [--megabytes N] [--shape NAME]\n"
    "Loads the module (SFATS_MODULE, else the one this build made) once per shape of table or parameter\n"
    "file of about N MB (default 2, at most 16), each in a process of its own, and shows the growth of the\n"
    "process's peak memory during Load against the goal of 20 times the file's size plus 8 MB.\n";

constexpr std::string_view Parameters = "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n";
constexpr std::string_view Table = "0,0\n50,25\n100,35\n200,50\n";

// A distance of width digits that grows with index: ascending rows.
std::string Distance(size_t index, size_t width) {
    std::string digits = std::to_string(index + 1);
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

// Appends rows made by row(index) as long as text stays within size bytes.
std::string Rows(size_t size, const std::function<std::string(size_t)>& row) {
    std::string text;
    for (size_t index = 0;; ++index) {
        std::string next = row(index);
        if (text.size() + next.size() > size) return text;
        text += next;
    }
}

struct Shape {
    const char* Name;
    bool IsTable;  // else the parameter file
    std::function<std::string(size_t size)> Make;
};

// Columns of one row, so that a row stays within the 1048576 values a row may hold.
constexpr size_t RowValues = 1 << 20;

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"one key of half the file, one-digit cells", true,
         [](size_t size) {
             // Half the file one key (a number in range: 300 digits, then the fraction).
             std::string row = std::string(300, '9') + "." + std::string(size / 2 - 301, '9');
             for (size_t i = 0; row.size() + 2 < size && i < RowValues; ++i) row += ",1";
             return row + "\n";
         }},
        {"long keys, many rows", true,
         [](size_t size) {
             return Rows(size, [](size_t index) {
                 return Distance(index, 8) + "." + std::string(991, '0') + ",1,1,1,1,1,1,1,1\n";
             });
         }},
        {"many columns, one-digit cells", true,
         [](size_t size) {
             return Rows(size, [size](size_t index) {
                 std::string row = Distance(index, 2);
                 size_t values = std::min(RowValues, size / 2 - 2);
                 row.reserve(row.size() + 2 * values + 1);
                 for (size_t i = 0; i < values; ++i) row += ",1";
                 return row + "\n";
             });
         }},
        {"many columns, empty cells", true,
         [](size_t size) {
             return Rows(size, [](size_t index) { return Distance(index, 2) + std::string(RowValues, ',') + "\n"; });
         }},
        {"many rows, one-digit cells", true,
         [](size_t size) { return Rows(size, [](size_t index) { return std::to_string(index) + ",1\n"; }); }},
        {"every key twice", true,
         [](size_t size) {
             return Rows(size, [](size_t index) { return std::to_string(index / 2) + (index % 2 ? ",1\n" : ",,2\n"); });
         }},
        {"many rows without values", true,
         [](size_t size) { return Rows(size, [](size_t index) { return std::to_string(index) + "\n"; }); }},
        {"many sections", false,
         [](size_t size) {
             return std::string(Parameters) +
                    Rows(size - Parameters.size(), [](size_t index) { return "[" + std::to_string(index) + "]\n"; });
         }},
        {"many keys", false,
         [](size_t size) {
             return std::string(Parameters) +
                    Rows(size - Parameters.size(), [](size_t index) { return std::to_string(index) + "=\n"; });
         }},
        {"many sections of one key", false,
         [](size_t size) {
             return std::string(Parameters) + Rows(size - Parameters.size(), [](size_t index) {
                        return "[" + std::to_string(index) + "]\nk=1\n";
                    });
         }},
    };
    return shapes;
}

// In the process of one shape: Load once, and write the growth of the peak.
int MeasureLoad(const std::filesystem::path& module) {
    HostModule host(module.string());
    platform::ProcessMemory before = platform::ProcessMemoryUse();
    host.Load();
    platform::ProcessMemory after = platform::ProcessMemoryUse();
    host.Dispose();
    auto growth = [](uint64_t peak, uint64_t before) { return peak > before ? peak - before : 0; };
    std::ofstream(module.parent_path() / "peak.txt")
        << std::max(growth(after.PeakResident, before.Resident), growth(after.PeakPrivate, before.Private));
    return 0;
}

int MeasureShapes(const std::string& program, size_t size, const std::string& only) {
    std::cout << "Peak memory during Load (growth of the process's peak resident set"
#ifdef _WIN32
              << " or peak private bytes, the larger"
#endif
              << "); goal: at most 20 x the file + 8 MB\n";
    std::printf("%-42s %10s %10s %8s %10s  %s\n", "shape", "file MB", "peak MB", "x file", "goal MB", "");
    bool allWithin = true;
    for (const Shape& shape : Shapes()) {
        if (!only.empty() && only != shape.Name) continue;
        ScratchModule scratch(built_modules::SfAtsModule(), {});
        std::string text = shape.Make(size);
        scratch.Write(shape.IsTable ? "stop_pattern.txt" : "PluginParameters.txt", text);
        if (shape.IsTable)
            scratch.Write("PluginParameters.txt", Parameters);
        else
            scratch.Write("stop_pattern.txt", Table);
        std::string command = program + " --measure " + scratch.Path().string();
        if (std::system(command.c_str()) != 0) {
            std::printf("%-42s the measuring process failed\n", shape.Name);
            allWithin = false;
            continue;
        }
        uint64_t peak = 0;
        std::ifstream(scratch.Directory() / "peak.txt") >> peak;
        double megabyte = 1024.0 * 1024.0;
        double goal = 20.0 * static_cast<double>(text.size()) + 8 * megabyte;
        bool within = static_cast<double>(peak) <= goal;
        allWithin = allWithin && within;
        std::printf("%-42s %10.2f %10.2f %8.1f %10.1f  %s\n", shape.Name, static_cast<double>(text.size()) / megabyte,
                    static_cast<double>(peak) / megabyte, static_cast<double>(peak) / static_cast<double>(text.size()),
                    goal / megabyte, within ? "within" : "ABOVE THE GOAL");
        std::fflush(stdout);
    }
    return allWithin ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        size_t megabytes = 2;
        std::string only;
        for (int i = 1; i < argc; ++i) {
            std::string_view argument = argv[i];
            if (argument == "--measure" && i + 1 < argc) return MeasureLoad(argv[++i]);
            if (argument == "--megabytes" && i + 1 < argc) {
                megabytes = std::stoul(argv[++i]);
                if (megabytes < 1 || megabytes > 16) throw std::invalid_argument("--megabytes: 1 to 16");
            } else if (argument == "--shape" && i + 1 < argc) {
                only = argv[++i];
            } else {
                std::cerr << Usage;
                return argument == "--help" ? 0 : 2;
            }
        }
        // 16 MB is the limit of a file: stay just under it.
        size_t size = megabytes * 1024 * 1024 - (megabytes == 16 ? 4096 : 0);
        return MeasureShapes(argv[0], size, only);
    } catch (const std::exception& error) {
        std::cerr << "load_memory: " << error.what() << "\n";
        return 2;
    }
}
