// Throughput of the INI and table parsers side by side with inih, the C INI
// parser of the Debian archive, on the same generated texts (bytes_per_second).
// inih is run twice: storing every pair in maps (work comparable to ParseIni)
// and only scanning. It does not read tables: on the table text every row is a
// line without "=", which inih walks and reports as an error, so that figure is
// a line-scanning baseline.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "parameter_files/ats_parser.hpp"

#if SFATS_HAVE_INIH
#include <ini.h>
#endif

namespace {
// 50 sections of 40 keys, with blanks, comments and mixed letter case.
const std::string& IniText() {
    static const std::string text = [] {
        std::string out = "; generated parameter file\n";
        for (int s = 0; s < 50; ++s) {
            out += "[Section" + std::to_string(s) + "]\n";
            for (int k = 0; k < 40; ++k)
                out += "Key" + std::to_string(k) + " = value " + std::to_string(s * 40 + k) +
                       (k % 4 == 0 ? "  ; remark\n" : "\n");
        }
        return out;
    }();
    return text;
}

// 2000 rows of a distance and three speeds.
const std::string& TableText() {
    static const std::string text = [] {
        std::string out = "# distance, speeds\n";
        for (int r = 0; r < 2000; ++r)
            out += std::to_string(r * 5) + "," + std::to_string(r % 120) + "," + std::to_string((r * 7) % 130) + "," +
                   std::to_string(r / 10) + ".5\n";
        return out;
    }();
    return text;
}

void Bytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void ParseIni(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AtsParser::ParseIni(IniText(), "generated.txt"));
    Bytes(state, IniText());
}
BENCHMARK(ParseIni);

void ParseTable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AtsParser::ParseTable(TableText(), "generated.csv"));
    Bytes(state, TableText());
}
BENCHMARK(ParseTable);

#if SFATS_HAVE_INIH
using Sections = std::map<std::string, std::map<std::string, std::string>>;

int Store(void* user, const char* section, const char* name, const char* value) {
    (*static_cast<Sections*>(user))[section][name] = value;
    return 1;
}
int Scan(void*, const char*, const char*, const char*) { return 1; }

void InihIni(benchmark::State& state) {
    for (auto _ : state) {
        Sections sections;
        benchmark::DoNotOptimize(ini_parse_string(IniText().c_str(), Store, &sections));
        benchmark::DoNotOptimize(sections);
    }
    Bytes(state, IniText());
}
BENCHMARK(InihIni);

void InihIniScanOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ini_parse_string(IniText().c_str(), Scan, nullptr));
    Bytes(state, IniText());
}
BENCHMARK(InihIniScanOnly);

void InihTableScanOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ini_parse_string(TableText().c_str(), Scan, nullptr));
    Bytes(state, TableText());
}
BENCHMARK(InihTableScanOnly);
#endif
}  // namespace
