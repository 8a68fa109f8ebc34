// Throughput of the INI and table parsers side by side with inih, the C INI
// parser of the Debian archive, on the same generated texts (bytes_per_second),
// at sizes from that of the shipped settings to far beyond any real file (the
// argument: sections of 40 keys, or table rows). inih is run twice: storing
// every pair in maps (work comparable to ParseIni) and only scanning. It does
// not read tables: on the table text every row is a line without "=", which
// inih walks and reports as an error, storing nothing.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>

#include "parameter_files/ats_parser.hpp"

#if SFATS_HAVE_INIH
#include <ini.h>
#endif

namespace {
// Sections of 40 keys, with blanks, comments and mixed letter case.
const std::string& IniText(int sectionCount) {
    static std::unordered_map<int, std::string> texts;
    auto [found, added] = texts.try_emplace(sectionCount);
    if (added) {
        std::string& out = found->second;
        out = "; generated parameter file\n";
        for (int s = 0; s < sectionCount; ++s) {
            out += "[Section" + std::to_string(s) + "]\n";
            for (int k = 0; k < 40; ++k)
                out += "Key" + std::to_string(k) + " = value " + std::to_string(s * 40 + k) +
                       (k % 4 == 0 ? "  ; remark\n" : "\n");
        }
    }
    return found->second;
}

// Rows of a distance and three speeds.
const std::string& TableText(int rowCount) {
    static std::unordered_map<int, std::string> texts;
    auto [found, added] = texts.try_emplace(rowCount);
    if (added) {
        std::string& out = found->second;
        out = "# distance, speeds\n";
        for (int r = 0; r < rowCount; ++r)
            out += std::to_string(r * 5) + "," + std::to_string(r % 120) + "," + std::to_string((r * 7) % 130) + "," +
                   std::to_string(r / 10) + ".5\n";
    }
    return found->second;
}

// The sizes: about the shipped settings, a large file, and a very large one.
void IniSizes(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(1)->Arg(50)->Arg(1000); }
void TableSizes(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(8)->Arg(2000)->Arg(50000); }

const std::string& IniOf(const benchmark::State& state) { return IniText(static_cast<int>(state.range(0))); }
const std::string& TableOf(const benchmark::State& state) { return TableText(static_cast<int>(state.range(0))); }

void Bytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void ParseIni(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AtsParser::ParseIni(IniOf(state), "generated.txt"));
    Bytes(state, IniOf(state));
}
BENCHMARK(ParseIni)->Apply(IniSizes);

void ParseTable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(AtsParser::ParseTable(TableOf(state), "generated.csv"));
    Bytes(state, TableOf(state));
}
BENCHMARK(ParseTable)->Apply(TableSizes);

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
        benchmark::DoNotOptimize(ini_parse_string(IniOf(state).c_str(), Store, &sections));
        benchmark::DoNotOptimize(sections);
    }
    Bytes(state, IniOf(state));
}
BENCHMARK(InihIni)->Apply(IniSizes);

void InihIniScanOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ini_parse_string(IniOf(state).c_str(), Scan, nullptr));
    Bytes(state, IniOf(state));
}
BENCHMARK(InihIniScanOnly)->Apply(IniSizes);

void InihTable(benchmark::State& state) {
    const std::string& text = TableOf(state);
    for (auto _ : state) {
        Sections sections;
        benchmark::DoNotOptimize(ini_parse_string(text.c_str(), Store, &sections));
        benchmark::DoNotOptimize(sections);
    }
    Bytes(state, text);
}
BENCHMARK(InihTable)->Apply(TableSizes);
#endif
}  // namespace
