/*
 * Puts a recording layer between the host and a driven module: a host call first makes sure that a
 * session is open, then goes to the module or, failing that, to AtsCore, and is appended to the
 * recording once the answer is there. ToRuntime makes that choice and also notices a call that
 * comes back while another is being forwarded. Dispose closes the session, and the next call opens
 * another with the same settings and module. The calls share the flags, the record buffer and the
 * kept arrays without a lock, while Report and its once-per-kind mask are guarded for the writing
 * thread.
 */
#include "recording/recorder.hpp"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <exception>

#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/fault_report.hpp"
#include "platform/file_system.hpp"
#include "platform/module_location.hpp"
#include "platform/module_residence.hpp"
#include "runtime/ats_core.hpp"
#include "platform/ats_error.hpp"
#include "base/ats_module.hpp"
#include "host/host_module.hpp"

namespace recording {
namespace {
// The section that the keys of Recorder.txt, which has none, are read into.
constexpr const char* SettingsSection = "recorder";

// A path of Recorder.txt: relative to the recorder's folder, under the module's path rules.
// The blanks before a comment on the same line are no part of the path.
std::string BesideModule(std::string path) {
    // For a path of nothing but blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so
    // the whole string is erased.
    path.erase(path.find_last_not_of(" \t") + 1);
    return platform::ResolvePath(
        platform::IsPathRooted(path) ? path : platform::JoinPath(AtsModule::ModuleDirectoryPath(), path));
}

constexpr std::string_view LineEnd = "\r\n";

// An error's message as a sentence: some end with a full stop, some (a path) without one.
std::string Sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}
}  // namespace

RecorderSettings RecorderSettings::Read() {
    std::string text = AtsStorage::ReadText(FileName);
    AtsIni ini = AtsParser::ParseIni("[" + std::string(SettingsSection) + "]\n" + text, FileName);
    const AtsIni::Section section = ini[SettingsSection];
    RecorderSettings settings;
    std::optional<std::string_view> module = section.Find("module");
    if (!module || module->empty())
        throw KeyNotFoundError(std::string(FileName) +
                               ": The key 'module' is missing: name the module to drive, "
                               "for example 'Module = SfAts.dll'.");
    settings.Module = BesideModule(std::string(*module));
    // The recorder driving itself would call itself without end.
    std::error_code ignored;
    // This compares the files and not the spelling, so a second path to the same file is caught
    // too. On an error this overload returns false instead of throwing, so the path then passes
    // here and any trouble shows when the module is loaded.
    if (std::filesystem::equivalent(std::filesystem::u8path(settings.Module),
                                    std::filesystem::u8path(platform::ModuleFilePath()), ignored))
        throw InvalidArgumentError(std::string(FileName) + ": The key 'module' names the recorder itself: " +
                                   settings.Module + ". Name the protection module, for example 'Module = SfAts.dll'.");
    std::optional<std::string_view> recordingPath = section.Find("recording");
    // An empty value counts as a missing key, as it does for the module, but here it falls back to
    // the default name instead of throwing.
    settings.Recording = BesideModule(recordingPath && !recordingPath->empty() ? std::string(*recordingPath)
                                                                               : std::string(DefaultRecording));
    if (section.Find("sizelimit")) {
        int32_t megabytes = section.GetAsInt("sizelimit");
        if (megabytes < 1)
            throw FormatError(std::string(FileName) + ": The key 'sizelimit': The value '" +
                              std::string(section.GetAsString("sizelimit")) +
                              "' is not a number of megabytes from 1 on.");
        // The cast comes before the multiplication because the product soon leaves the range of
        // int32_t: 2048 MB is already 2147483648 bytes.
        settings.SizeLimit = static_cast<uint64_t>(megabytes) * 1024 * 1024;
    }
    return settings;
}

Recorder::Recorder() = default;

// A host that ends without Dispose: what is queued is still written.
Recorder::~Recorder() {
    if (_writer) _writer->Finish();
    // A chain of recorders found at the host's last call still holds this recorder
    // through the module: unloading it here would unload this recorder again from
    // inside its own unloading.
    if (_chain) (void)_module.release();
}

Recorder& Recorder::Instance() {
    static Recorder recorder;
    return recorder;
}

platform::OutputOwnership Recorder::Ownership(std::string_view marker, std::string_view kind) const {
    platform::OutputOwnership ownership{marker, kind, platform::FilesRead()};
    std::vector<std::string> inputs{platform::ModuleFilePath(), BesideModule(RecorderSettings::FileName)};
    // The module path is still empty when Begin asks for the ownership of Recorder.log, because
    // the settings are read after the log is opened. The module and its parameter file therefore
    // join the list only for the recording.
    if (!_settings.Module.empty()) {
        inputs.push_back(_settings.Module);
        std::string_view name = platform::LastPathComponent(_settings.Module);
        // Cutting the name off the end keeps the separator: "D:/train/Ats.dll" loses the 7
        // characters of "Ats.dll" and leaves "D:/train/", to which the file name can be added
        // directly.
        inputs.push_back(_settings.Module.substr(0, _settings.Module.size() - name.size()) + "PluginParameters.txt");
    }
    for (const std::string& input : inputs)
        if (auto identity = platform::IdentityOf(input)) ownership.Inputs.push_back({*identity, input});
    return ownership;
}

void Recorder::Report(const std::string& message) noexcept {
    // Building the line or writing it may throw, and this runs inside noexcept functions and on
    // the writing thread, where an escaping exception would end the process. A message that cannot
    // be delivered is dropped instead.
    try {
        std::string line = "Recorder: " + message;
        std::lock_guard<std::mutex> lock(_reporting);
        platform::ReportFault(line);
        // The pointer is null until Begin has opened the log, and stays so when that fails; the
        // message then goes to ReportFault alone.
        if (_problems) _problems->Write(line + std::string(LineEnd));
    } catch (...) {
    }
}

void Recorder::ReportWriteProblem(WriteProblem problem, const std::string& message) noexcept {
    uint32_t bit = 1u << static_cast<unsigned>(problem);
    // fetch_or returns the mask as it was before, so setting and testing are one atomic step. A
    // problem with the value 2 uses bit 4: the first call finds it clear and reports, later ones
    // find it set and stay silent. The enumerator values must stay below 32.
    if ((_writeProblemsReported.fetch_or(bit) & bit) == 0) Report(message);
}

// Every call comes through here, but two flags limit the work. _began lets only the first call of
// a session pass and is cleared by Dispose. _settingsRead holds for the whole process, so a later
// session neither reads changed settings nor retries a module that failed to load.
void Recorder::Begin() noexcept {
    if (_began) return;
    _began = true;
    if (!_settingsRead) {
        _settingsRead = true;
        // Recorder.log first, so that it tells of everything that follows. One per process.
        std::string logPath;
        try {
            logPath = BesideModule(RecorderSettings::LogFileName);
            _problems = std::make_unique<platform::LogFile>(
                logPath, platform::LogFile::Mode::Replace,
                Ownership(RecorderSettings::LogFirstLine, "a log file of the recorder"));
            _problems->Write(std::string(RecorderSettings::LogFirstLine) + platform::ModuleFilePath() +
                             std::string(LineEnd));
        } catch (const platform::OutputRefusedError& error) {
            Report(std::string("Recorder.log is not written: ") + logPath + " is left as it is: " + error.what() + ".");
        } catch (const std::exception& error) {
            Report("Recorder.log cannot be written: " + logPath + ": " + error.what());
        }
        try {
            _settings = RecorderSettings::Read();
            // The inner try keeps the settings when only the module fails to load, so the
            // recording still goes to the configured path with the configured limit. When Read
            // itself throws, nothing is assigned, _settings keeps its defaults, and the outer
            // handler has to fill in just the recording path.
            try {
                _module = std::make_unique<HostModule>(_settings.Module);
            } catch (const std::exception& error) {
                Report(Sentence(error.what()) + " Every frame applies the emergency brake.");
            }
        } catch (const std::exception& error) {
            Report(Sentence(error.what()) + " Every frame applies the emergency brake.");
            try {
                _settings.Recording = BesideModule(RecorderSettings::DefaultRecording);
            } catch (...) {
                // Without even a default path there is nowhere to write, and this makes
                // StartRecording return at once.
                _recordingEnded = true;
            }
        }
    }
    StartRecording();
}

void Recorder::StartRecording() noexcept {
    // A failure below sets this flag and leaves no writer, so Dispose does not recompute it and
    // later sessions do not try again.
    if (_recordingEnded) return;
    try {
        platform::OutputOwnership ownership =
            Ownership(std::string_view(Magic, sizeof Magic), "a recording of the recorder");
        // Only a recording begun by this process is appended to. In the first session the flag is
        // false, so a file already there is treated as an earlier recording and set aside below.
        if (_recordingStarted && platform::IsExistingFile(_settings.Recording))
            _file =
                std::make_unique<platform::LogFile>(_settings.Recording, platform::LogFile::Mode::Append, ownership);
        // A recording that the author moved away or emptied since the last Dispose starts afresh.
        if (!_file || _file->Size() == 0) {
            // An empty file that was opened for appending is closed before the same path is set
            // aside and opened anew.
            _file.reset();
            _recordingStarted = true;
            _recordBytes = 0;
            // Frames are stored as changes against these arrays, so a new recording starts from
            // all zeros. When appending they must stay as they are, since the next frame's changes
            // build on the last one recorded.
            _panelLeft.fill(0);
            _soundLeft.fill(0);
            if (std::optional<std::string> notKept = platform::KeepPreviousFile(_settings.Recording, ownership))
                Report("a new recording begins at " + _settings.Recording + "; " + *notKept + ".");
            _file =
                std::make_unique<platform::LogFile>(_settings.Recording, platform::LogFile::Mode::Replace, ownership);
            std::string header = RecordingHeader(_settings.Module);
            if (!_file->Write(header))
                throw platform::FileSystemError(_file->ReachedLimit()
                                                    ? "It would pass the file-size limit of this process."
                                                    : "The system refuses to write to it.");
        }
        // This comes before the writer is made, because its thread runs code of this module and
        // must not lose it through an unload.
        platform::KeepThisModuleLoaded();
        _writer = std::make_unique<RecordingWriter>(
            *_file, _settings.Recording, _settings.SizeLimit,
            [this](WriteProblem problem, const std::string& message) { ReportWriteProblem(problem, message); },
            _recordBytes);
    } catch (const platform::OutputRefusedError& error) {
        Report("the recording is not written: Recording names " + _settings.Recording + ", which is left as it is: " +
               error.what() + ". The calls still reach the module, but none is recorded.");
        _recordingEnded = true;
    } catch (const std::exception& error) {
        Report("cannot write the recording " + _settings.Recording + ": " + error.what() +
               " The calls still reach the module, but none is recorded.");
        _recordingEnded = true;
    }
}

void Recorder::Record(CallKind kind) noexcept {
    if (!_writer) return;
    char record = static_cast<char>(kind);
    _writer->Append(&record, 1);
}

template <class T>
void Recorder::Record(CallKind kind, const T& value) noexcept {
    if (!_writer) return;
    // Records with a value are built in the one shared buffer. A call that comes back during
    // forwarding returns before it reaches this point, so it cannot overwrite a record under
    // construction.
    RecordBuilder builder(_record.data());
    builder.Put(static_cast<uint8_t>(kind));
    builder.Put(value);
    _writer->Append(_record.data(), builder.Size());
}

namespace {
// Marks a call on its way to the module.
struct ForwardingScope {
    explicit ForwardingScope(bool& forwarding) : Forwarding(forwarding) { Forwarding = true; }
    // The destructor clears the flag on every way out of the block, also when an exception passes
    // through Load or Elapse. A flag left set would make the host's next call look like one that
    // came back. It does not restore an earlier value, so these scopes must not be nested.
    ~ForwardingScope() { Forwarding = false; }
    bool& Forwarding;
};
}  // namespace

// In a chain, the host's call sets _forwarding and enters the module, which calls this recorder
// again. That inner call finds the flag set, marks _chain and is answered by the runtime, while
// the outer one still returns the module's result. At the host's next call the flag is clear, so
// the module is disposed of and unloaded, and from then on the null _module alone decides.
bool Recorder::ToRuntime() noexcept {
    if (_forwarding) {
        if (!_chain)
            Report("the module " + _settings.Module + " leads back to this recorder (" + platform::ModuleFilePath() +
                   "): recorders that drive each other would call each other without end. The calls go to no module "
                   "from now on: every frame applies the emergency brake.");
        _chain = true;
        return true;
    }
    // Between the host's calls nothing of the chain runs, so the module that led back can go,
    // its session ended first (a recorder must not be left writing when the process ends).
    if (_chain && _module) {
        {
            // The module's Dispose may lead back here as well; with the flag set, that call is
            // answered by the runtime instead of being taken for a new one from the host.
            ForwardingScope forwarding(_forwarding);
            _module->Dispose();
        }
        _module.reset();
    }
    return !_module;
}

template <class Argument>
void Recorder::Forward(CallKind kind, void (HostModule::*toModule)(Argument), void (*toRuntime)(Argument),
                       Argument argument) noexcept {
    // A call that came back is answered before Begin and without a record, so the recording holds
    // only the host's own calls. ToRuntime is true whenever _forwarding is set; it is asked here
    // for its report and for marking the chain.
    if (_forwarding && ToRuntime()) return toRuntime(argument);
    Begin();
    // This question must follow Begin, which loads the module on the first call; before that,
    // _module is null and the call would go to the runtime.
    if (ToRuntime()) {
        toRuntime(argument);
    } else {
        ForwardingScope forwarding(_forwarding);
        ((*_module).*toModule)(argument);
    }
    // The record follows the call, so a call in which the process dies leaves none.
    Record(kind, argument);
}

void Recorder::Forward(CallKind kind, void (HostModule::*toModule)(), void (*toRuntime)()) noexcept {
    if (_forwarding && ToRuntime()) return toRuntime();
    Begin();
    if (ToRuntime()) {
        toRuntime();
    } else {
        ForwardingScope forwarding(_forwarding);
        ((*_module).*toModule)();
    }
    Record(kind);
}

void Recorder::Load() {
    if (_forwarding && ToRuntime()) return;
    Begin();
    // Without the module the runtime gets no environment: it keeps only the
    // vehicle data and the driver's reverser, and answers every frame with its
    // fail-safe record.
    if (!ToRuntime()) {
        ForwardingScope forwarding(_forwarding);
        _module->Load();
    }
    Record(CallKind::Load);
}

void Recorder::Dispose() {
    if (_forwarding && ToRuntime()) return;
    Begin();
    if (!ToRuntime()) {
        ForwardingScope forwarding(_forwarding);
        _module->Dispose();
    }
    // The record has to be queued before Finish, or the session's last call would be missing from
    // the file.
    Record(CallKind::Dispose);
    if (_writer) {
        _writer->Finish();
        // The count is taken before the writer is destroyed and is handed to the next session's
        // writer, which continues from it.
        _recordBytes = _writer->RecordBytes();
        // A recording removed meanwhile may start afresh at the next Load; any other end is for good.
        _recordingEnded = _writer->Ended() && !_writer->Removed();
        _writer.reset();
        _file.reset();
    }
    // From here on any call, even a second Dispose, opens a new session.
    _began = false;
}

int32_t Recorder::GetPluginVersion() {
    if (_forwarding && ToRuntime()) return AtsCore::GetPluginVersion();
    Begin();
    int32_t version = AtsCore::GetPluginVersion();
    if (!ToRuntime()) {
        ForwardingScope forwarding(_forwarding);
        version = _module->GetPluginVersion();
    }
    Record(CallKind::GetPluginVersion, version);
    return version;
}

void Recorder::SetVehicleSpec(AtsVehicleSpec vehicleSpec) {
    Forward(CallKind::SetVehicleSpec, &HostModule::SetVehicleSpec, &AtsCore::SetVehicleSpec, vehicleSpec);
}

void Recorder::Initialize(int32_t initialHandlePosition) {
    Forward(CallKind::Initialize, &HostModule::Initialize, &AtsCore::Initialize, initialHandlePosition);
}

namespace {
// The array as the host passed it: kept is the array as the module left it in
// the previous frame; when the host changed nothing, that is the passed array
// and nothing is copied (most frames), else the array is copied into copy.
const int32_t* Passed(const int32_t* array, const std::array<int32_t, AtsArrayLength>& kept,
                      std::array<int32_t, AtsArrayLength>& copy) {
    // The returned pointer is itself the answer: PutArray takes kept.data() to mean that the host
    // changed nothing and skips the first comparison.
    if (std::memcmp(array, kept.data(), sizeof kept) == 0) return kept.data();
    // The module writes into the same array, so the host's values must be set aside before the
    // call.
    std::memcpy(copy.data(), array, sizeof copy);
    return copy.data();
}

// The two change lists of one array (as passed, as left), and kept updated to the array as left.
void PutArray(RecordBuilder& builder, const int32_t* array, const int32_t* passed,
              std::array<int32_t, AtsArrayLength>& kept) {
    // A missing array still gets two empty lists, which keeps the record's layout the same, and
    // kept stays untouched for the next frame that has one.
    if (array == nullptr) {
        builder.Put(uint16_t{0});
        builder.Put(uint16_t{0});
        return;
    }
    uint16_t passedChanges = 0;
    if (passed == kept.data())
        builder.Put(uint16_t{0});
    else
        passedChanges = builder.PutChanges(kept.data(), passed);
    // This must run before kept is overwritten, because passed may point to kept itself and the
    // comparison would then find nothing. Example: kept holds 0, the host passes 0 and the module
    // leaves 1; the first list is empty, the second names that element, and kept becomes 1. With
    // both lists empty, kept already equals the array.
    uint16_t leftChanges = builder.PutChanges(passed, array);
    if (passedChanges != 0 || leftChanges != 0) std::memcpy(kept.data(), array, sizeof kept);
}
}  // namespace

AtsHandles Recorder::Elapse(AtsVehicleState vehicleState, int32_t* panel, int32_t* sound) {
    if (_forwarding && ToRuntime()) return AtsCore::Elapse(vehicleState, panel, sound);
    Begin();
    // This is decided once and used on both sides of the call, because the writer may end in
    // between, and a record needs the passed arrays that are captured only while recording.
    bool recording = _writer && !_writer->Ended();
    // The host's values must be captured before the module runs. A null array is kept away from
    // Passed, which would read from it.
    const int32_t* panelPassed = recording && panel ? Passed(panel, _panelLeft, _panelPassed) : nullptr;
    const int32_t* soundPassed = recording && sound ? Passed(sound, _soundLeft, _soundPassed) : nullptr;
    AtsHandles handles;
    if (ToRuntime()) {
        handles = AtsCore::Elapse(vehicleState, panel, sound);
    } else {
        ForwardingScope forwarding(_forwarding);
        handles = _module->Elapse(vehicleState, panel, sound);
    }
    if (!recording) return handles;
    RecordBuilder builder(_record.data());
    builder.Put(static_cast<uint8_t>(CallKind::Elapse));
    builder.Put(vehicleState);
    builder.Put(handles);
    // The flags tell a missing array from an unchanged one, since both are stored as two empty
    // lists.
    builder.Put(static_cast<uint8_t>((panel ? 0 : NoPanelArray) | (sound ? 0 : NoSoundArray)));
    PutArray(builder, panel, panelPassed, _panelLeft);
    PutArray(builder, sound, soundPassed, _soundLeft);
    _writer->Append(_record.data(), builder.Size());
    return handles;
}

void Recorder::SetPower(int32_t handlePosition) {
    // The handle, key, horn and signal calls share one signature, so a wrong pairing would still
    // compile. The kind and both functions must name the same call, or the recording would differ
    // from what the module received.
    Forward(CallKind::SetPower, &HostModule::SetPower, &AtsCore::SetPower, handlePosition);
}

void Recorder::SetBrake(int32_t handlePosition) {
    Forward(CallKind::SetBrake, &HostModule::SetBrake, &AtsCore::SetBrake, handlePosition);
}

void Recorder::SetReverser(int32_t handlePosition) {
    Forward(CallKind::SetReverser, &HostModule::SetReverser, &AtsCore::SetReverser, handlePosition);
}

void Recorder::KeyDown(int32_t keyIndex) {
    Forward(CallKind::KeyDown, &HostModule::KeyDown, &AtsCore::KeyDown, keyIndex);
}

void Recorder::KeyUp(int32_t keyIndex) { Forward(CallKind::KeyUp, &HostModule::KeyUp, &AtsCore::KeyUp, keyIndex); }

void Recorder::HornBlow(int32_t hornIndex) {
    Forward(CallKind::HornBlow, &HostModule::HornBlow, &AtsCore::HornBlow, hornIndex);
}

// The door calls carry no argument and use the other Forward, so their record is the kind byte
// alone.
void Recorder::DoorOpen() { Forward(CallKind::DoorOpen, &HostModule::DoorOpen, &AtsCore::DoorOpen); }

void Recorder::DoorClose() { Forward(CallKind::DoorClose, &HostModule::DoorClose, &AtsCore::DoorClose); }

void Recorder::SetSignal(int32_t signalIndex) {
    Forward(CallKind::SetSignal, &HostModule::SetSignal, &AtsCore::SetSignal, signalIndex);
}

void Recorder::SetBeaconData(AtsBeaconData beaconData) {
    Forward(CallKind::SetBeaconData, &HostModule::SetBeaconData, &AtsCore::SetBeaconData, beaconData);
}
}  // namespace recording
