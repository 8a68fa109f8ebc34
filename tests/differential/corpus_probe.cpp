// corpus_probe: what the module takes from each case of a corpus folder, as one
// line per fact, so that two builds (natively and the 32-bit Windows build
// under Wine) can be compared line by line.
//
//   corpus_probe run CORPUS             report on every case folder of CORPUS
//   corpus_probe compare A B KNOWN      exit 1 when reports A and B differ in a
//                                       case that KNOWN does not list
//   corpus_probe text FILE              the text the reader takes from FILE, with
//                                       every character outside printable ASCII
//                                       as \u{...}, to see where two builds part
//
// For each case: every text file (.txt, .csv) as the text reader decodes it
// (length, U+FFFD count, digest) or its error; when the case holds
// "PluginParameters.txt", Load of the shipped behaviours with the module file
// in the case folder (accepted or fail-safe, every log line, the panel and
// sound numbers taken, the stop pattern as converted); when it holds "MotorNoise.txt", the motor noise with
// section "Motor" of "Sound.txt" (curves at a few positions, tracks). Paths in
// messages are written relative to the case, with "/".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "module/module_behaviours.hpp"
#include "motor_noise/ats_motor_noise.hpp"
#include "motor_noise/ats_motor_noise_importer.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/ats_error.hpp"
#include "platform/file_system.hpp"
#include "platform/program_arguments.hpp"
#include "platform/software_audio_device.hpp"
#include "platform/unicode.hpp"
#include "protection/pattern.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_debug.hpp"
#include "base/ats_module.hpp"
#include "runtime/ats_simulation_environment.hpp"

namespace fs = std::filesystem;

namespace {
// The bytes of u8string are copied one by one, so the result is UTF-8 on every platform;
// path::string() would give the system's narrow encoding on Windows and could lose characters.
std::string Utf8Of(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
// The way back from Utf8Of: a path built from char8_t text is read as UTF-8, while one built from
// a plain std::string would be read in the narrow encoding of Windows. Every path from a report or
// argument goes through here.
fs::path PathOf(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Works from left to right and goes on behind the text just inserted, so a replacement that
// contains the searched text is not replaced again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text is found at every position, so the loop below would not end.
    if (from.empty()) return;
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// The kind of a module error, as its class names it.
std::string KindOf(const std::exception& error) {
    // The casts run from top to bottom and the first match wins. Fixed words are used because the
    // class names that typeid gives differ between compilers, which would show up as differences
    // between reports.
    if (dynamic_cast<const FileNotFoundError*>(&error)) return "file-not-found";
    if (dynamic_cast<const FileAccessError*>(&error)) return "file-access";
    if (dynamic_cast<const InvalidArgumentError*>(&error)) return "invalid-argument";
    if (dynamic_cast<const InvalidOperationError*>(&error)) return "invalid-operation";
    if (dynamic_cast<const KeyNotFoundError*>(&error)) return "key-not-found";
    if (dynamic_cast<const FormatError*>(&error)) return "format";
    if (dynamic_cast<const OverflowError*>(&error)) return "overflow";
    if (dynamic_cast<const IndexOutOfRangeError*>(&error)) return "index-out-of-range";
    // Exceptions of the standard library end up here too; the callers still add the text of
    // what().
    return "other";
}

// 64-bit FNV-1a: each byte is xored in first, then the product wraps modulo 2^64, which unsigned
// arithmetic defines alike in every build. An empty text gives the start value.
uint64_t Digest(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    // The bytes are taken as unsigned; a signed char above 0x7F would be sign-extended and change
    // the upper bits too, so the digest would depend on the platform's char.
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

// Padded with zeros to 16 digits, which with the closing zero byte fill the 17 characters exactly.
std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Writes the facts of one case to standard output, each as case name, tab, fact. ReadReport splits
// at that first tab, so both must change together.
class CaseReport {
public:
    CaseReport(std::string name, std::string folder) : _name(std::move(name)), _folder(std::move(folder)) {}

    // The folder has to go before the slashes are turned: it is held with the system's own
    // separators, so on Windows it would no longer match once the text has "/". The argument is a
    // copy and can be edited in place.
    void Fact(std::string text) {
        ReplaceAll(text, _folder, "<case>");
        // This turns every backslash of the fact, including those in log texts that belong to no
        // path.
        std::replace(text.begin(), text.end(), '\\', '/');
        std::cout << _name << '\t' << text << '\n';
    }
    const std::string& Folder() const { return _folder; }

private:
    std::string _name;
    // Searched for literally in each fact, so it must be spelled as the module spells it in its
    // messages.
    std::string _folder;
};

// The extension is compared with its dot and without regard to letter case, so "TABLE.TXT" counts
// as well.
bool IsTextFile(const fs::path& path) {
    std::string extension = Utf8Of(path.extension());
    // tolower is undefined for negative values, hence the unsigned char parameter for bytes beyond
    // ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".txt" || extension == ".csv";
}

// Names are collected first and read after sorting, because a directory iterator promises no order
// and Compare treats a changed order of lines as a difference.
void ReportTexts(CaseReport& report) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(PathOf(report.Folder())))
        if (entry.is_regular_file() && IsTextFile(entry.path()))
            files.push_back(Utf8Of(entry.path().lexically_relative(PathOf(report.Folder())).generic_u8string()));
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // The try stands inside the loop, so a file that cannot be read becomes one fact and the
        // files after it are still reported.
        try {
            std::string text = AtsStorage::ReadText(platform::JoinPath(report.Folder(), file));
            size_t replacements = 0;
            // These three bytes are U+FFFD in UTF-8. The count takes in those the file itself held
            // as well as those the decoder put in for invalid bytes.
            for (size_t at = 0; (at = text.find("\xEF\xBF\xBD", at)) != std::string::npos; at += 3) ++replacements;
            // The size is that of the decoded text, not of the file on disk.
            report.Fact("text " + file + ": " + std::to_string(text.size()) + " bytes, " +
                        std::to_string(replacements) + " U+FFFD, digest " + Hex(Digest(text)));
        } catch (const std::exception& error) {
            report.Fact("text " + file + ": " + KindOf(error) + ": " + error.what());
        }
    }
}

const char* LevelName(LogLevelType level) {
    switch (level) {
        case LogLevelType::Information: return "information";
        case LogLevelType::Warning: return "warning";
        case LogLevelType::Error: return "error";
        case LogLevelType::Verbose: return "verbose";
    }
    // Reached only by a value outside the four levels; without a default label a compiler can warn
    // when a level is added.
    return "?";
}

// 17 significant digits tell any two different doubles apart, so a deviation in the last bit
// shows: 0.1 reads 0.10000000000000001.
std::string Number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// Receiver and module path are set before Load, so that its messages are caught and the case
// folder is used. The log lines are kept until after Dispose and printed last, behind the facts
// about elements and pattern.
void ReportLoad(CaseReport& report) {
    std::vector<std::pair<LogLevelType, std::string>> lines;
    // The lambda holds a reference to the local list, so the receiver must be taken away before
    // this function returns.
    AtsDebug::SetReceiver([&](LogLevelType level, std::string_view text) { lines.emplace_back(level, text); });
    AtsModule::SetModulePath(platform::JoinPath(report.Folder(), "SfAts.dll"));
    AtsCore::Load(ModuleBehaviours());
    AtsCore::SetVehicleSpec(AtsVehicleSpec{8, 5, 2, 7, 6});
    AtsCore::Initialize(0);
    report.Fact(AtsCore::IsFailSafe() ? "load: fail-safe" : "load: accepted");
    // Without an environment there are no elements and no pattern to report; the log lines still
    // follow.
    if (AtsSimulationEnvironment* environment = AtsSimulationEnvironment::Instance()) {
        for (const auto& [name, index] : environment->PanelOperations.ArrayTable())
            report.Fact("panel " + name + " = " + std::to_string(index));
        for (const auto& [name, index] : environment->SoundOperations.ArrayTable())
            report.Fact("sound " + name + " = " + std::to_string(index));
        // The stop pattern as the protection converts it (numbers follow the regional settings).
        try {
            // The pattern is built here from the same setting, so its numbers can be printed; a
            // failure becomes a fact and does not end the run.
            Pattern pattern(environment->PluginParameters().GetParameterAsString("StStopPatternTablePath", ""));
            for (size_t track = 0; track < pattern.Table().size(); ++track) {
                std::string points;
                for (const auto& [distance, speed] : pattern.Table()[track])
                    points += " (" + Number(distance) + ", " + Number(speed) + ")";
                report.Fact("stop pattern track " + std::to_string(track) + ":" + points);
            }
        } catch (const std::exception& error) {
            report.Fact(std::string("stop pattern: ") + KindOf(error) + ": " + error.what());
        }
    }
    AtsCore::Dispose();
    // Run handles all cases in one process, so the shared path and receiver are reset for the next
    // case.
    AtsModule::SetModulePath(std::nullopt);
    AtsDebug::SetReceiver(AtsDebug::Receiver{});
    // rfind from position 0 tests only the beginning of the text, so just the lines that start
    // with "Assembly: " are left out.
    for (const auto& [level, text] : lines)
        if (text.rfind("Assembly: ", 0) != 0) report.Fact(std::string("log ") + LevelName(level) + ": " + text);
}

// The audio device has to be there before the model is loaded. The model lives inside the try
// block and is therefore destroyed before Cleanup, also when an exception is thrown.
void ReportMotorNoise(CaseReport& report) {
    AtsMotorNoise::Startup(std::make_unique<platform::SoftwareAudioDevice>(8000, 1));
    try {
        AtsMotorNoise model =
            AtsMotorNoiseImporter::LoadAsset(platform::JoinPath(report.Folder(), "MotorNoise.txt"),
                                             platform::JoinPath(report.Folder(), "Sound.txt"), "Motor");
        auto curves = [&](const char* name, const AtsMotorNoiseTable& table) {
            for (size_t i = 0; i < table.Tracks().size(); ++i) {
                std::string values;
                // All positions are exact in binary, so the literals bring in no rounding. They
                // run from below zero to a million, to compare what a curve gives far outside the
                // usual span too.
                for (float x : {-3.25f, 0.0f, 17.5f, 43.75f, 100.0f, 1e6f})
                    values += " " + Number(table.Tracks()[i].Item(x));
                report.Fact(std::string("motor ") + name + " curve " + std::to_string(i) + ":" + values);
            }
        };
        // "Power" stands for the positive direction and "brake" for the negative one.
        curves("power pitch", model.PositiveDirectionParameters().Pitch());
        curves("power volume", model.PositiveDirectionParameters().Volume());
        curves("brake pitch", model.NegativeDirectionParameters().Pitch());
        curves("brake volume", model.NegativeDirectionParameters().Volume());
        for (const MotorTrack& track : model.MotorTracks())
            report.Fact("motor track " + std::to_string(track.Index()) + ": " + track.FilePath() + ", " +
                        std::to_string(track.Audio().DefaultFrequency()) + " Hz");
    } catch (const std::exception& error) {
        report.Fact(std::string("motor: ") + KindOf(error) + ": " + error.what());
    }
    AtsMotorNoise::Cleanup();
}

int ShowText(const std::string& path) {
    std::string text = AtsStorage::ReadText(path);
    for (size_t index = 0; index < text.size();) {
        char32_t codePoint;
        size_t length = platform::DecodeUtf8At(text, index, codePoint);
        // Length 0 means that nothing could be decoded here. One byte is shown as U+FFFD and
        // skipped; without a step of at least one the loop would stand still.
        if (length == 0) length = 1, codePoint = 0xFFFD;
        if (codePoint >= 0x20 && codePoint < 0x7F && codePoint != '\\')
            std::cout << static_cast<char>(codePoint);
        else {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u{%X}", static_cast<unsigned>(codePoint));
            std::cout << escaped;
        }
        index += length;
    }
    std::cout << '\n';
    return 0;
}

int Run(const std::string& corpus) {
    // Made absolute and normal so that the case folders match the full paths in the module's
    // messages; otherwise "<case>" would not replace them.
    std::string root = Utf8Of(fs::absolute(PathOf(corpus)).lexically_normal());
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    std::vector<std::string> cases;
    for (const auto& entry : fs::directory_iterator(PathOf(root)))
        if (entry.is_directory()) cases.push_back(Utf8Of(entry.path().filename()));
    // Directory order differs between systems; sorted names keep two reports in step.
    std::sort(cases.begin(), cases.end());
    for (const std::string& name : cases) {
        CaseReport report(name, platform::JoinPath(root, name));
        ReportTexts(report);
        if (fs::exists(PathOf(report.Folder()) / "PluginParameters.txt")) ReportLoad(report);
        if (fs::exists(PathOf(report.Folder()) / "MotorNoise.txt")) ReportMotorNoise(report);
    }
    // Errors within a case are facts to compare, so they do not change the exit code.
    return 0;
}

// Report lines grouped by case.
std::map<std::string, std::vector<std::string>> ReadReport(const std::string& path) {
    // Opened as binary so that both systems see the same bytes; the "\r" that a Windows build
    // writes before the line feed is removed below.
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::map<std::string, std::vector<std::string>> cases;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tab = line.find('\t');
        // A line without a tab counts as a case name with one empty fact: substr(0, npos) is the
        // whole line.
        cases[line.substr(0, tab)].push_back(tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return cases;
}

// "case name: reason" per line; "#" starts a comment line.
std::map<std::string, std::string> ReadKnown(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::map<std::string, std::string> known;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Split at the first ": ", so the reason may contain more of them but the case name may
        // not.
        size_t colon = line.find(": ");
        if (colon == std::string::npos) throw std::runtime_error(path + ": no reason given in: " + line);
        // When a case is listed twice, the later reason holds.
        known[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return known;
}

int Compare(const std::string& first, const std::string& second, const std::string& knownPath) {
    auto a = ReadReport(first), b = ReadReport(second);
    auto known = ReadKnown(knownPath);
    // Names from both reports, so a case that only one of them holds is compared too.
    std::set<std::string> names;
    for (const auto& [name, lines] : a) names.insert(name);
    for (const auto& [name, lines] : b) names.insert(name);
    int unexplained = 0;
    for (const std::string& name : names) {
        // operator[] adds an empty list for a case this report lacks, so all lines of the other
        // side then count as different.
        const auto& linesA = a[name];
        const auto& linesB = b[name];
        auto reason = known.find(name);
        // The lists must agree in content, order and repetition. A listed case that agrees only
        // gives a note and does not affect the exit code.
        if (linesA == linesB) {
            if (reason != known.end())
                std::cout << "note: " << name << " is listed as a difference but reads the same\n";
            continue;
        }
        // An entry covers the whole case, whatever its lines say.
        if (reason != known.end()) {
            std::cout << "known difference: " << name << ": " << reason->second << '\n';
            continue;
        }
        ++unexplained;
        std::cout << "DIFFERENCE in " << name << ":\n";
        // Shows only lines the other side lacks altogether; lines that merely changed places are
        // not printed.
        for (const auto& line : linesA)
            if (std::find(linesB.begin(), linesB.end(), line) == linesB.end()) std::cout << "  - " << line << '\n';
        for (const auto& line : linesB)
            if (std::find(linesA.begin(), linesA.end(), line) == linesA.end()) std::cout << "  + " << line << '\n';
    }
    std::cout << names.size() << " cases, " << unexplained << " with unexplained differences\n";
    return unexplained == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    // argc and argv are replaced by this object's own, so it has to live until the end of main.
    platform::ProgramArguments utf8Arguments(argc, argv);
    argc = utf8Arguments.Argc();
    argv = utf8Arguments.Argv();
    try {
        std::string command = argc > 1 ? argv[1] : "";
        if (command == "run" && argc == 3) return Run(argv[2]);
        if (command == "text" && argc == 3) return ShowText(argv[2]);
        if (command == "compare" && argc == 5) return Compare(argv[2], argv[3], argv[4]);
        std::cerr << "usage: corpus_probe run CORPUS | compare A B KNOWN | text FILE\n";
        // 2 stands for wrong usage or a failure, apart from the 1 that Compare returns for
        // unexplained differences.
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "corpus_probe: " << error.what() << '\n';
        return 2;
    }
}
