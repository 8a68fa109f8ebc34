/*
 * Runs one process-wide log that is off, pending or open. Prepare chooses path and level, marks
 * the log pending and registers FileOutput with AtsDebug. From then on lines pass through
 * WriteLine into Append, which collects them in memory until Open has created the file and writes
 * straight to it afterwards. Open puts the first line down and then the collected ones. WriteLine
 * measures a line against the limit first, holding back room for the closing notice, and drops
 * everything once Full is set. Stop switches the log off from any state.
 */
#include "runtime/ats_log_file.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "parameter_files/ats_parser.hpp"
#include "runtime/ats_plugin_parameters.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/environment.hpp"
#include "platform/fault_report.hpp"
#include "platform/file_identity.hpp"
#include "platform/file_system.hpp"
#include "platform/locale.hpp"
#include "platform/log_file.hpp"
#include "base/ats_module.hpp"

namespace {
constexpr std::string_view LineEnd = "\r\n";
// A name's position serves as its LogLevelType number in both NameOf and LevelNamed, so the order
// here has to match that enum.
constexpr std::array<std::string_view, 4> LevelNames = {"Information", "Warning", "Error", "Verbose"};
constexpr std::string_view Notice =
    "Warning: AtsLogFile: The log file has reached its size limit; later lines are dropped.";
// Kept free in the cap while the file is not open yet, for the lines that opening it adds.
constexpr uint64_t OpeningRoom = 1024;

// File null and Pending false means off: WriteLine then discards its lines. Assigning a fresh
// object closes the file, since File owns it.
struct OpenLogFile {
    std::unique_ptr<platform::LogFile> File;
    // From Start to Open: the file chosen, and the lines for it so far.
    bool Pending = false;
    std::string Path;
    std::string Lines;
    uint64_t Written = 0;  // bytes written or kept, the first line included
    uint64_t Limit = AtsLogFile::MaximumSize;
    bool Full = false;
};

OpenLogFile& Current() {
    static OpenLogFile current;
    return current;
}

std::string_view NameOf(LogLevelType level) {
    // A negative level turns into a huge size_t, so the one comparison below rejects both ends: -1
    // gives "Log", 1 gives "Warning".
    auto index = static_cast<size_t>(static_cast<int32_t>(level));
    return index < LevelNames.size() ? LevelNames[index] : std::string_view("Log");
}

// Writes or keeps one piece, counting it.
bool Append(OpenLogFile& log, std::string_view bytes) noexcept {
    if (log.File) {
        if (!log.File->Write(bytes)) return false;
    } else {
        // Growing the string can throw, and an exception leaving this noexcept function would end
        // the process, so a lack of memory becomes false.
        try {
            log.Lines += bytes;
        } catch (...) {
            return false;
        }
    }
    log.Written += bytes.size();
    return true;
}

// Ends the file with the notice. Below the process's file-size limit the author
// learns of it on the debugger output (or standard error) too.
void MarkFull(OpenLogFile& log) noexcept {
    // Append does not look at Full, so the notice still goes out after the flag has shut out
    // WriteLine.
    log.Full = true;
    if (Append(log, Notice)) Append(log, LineEnd);
    if (log.File && log.Limit < AtsLogFile::MaximumSize) {
        try {
            platform::ReportFault("AtsLogFile: The log file " + log.Path + " stops before the file-size limit of " +
                                  std::to_string(log.Limit) + " bytes of this process; later lines are dropped.");
        } catch (...) {
        }
    }
}

void WriteLine(std::string_view level, std::string_view message) noexcept {
    OpenLogFile& log = Current();
    if ((!log.File && !log.Pending) || log.Full) return;
    uint64_t size = level.size() + 2 + message.size() + LineEnd.size();
    // The notice and its line end take 86 + 2 bytes, so under the full 1048576 a line is accepted
    // while Written + size is at most 1048488. The first line that does not fit closes the log for
    // shorter ones too, so no gap appears in the middle.
    if (log.Written + size + Notice.size() + LineEnd.size() > log.Limit) return MarkFull(log);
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

std::string FirstLineText() { return std::string(AtsLogFile::FirstLine) + AtsModule::ModulePathWithFileName(); }

// Runs inside the noexcept Open, so a failing report is swallowed. Open calls Stop beforehand,
// which keeps the warning out of the abandoned log.
void Report(const std::string& message) noexcept {
    try {
        AtsDebug::LogWarning(message);
        platform::ReportFault(message);
    } catch (...) {
    }
}

// The kept lines, as far as they fit into room with the notice after them; whole lines only.
std::string_view Fitting(std::string_view lines, uint64_t room, bool& cut) {
    // The reserve is 88 bytes. With room 100 and 50 bytes of lines, only the first 12 are looked
    // at; if the lines end after bytes 8 and 20, the result is the first 8.
    uint64_t reserve = Notice.size() + LineEnd.size();
    cut = lines.size() + reserve > room;
    if (!cut) return lines;
    // Both numbers are unsigned, so without this exit the subtraction below would wrap to a huge
    // length.
    if (room < reserve) return {};
    std::string_view fits = lines.substr(0, static_cast<size_t>(room - reserve));
    size_t end = fits.rfind(LineEnd);
    return end == std::string_view::npos ? std::string_view() : fits.substr(0, end + LineEnd.size());
}
}  // namespace

std::optional<LogLevelType> AtsLogFile::LevelNamed(std::string_view value) {
    std::string folded = platform::FoldCase(TrimBlanks(value));
    for (size_t i = 0; i < LevelNames.size(); ++i)
        if (folded == platform::FoldCase(LevelNames[i])) return static_cast<LogLevelType>(static_cast<int32_t>(i));
    return std::nullopt;
}

bool AtsLogFile::TraceRequested() { return platform::EnvironmentValue(TraceVariable).has_value(); }

void AtsLogFile::Stop() noexcept {
    AtsDebug::SetFileOutput(nullptr, LogLevelType::Error);
    Current() = OpenLogFile{};
}

void AtsLogFile::Start(const AtsPluginParameters& parameters) {
    PrepareConfigured(parameters.FindParameter(PathKey), parameters.FindParameter(LevelKey));
}

void AtsLogFile::PrepareConfigured(const std::optional<std::string>& path, const std::optional<std::string>& level) {
    std::optional<std::string> redirected = platform::EnvironmentValue(RedirectVariable);
    std::optional<std::string> redirectedLevel = platform::EnvironmentValue(RedirectLevelVariable);
    // Both variables together override the parameter file. With RedirectVariable alone,
    // LogFilePath must still be present, and Destination merely swaps its path.
    if (redirected && redirectedLevel) {
        Prepare(*redirected, *redirectedLevel);
        return;
    }
    if (path) Prepare(Destination(*path), level ? std::optional<std::string_view>(*level) : std::nullopt);
}

void AtsLogFile::StartFromParameterText() noexcept {
    // Called while Load's own error is on its way: nothing here may replace it.
    try {
        std::string text = AtsStorage::ReadText(std::string(AtsPluginParameters::PluginParametersFileName));
        // The INI rules of the parser, without its refusal of repeated keys: the first one counts.
        const std::string defaultSection = platform::ToLowerUser(AtsModule::ModuleName());
        const std::string pathKey = platform::ToLowerUser(PathKey), levelKey = platform::ToLowerUser(LevelKey);
        std::optional<std::string> path, level;
        AtsParser::ReadIni(text, 1, [&](const AtsIniLine& line) {
            if (line.What != AtsIniLine::Kind::Pair || line.Section != defaultSection) return;
            if (line.Key == pathKey && !path) path = std::string(line.Value);
            if (line.Key == levelKey && !level) level = std::string(line.Value);
        });
        PrepareConfigured(path, level);
    } catch (...) {
        // The text cannot be read (or not far enough): no key, no file.
    }
}

std::string AtsLogFile::Destination(std::string_view path) {
    if (std::optional<std::string> redirected = platform::EnvironmentValue(RedirectVariable)) return *redirected;
    return std::string(path);
}

void AtsLogFile::Prepare(std::string_view path, std::optional<std::string_view> levelText) {
    // Closes any earlier log and discards its kept lines, also when the path turns out blank and
    // no new log begins.
    Stop();
    if (TrimBlanks(path).empty()) return;
    std::string pathText(path);
    OpenLogFile& log = Current();
    log.Path = platform::IsPathRooted(pathText)
                   ? platform::NativePath(pathText)
                   : platform::NativePath(platform::JoinPath(AtsModule::ModuleDirectoryPath(), pathText));
    log.Pending = true;
    // The first line is charged in advance as well. Open resets the count to 0 and then adds the
    // bytes really written.
    log.Written = FirstLineText().size() + LineEnd.size() + OpeningRoom;
    std::optional<LogLevelType> level = levelText ? LevelNamed(*levelText) : LogLevelType::Error;
    AtsDebug::SetFileOutput(FileOutput, level.value_or(LogLevelType::Error));
    // Written directly, because a Warning sent through AtsDebug would lie below the Error level
    // just set. levelText is present here, since its absence yields a level.
    if (!level)
        WriteLine("Warning", "AtsLogFile: The LogLevel '" + std::string(*levelText) +
                                 "' is none of Information, Warning, Error, Verbose; Error is used.");
}

void AtsLogFile::Open() noexcept {
    OpenLogFile& log = Current();
    if (!log.Pending) return;
    // With Pending cleared and File still null, WriteLine discards whatever is logged during the
    // opening steps.
    log.Pending = false;
    std::string lines = std::move(log.Lines);
    bool full = log.Full;
    try {
        platform::OutputOwnership ownership{FirstLine, "a log file of the module", platform::FilesRead()};
        std::string module = AtsModule::ModulePathWithFileName();
        // The module counts as an input, so a LogFilePath that names the module itself is refused.
        if (auto identity = platform::IdentityOf(module)) ownership.Inputs.push_back({*identity, module});
        // Has to come before the Replace open, which would otherwise destroy the previous log.
        std::optional<std::string> notKept = platform::KeepPreviousFile(log.Path, ownership);
        try {
            log.File = std::make_unique<platform::LogFile>(log.Path, platform::LogFile::Mode::Replace, ownership);
        } catch (const platform::OutputRefusedError& error) {
            // Copied first, because Stop resets the object that log refers to, path included.
            std::string path = log.Path;
            Stop();
            Report("AtsLogFile: The log file is not written: " + std::string(PathKey) + " names " + path +
                   ", which is left as it is: " + error.what() + ".");
            return;
        } catch (const std::exception& error) {
            std::string path = log.Path;
            Stop();
            Report("AtsLogFile: The log file cannot be written: " + path + ": " + error.what());
            return;
        }
        log.Written = 0;
        log.Limit = std::min(MaximumSize, log.File->Room());
        log.Full = false;
        std::string first = FirstLineText() + std::string(LineEnd);
        if (first.size() + Notice.size() + LineEnd.size() > log.Limit || !Append(log, first)) return MarkFull(log);
        if (notKept) WriteLine("Warning", "AtsLogFile: A new log begins at " + log.Path + "; " + *notKept + ".");
        if (log.Full) return;
        bool cut = false;
        // The min keeps the unsigned difference at 0 instead of letting it wrap when Written has
        // passed the limit.
        Append(log, Fitting(lines, log.Limit - std::min(log.Limit, log.Written), cut));
        if (cut || full) MarkFull(log);
    } catch (const std::exception& error) {
        // A path that several entries match in letter case, or no memory left: no log, Load goes on.
        std::string path = log.Path;
        Stop();
        Report("AtsLogFile: The log file cannot be written: " + path + ": " + error.what());
    } catch (...) {
        Stop();
    }
}
