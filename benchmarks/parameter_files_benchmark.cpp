// The parameter-file readers over generated multi-megabyte texts, and the
// creation of an environment with an example parameter file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_module.hpp"
#include "runtime/ats_simulation_environment.hpp"

namespace {
// About 4 MB: 2000 sections of 50 pairs, with comments and blanks to clean.
std::string IniText() {
    std::string text;
    for (int s = 0; s < 2000; ++s) {
        text += "[ Section " + std::to_string(s) + " ]  ; header comment\r\n";
        // Key names repeat from section to section but are unique within one, while the values are
        // unique in the whole text: section 3, key 7 holds "value 157, more text".
        for (int k = 0; k < 50; ++k)
            text +=
                "Key Name " + std::to_string(k) + " = value " + std::to_string(s * 50 + k) + ", more text  # note\r\n";
    }
    return text;
}

// About 4 MB: 100000 rows of eight tracks, some cells empty.
std::string TableText() {
    std::string text;
    for (int r = 0; r < 100000; ++r) {
        text += std::to_string(r) + ", ";
        // A cell is empty where r + t is a multiple of 7: row 0 lacks tracks 0 and 7, row 1 only
        // track 6. Every cell ends in a comma, so a row also has a trailing one before its remark.
        for (int t = 0; t < 8; ++t) text += (r + t) % 7 == 0 ? std::string(",") : std::to_string(r * 0.125 + t) + ",";
        text += " ; row\n";
    }
    return text;
}

void SetBytes(benchmark::State& state, size_t bytes) {
    // Needs the total over all iterations, so it is called after the loop, once the iteration
    // count is final.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void ParseIni(benchmark::State& state) {
    const std::string text = IniText();
    for (auto _ : state) benchmark::DoNotOptimize(AtsParser::ParseIni(text, "big.ini"));
    SetBytes(state, text.size());
}
BENCHMARK(ParseIni)->Unit(benchmark::kMillisecond);

void ParseTable(benchmark::State& state) {
    const std::string text = TableText();
    for (auto _ : state) benchmark::DoNotOptimize(AtsParser::ParseTable(text, "big.csv"));
    SetBytes(state, text.size());
}
BENCHMARK(ParseTable)->Unit(benchmark::kMillisecond);

// A folder standing for the module's directory.
class Folder {
public:
    // The folder's name is fixed and the module path is global, so only one Folder may exist at a
    // time: the first to be destroyed would take the files and the path from the other.
    Folder() : _root(std::filesystem::temp_directory_path() / "sfats-parameter-files-benchmark") {
        std::filesystem::create_directories(_root);
        // Only a path is set; no SfAts.dll is created in the folder.
        AtsModule::SetModulePath((_root / "SfAts.dll").string());
    }
    ~Folder() {
        AtsModule::SetModulePath(std::nullopt);
        std::filesystem::remove_all(_root);
    }
    void Write(const std::string& name, const std::string& text) const {
        // Binary mode keeps the "\r\n" of the texts as they are; text mode on Windows would turn
        // them into "\r\r\n". The temporary stream closes at the end of the statement, so the file
        // is complete before it is read.
        std::ofstream(_root / name, std::ios::binary) << text;
    }

private:
    std::filesystem::path _root;
};

void ReadText(benchmark::State& state, const std::string& header) {
    Folder folder;
    // The generated text is plain ASCII letters, digits and punctuation whose bytes are the same
    // in UTF-8 and Shift_JIS, so one body serves both headers.
    const std::string text = header + IniText();
    folder.Write("big.ini", text);
    for (auto _ : state) benchmark::DoNotOptimize(AtsStorage::ReadText("big.ini"));
    SetBytes(state, text.size());
}
void ReadTextUtf8(benchmark::State& state) { ReadText(state, "Version 1.0\r\n"); }
void ReadTextShiftJis(benchmark::State& state) { ReadText(state, "Version 1.0:shift_jis\r\n"); }
BENCHMARK(ReadTextUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTextShiftJis)->Unit(benchmark::kMillisecond);

// Load and Dispose with a parameter file like the shipped module's.
void CreateEnvironment(benchmark::State& state) {
    // Has to come before Load, since it sets the module path, and it outlives the loop, so the
    // file is there for each Load.
    Folder folder;
    folder.Write("PluginParameters.txt",
                 "; SfAts parameters\r\n[SfAts.dll]\r\nWhiteLamp = 0\r\nRedLamp = 1\r\nBell = 0\r\nChime = 1\r\n"
                 "Long = 0\r\nShort = 1\r\nStStopPatternTablePath = StopPattern.csv\r\n");
    for (auto _ : state) {
        AtsCore::Load({});
        benchmark::DoNotOptimize(AtsSimulationEnvironment::Instance());
        // Part of the timed cycle, so that every iteration starts unloaded and creates the
        // environment anew.
        AtsCore::Dispose();
    }
}
BENCHMARK(CreateEnvironment)->Unit(benchmark::kMicrosecond);
}  // namespace
