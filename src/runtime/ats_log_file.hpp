#pragma once
// The opt-in log file. When the default section of the parameter file holds
// "LogFilePath" (relative to the module's directory, like every path), Load
// opens that file afresh and the module writes its log lines there, from the
// level "LogLevel" names (Error by default) upward: one line each, handed to the
// system as written, the file capped at MaximumSize bytes. Without the key no
// file is written.
//
// A program that runs the module for its own purposes (the checker, a replay)
// sets the environment variable RedirectVariable: the log then goes to the
// path it names instead (none when it is empty), so that the log of the
// author's drive stays as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ats_debug.hpp"

class AtsPluginParameters;

struct AtsLogFile {
    static constexpr std::string_view PathKey = "LogFilePath";
    static constexpr std::string_view LevelKey = "LogLevel";
    // At most this many bytes; a last line says when later lines are dropped.
    static constexpr uint64_t MaximumSize = 1024 * 1024;
    static constexpr std::string_view RedirectVariable = "SFATS_LOG_FILE";

    // The settings of the default section, from the parsed parameters.
    static void Start(const AtsPluginParameters& parameters);
    // The settings as far as the parameter file's text can be read, for a Load
    // whose parameter file did not parse (a repeated key or section): the first
    // LogFilePath and LogLevel of the default section. Nothing when the text
    // itself cannot be read.
    static void StartFromParameterText() noexcept;
    // Closes the file; later lines go nowhere.
    static void Stop() noexcept;

    // The level a LogLevel value names (letter case and surrounding blanks do
    // not matter), or nullopt.
    static std::optional<LogLevelType> LevelNamed(std::string_view value);

private:
    // LogFilePath's value, or where RedirectVariable sends the log instead.
    static std::string Destination(std::string_view path);
    static void Open(std::string_view path, std::optional<std::string_view> level);
};
