#include "runtime/ats_log_file.hpp"

#include <array>
#include <exception>
#include <memory>

#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_plugin_parameters.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/environment.hpp"
#include "platform/fault_report.hpp"
#include "platform/file_system.hpp"
#include "platform/locale.hpp"
#include "platform/log_file.hpp"
#include "runtime/ats_module.hpp"

namespace {
constexpr std::string_view LineEnd = "\r\n";
constexpr std::array<std::string_view, 4> LevelNames = {"Information", "Warning", "Error", "Verbose"};

struct OpenLogFile {
    std::unique_ptr<platform::LogFile> File;
    uint64_t Written = 0;
    bool Full = false;
};

OpenLogFile& Current() {
    static OpenLogFile current;
    return current;
}

std::string_view NameOf(LogLevelType level) {
    auto index = static_cast<size_t>(static_cast<int32_t>(level));
    return index < LevelNames.size() ? LevelNames[index] : std::string_view("Log");
}

// Writes one piece, counting it; false once the cap would be passed.
bool Append(OpenLogFile& log, std::string_view bytes) noexcept {
    if (!log.File->Write(bytes)) return false;
    log.Written += bytes.size();
    return true;
}

void WriteLine(std::string_view level, std::string_view message) noexcept {
    OpenLogFile& log = Current();
    if (!log.File || log.Full) return;
    constexpr std::string_view Notice = "Warning: AtsLogFile: The log file has reached its size limit; later lines are dropped.";
    uint64_t size = level.size() + 2 + message.size() + LineEnd.size();
    if (log.Written + size + Notice.size() + LineEnd.size() > AtsLogFile::MaximumSize) {
        log.Full = true;
        if (Append(log, Notice)) Append(log, LineEnd);
        return;
    }
    // One write for an ordinary line, so that a reader never sees half of one.
    std::array<char, 1024> buffer;
    if (size <= buffer.size()) {
        size_t at = 0;
        for (std::string_view piece : {level, std::string_view(": "), message, LineEnd}) {
            piece.copy(buffer.data() + at, piece.size());
            at += piece.size();
        }
        Append(log, std::string_view(buffer.data(), at));
        return;
    }
    if (Append(log, level) && Append(log, ": ") && Append(log, message)) Append(log, LineEnd);
}

void FileOutput(LogLevelType level, std::string_view message) noexcept { WriteLine(NameOf(level), message); }

std::string_view TrimBlanks(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}
}  // namespace

std::optional<LogLevelType> AtsLogFile::LevelNamed(std::string_view value) {
    std::string folded = platform::FoldCase(TrimBlanks(value));
    for (size_t i = 0; i < LevelNames.size(); ++i)
        if (folded == platform::FoldCase(LevelNames[i])) return static_cast<LogLevelType>(static_cast<int32_t>(i));
    return std::nullopt;
}

void AtsLogFile::Stop() noexcept {
    AtsDebug::SetFileOutput(nullptr, LogLevelType::Error);
    Current() = OpenLogFile{};
}

void AtsLogFile::Start(const AtsPluginParameters& parameters) {
    std::optional<std::string> path = parameters.FindParameter(PathKey);
    std::optional<std::string> level = parameters.FindParameter(LevelKey);
    if (path) Open(Destination(*path), level ? std::optional<std::string_view>(*level) : std::nullopt);
}

void AtsLogFile::StartFromParameterText() noexcept {
    // Called while Load's own error is on its way: nothing here may replace it.
    try {
        std::string text = AtsStorage::ReadText(std::string(AtsPluginParameters::PluginParametersFileName));
        // The INI rules of the parser, without its refusal of repeated keys: the first one counts.
        const std::string defaultSection = platform::ToLowerUser(AtsModule::ModuleName());
        const std::string pathKey = platform::ToLowerUser(PathKey), levelKey = platform::ToLowerUser(LevelKey);
        std::string section;
        std::optional<std::string> path, level;
        AtsParser::Parse(text, [&](std::string_view line) {
            if (line.front() == '[') {
                section = AtsParser::SectionName(line);
                return;
            }
            size_t equals = line.find('=');
            if (equals == std::string_view::npos || section != defaultSection) return;
            std::string key = platform::ToLowerUser(line.substr(0, equals));
            if (key == pathKey && !path) path = std::string(line.substr(equals + 1));
            if (key == levelKey && !level) level = std::string(line.substr(equals + 1));
        });
        if (path) Open(Destination(*path), level ? std::optional<std::string_view>(*level) : std::nullopt);
    } catch (...) {
        // The text cannot be read (or not far enough): no key, no file.
    }
}

std::string AtsLogFile::Destination(std::string_view path) {
    if (std::optional<std::string> redirected = platform::EnvironmentValue(RedirectVariable)) return *redirected;
    return std::string(path);
}

void AtsLogFile::Open(std::string_view path, std::optional<std::string_view> levelText) {
    Stop();
    if (TrimBlanks(path).empty()) return;
    std::string pathText(path);
    std::string resolved = platform::IsPathRooted(pathText)
                               ? platform::NativePath(pathText)
                               : platform::NativePath(platform::JoinPath(AtsModule::ModuleDirectoryPath(), pathText));
    std::optional<LogLevelType> level = levelText ? LevelNamed(*levelText) : LogLevelType::Error;
    try {
        Current().File = std::make_unique<platform::LogFile>(resolved);
    } catch (const std::exception& error) {
        // The log is an aid: Load goes on without it, and says so where it can.
        std::string message = "AtsLogFile: The log file cannot be written: " + resolved + ": " + error.what();
        AtsDebug::LogWarning(message);
        platform::ReportFault(message);
        return;
    }
    AtsDebug::SetFileOutput(FileOutput, level.value_or(LogLevelType::Error));
    if (!level)
        WriteLine("Warning", "AtsLogFile: The LogLevel '" + std::string(*levelText) +
                                 "' is none of Information, Warning, Error, Verbose; Error is used.");
}
