#pragma once
// The recorder module's work: stands in the host for the module named in
// Recorder.txt, forwards every call to it unchanged, returns its results
// unchanged and writes every call to the recording.
//
// A session runs from the first call to Dispose: the first call of the
// process reads Recorder.txt, loads the module and creates the recording; the
// first call of every later session continues it. Dispose writes out what is
// queued and closes the file, so that the author may copy it at once. When the module cannot be loaded, the calls go
// to the runtime without an environment, and every frame returns its fail-safe
// record (the emergency brake); when the recording cannot be written, the
// calls still reach the module. Both are reported in Recorder.log beside
// Recorder.txt and on the debugger output (Windows) or standard error. The
// recording and Recorder.log replace only files of their own kind (LogFile);
// an earlier recording is kept as "<name>.1".
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ats_host_interface.h"
#include "runtime/ats_records.hpp"
#include "recording/recording_format.hpp"
#include "recording/recording_writer.hpp"

class HostModule;

namespace recording {
struct RecorderSettings {
    static constexpr const char* FileName = "Recorder.txt";
    static constexpr const char* DefaultRecording = "recording.sfrec";
    static constexpr const char* LogFileName = "Recorder.log";
    // The first line of Recorder.log begins so, followed by the recorder's path.
    static constexpr std::string_view LogFirstLine = "Recorder: The log of the recorder ";
    static constexpr uint64_t DefaultSizeLimit = 1024ull * 1024 * 1024;

    std::string Module;     // full path; empty when Recorder.txt names none
    std::string Recording;  // full path
    uint64_t SizeLimit = DefaultSizeLimit;

    // Reads Recorder.txt next to the running module (keys Module, Recording,
    // SizeLimit in MB), paths relative to that folder. Throws AtsError with the
    // message to report.
    static RecorderSettings Read();
};

class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The process's one recorder, made at the first call of an export.
    static Recorder& Instance();

    // The 16 calls of ATS_HOST_INTERFACE, forwarded and recorded.
#define ATS_DECLARE_CALL(ordinal, Name, Result, Parameters, Arguments) Result Name Parameters;
    ATS_HOST_INTERFACE(ATS_DECLARE_CALL)
#undef ATS_DECLARE_CALL

private:
    void Begin() noexcept;
    void StartRecording() noexcept;
    // To the debugger output or standard error, and to Recorder.log; also from the writing thread.
    void Report(const std::string& message) noexcept;
    // A problem of the writing thread, reported once per kind in the process.
    void ReportWriteProblem(WriteProblem problem, const std::string& message) noexcept;
    // The files an output of the recorder must never replace.
    platform::OutputOwnership Ownership(std::string_view marker, std::string_view kind) const;
    // True when the call goes to the runtime: there is no module, or the call
    // arrived while one is forwarded, so it came back through a chain of
    // recorders. That is reported once; the call is answered by the runtime
    // without an environment (the emergency brake), and from the host's next
    // call on the module is let go.
    bool ToRuntime() noexcept;
    template <class T>
    void Record(CallKind kind, const T& value) noexcept;
    void Record(CallKind kind) noexcept;
    // The call to the module, or without it to the runtime, then its record.
    template <class Argument>
    void Forward(CallKind kind, void (HostModule::*toModule)(Argument), void (*toRuntime)(Argument),
                 Argument argument) noexcept;
    void Forward(CallKind kind, void (HostModule::*toModule)(), void (*toRuntime)()) noexcept;

    bool _began = false;  // in a session: from the first call to Dispose
    bool _settingsRead = false;
    bool _forwarding = false;                      // a call is on its way to the module
    bool _chain = false;                           // a call came back while one was forwarded
    std::unique_ptr<platform::LogFile> _problems;  // Recorder.log
    std::mutex _reporting;                         // of Recorder.log, written by both threads
    std::atomic<uint32_t> _writeProblemsReported{0};  // one bit per WriteProblem
    RecorderSettings _settings;
    std::unique_ptr<HostModule> _module;
    bool _recordingStarted = false;
    std::unique_ptr<platform::LogFile> _file;  // open during a session
    uint64_t _recordBytes = 0;                 // of the sessions before this one
    bool _recordingEnded = false;
    std::unique_ptr<RecordingWriter> _writer;
    // The arrays as the module left them in the last recorded frame. Each frame
    // compares the host's arrays with them: on cache-line boundaries, so that
    // no load of a comparison spans two lines.
    alignas(64) std::array<int32_t, AtsArrayLength> _panelLeft{};
    alignas(64) std::array<int32_t, AtsArrayLength> _soundLeft{};
    alignas(64) std::array<int32_t, AtsArrayLength> _panelPassed{};
    alignas(64) std::array<int32_t, AtsArrayLength> _soundPassed{};
    std::array<char, MaximumRecord> _record{};
};
}  // namespace recording
