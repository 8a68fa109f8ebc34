#pragma once
// The opt-in log file. When the default section of the parameter file holds
// "LogFilePath" (relative to the module's directory, like every path), the
// module writes its log lines there, from the level "LogLevel" names (Error by
// default) upward: one line each, handed to the system as written, the file
// capped at MaximumSize bytes (or less, before the process's file-size limit).
// Without the key no file is written.
//
// The file opens at the end of Load, after every input is read; the lines of
// Load until then wait in memory. It begins with its first line (FirstLine),
// which marks it as a log of the module: a file that is not one (and is not
// empty), a file that Load read, the module itself, a device, pipe or folder
// are left as they are, and Load goes on without the log. The previous log
// is kept as "<name>.1".
//
// A program that runs the module for its own purposes (the checker, a replay,
// a simulator run) sets the environment variable RedirectVariable: the log then
// goes to the path it names instead (none when it is empty), so that the log of
// the author's drive stays as it is. With RedirectLevelVariable set too, the
// program asks for the log itself: the file is written also without
// LogFilePath, from the level that variable names, whatever LogLevel says.
// With TraceVariable set (to anything), the behaviours add the trace lines
// that such a program reads back: what they decided, in full.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ats_debug.hpp"

class AtsPluginParameters;

struct AtsLogFile {
    static constexpr std::string_view PathKey = "LogFilePath";
    static constexpr std::string_view LevelKey = "LogLevel";
    // At most this many bytes; a last line says when later lines are dropped.
    static constexpr uint64_t MaximumSize = 1024 * 1024;
    // The first line of every log file begins so, followed by the module's path.
    static constexpr std::string_view FirstLine = "AtsLogFile: The log of the module ";
    static constexpr std::string_view RedirectVariable = "SFATS_LOG_FILE";
    static constexpr std::string_view RedirectLevelVariable = "SFATS_LOG_LEVEL";
    static constexpr std::string_view TraceVariable = "SFATS_LOG_TRACE";

    // True when the program running the module asks for trace lines (TraceVariable is set).
    static bool TraceRequested();

    // The settings of the default section, from the parsed parameters: the
    // lines of the level chosen are kept from now on, for the file that Open opens.
    static void Start(const AtsPluginParameters& parameters);
    // The settings as far as the parameter file's text can be read, for a Load
    // whose parameter file did not parse (a repeated key or section): the first
    // LogFilePath and LogLevel of the default section. Nothing when the text
    // itself cannot be read.
    static void StartFromParameterText() noexcept;
    // At the end of Load: opens the file that Start chose, under the rules
    // above, and writes the lines kept so far. When it is refused, says so in
    // a Warning line and on the debugger output (or standard error).
    static void Open() noexcept;
    // Closes the file; later lines go nowhere.
    static void Stop() noexcept;

    // The level a LogLevel value names (letter case and surrounding blanks do
    // not matter), or nullopt.
    static std::optional<LogLevelType> LevelNamed(std::string_view value);

private:
    // LogFilePath's value, or where RedirectVariable sends the log instead.
    static std::string Destination(std::string_view path);
    // Prepares the log for the configured path and level (either may be missing),
    // as a redirecting program asks.
    static void PrepareConfigured(const std::optional<std::string>& path, const std::optional<std::string>& level);
    static void Prepare(std::string_view path, std::optional<std::string_view> level);
};
