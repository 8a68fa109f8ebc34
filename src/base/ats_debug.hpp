#pragma once
// The module's log. Every level has one output, empty by default; in-process
// users (tests, tools) install receivers, and the opt-in log file (AtsLogFile)
// adds a second output from its own level upward. A message is only formatted
// when its level passes and an output takes it.
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

enum class LogLevelType : int32_t { Information = 0, Warning = 1, Error = 2, Verbose = 3 };

struct AtsDebug {
    using Receiver = std::function<void(LogLevelType, std::string_view)>;

    // Minimum level that passes; compared by numeric value.
    static inline LogLevelType OutputLogLevel = LogLevelType::Information;

    static void SetReceiver(LogLevelType level, Receiver receiver);
    // Installs one receiver for all four levels (an empty one clears them).
    static void SetReceiver(Receiver receiver);

    // The log file's output: every message from minimumLevel upward (numeric
    // order, as OutputLogLevel), besides the receivers; nullptr removes it.
    using FileOutput = void (*)(LogLevelType, std::string_view) noexcept;
    static void SetFileOutput(FileOutput output, LogLevelType minimumLevel);

    // True when a message of this level would reach a receiver or the file.
    static bool Passes(LogLevelType level);

    static void Log(std::string_view message, LogLevelType level);

    // Concatenates the parts (texts, whole and floating-point numbers in their
    // shortest ordinary decimal form) only when the level passes.
    template <class... Parts>
    static void Log(LogLevelType level, const Parts&... parts) {
        if (!Passes(level)) return;
        std::string message;
        (Append(message, parts), ...);
        Log(message, level);
    }
    template <class... Parts>
    static void LogInfo(const Parts&... parts) {
        Log(LogLevelType::Information, parts...);
    }
    template <class... Parts>
    static void LogWarning(const Parts&... parts) {
        Log(LogLevelType::Warning, parts...);
    }
    template <class... Parts>
    static void LogError(const Parts&... parts) {
        Log(LogLevelType::Error, parts...);
    }
    template <class... Parts>
    static void LogVerbose(const Parts&... parts) {
        Log(LogLevelType::Verbose, parts...);
    }

    template <class T>
    static void Append(std::string& out, const T& part) {
        if constexpr (std::is_same_v<T, bool>) {
            out += part ? "true" : "false";
        } else if constexpr (std::is_floating_point_v<T>) {
            // Ordinary decimal form (never an exponent), shortest digits that read back exactly.
            char buffer[400];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, part, std::chars_format::fixed);
            out.append(buffer, result.ptr);
        } else if constexpr (std::is_arithmetic_v<T>) {
            char buffer[32];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, part);
            out.append(buffer, result.ptr);
        } else {
            out += std::string_view(part);
        }
    }

private:
    static inline std::array<Receiver, 4> Receivers{};
    static inline FileOutput File = nullptr;
    static inline LogLevelType FileLevel = LogLevelType::Error;
};
