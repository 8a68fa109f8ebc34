/*
 * Checks the settings file of a recorder folder by putting it through the settings reader itself,
 * and collects problems as findings instead of throwing them. CheckRecorderFolder looks at the
 * encoding, then the keys, then the settings and the module they name; RecorderReport turns the
 * result into text. The reads depend on the module path scope set up before them.
 */
#include "tools/simulator/recorder_folder_check.hpp"

#include <array>
#include <exception>
#include <string_view>

#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/file_system.hpp"
#include "platform/locale.hpp"
#include "recording/recorder.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/near_names.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/text_encoding_hints.hpp"

namespace simulator {
namespace {
constexpr std::array<std::string_view, 3> RecorderKeys = {"Module", "Recording", "SizeLimit"};

// A path that the platform call rejects with an exception counts as absent, so the check goes on.
bool Exists(const std::string& path) {
    try {
        return platform::IsExistingFile(path);
    } catch (const std::exception&) {
        return false;
    }
}

// Keys of Recorder.txt that the recorder does not read, with the one likely meant.
void CheckKeys(const std::string& text, int firstLine, std::vector<Finding>& findings) {
    AtsParser::ReadIni(text, firstLine, [&](const AtsIniLine& line) {
        if (line.What != AtsIniLine::Kind::Pair || line.Key.empty()) return;
        std::string_view cleaned = line.Line.Cleaned;
        // The message quotes the key from the cleaned line, while line.Key is the form compared.
        // Without a "=" find gives npos and substr keeps the whole line.
        std::string key(cleaned.substr(0, cleaned.find('=')));
        bool known = false;
        std::string_view nearest;
        // Starting at 3 limits suggestions to names at most two edits away: "modul" is one edit
        // from "module" and brings up Module. On a tie the earlier name stays.
        size_t best = 3;
        for (std::string_view name : RecorderKeys) {
            std::string lower = platform::ToLowerUser(name);
            if (lower == line.Key) known = true;
            size_t distance = EditDistance(lower, line.Key);
            if (distance < best) {
                best = distance;
                nearest = name;
            }
        }
        if (known) return;
        std::string message = "the recorder reads no key '" + key + "' (only Module, Recording and SizeLimit)";
        if (!nearest.empty()) message += "; did you mean '" + std::string(nearest) + "'?";
        findings.push_back(
            {Finding::Level::Warning, message,
             std::string(recording::RecorderSettings::FileName) + ":" + std::to_string(line.Line.Number)});
    });
}
}  // namespace

bool RecorderFolder::HasErrors() const {
    for (const auto& finding : Findings)
        if (finding.Severity == Finding::Level::Error) return true;
    return false;
}

std::optional<RecorderFolder> CheckRecorderFolder(const std::filesystem::path& folder) {
    const std::string fileName = recording::RecorderSettings::FileName;
    std::filesystem::path absolute = std::filesystem::absolute(folder).lexically_normal();
    std::string path = PathText(absolute / fileName);
    if (!Exists(path)) return std::nullopt;
    RecorderFolder result;
    result.Folder = absolute;
    // The recorder reads its settings next to its own file; any name in the folder stands for it.
    ModulePathScope modulePath(absolute / "SfAtsRecorder.dll");
    TextFileLayout layout = CheckTextEncoding(path, fileName, result.Findings);
    result.Encoding = layout.Encoding;
    try {
        // Neither read is given a folder, so both need modulePath to be still in scope. The keys
        // come first, so that their warnings are kept when Read throws.
        CheckKeys(AtsStorage::ReadText(fileName), layout.FirstBodyLine, result.Findings);
        recording::RecorderSettings settings = recording::RecorderSettings::Read();
        result.Recording = settings.Recording;
        if (Exists(settings.Module)) {
            // The setting is UTF-8 text; going through u8string keeps a path built from a plain
            // string from being read in the system's code page on Windows.
            result.Module = std::filesystem::path(std::u8string(settings.Module.begin(), settings.Module.end()));
        } else {
            std::filesystem::path module(std::u8string(settings.Module.begin(), settings.Module.end()));
            std::optional<std::string> near = NearFileName(module.parent_path(), PathText(module.filename()));
            result.Findings.push_back({Finding::Level::Error,
                                       "the module " + settings.Module +
                                           " that Recorder.txt names does not exist: the recorder brakes in every "
                                           "frame" +
                                           (near ? "; did you mean `" + *near + "`?" : std::string()),
                                       fileName});
        }
    } catch (const std::exception& error) {
        // Module stays empty here, and so does Recording when Read itself threw; RecorderReport
        // then leaves their lines out.
        result.Findings.push_back(
            {Finding::Level::Error,
             std::string(error.what()) + ": the recorder records nothing and brakes in every frame", fileName});
    }
    return result;
}

std::string RecorderReport(const RecorderFolder& recorder) {
    std::string text = "Recorder folder: " + PathText(recorder.Folder) + " (Recorder.txt read as " +
                       (recorder.Encoding.empty() ? std::string("nothing: it cannot be read") : recorder.Encoding) +
                       ")\n";
    for (const auto& finding : recorder.Findings)
        text += std::string(finding.Severity == Finding::Level::Error ? "  error:   " : "  warning: ") +
                finding.Line() + "\n";
    if (recorder.Module) text += "Module:          " + PathText(*recorder.Module) + ", checked below\n";
    if (!recorder.Recording.empty()) text += "Recording:       " + recorder.Recording + "\n";
    return text + "\n";
}
}  // namespace simulator
