// Drives the recorder in-process, in front of the shipped module file of this
// build (copied into a scratch folder as SfAts.dll, with its settings beside
// it), through any sequence of the 16 calls, over a Recorder.txt generated
// from the input: its keys (Module, Recording, SizeLimit) in any spelling and
// encoding, repeated, missing or malformed, with values that name the
// recorder's own input files (Recorder.txt, the module, PluginParameters.txt,
// the recorder itself) or its other outputs (Recorder.log, the module's log),
// folders, devices and files of another kind. The module's settings may name
// its log file among the same paths. Between calls the recording may be
// removed or moved away, as an author does.
//
// Checked on every call: nothing crashes or trips a sanitizer; GetPluginVersion
// is 131072; every frame returns ConstantSpeed 0, the driver's reverser, and
// either the driver's brake and power or the emergency brake without traction.
// After every input: the input files and every file of another kind keep their
// bytes (the module file and the recorder its size and time); every file an
// output may have written is empty or begins with the marker of its own kind;
// and every recording there reads to its end without damage.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_checks.hpp"
#include "input_script.hpp"
#include "scratch_folder.hpp"
#include "platform/module_location.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_log_file.hpp"
#include "base/ats_module.hpp"
#include "host/host_module.hpp"
#include "recording/recorder.hpp"
#include "recording/recording_reader.hpp"

namespace {
namespace fs = std::filesystem;
using fuzz::Fail;
using fuzz::InputScript;
using fuzz::RepeatLastCalls;
using fuzz::Require;

int32_t Panel[256];
int32_t Sound[256];

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The scratch folder: the recorder's folder and the module's.
const fs::path& Folder() {
    static const fs::path folder = fuzz::NewScratchFolder("sfats-recorder-fuzz");
    return folder;
}

std::string Recorder() { return platform::ModuleFilePath(); }  // this program stands in for the recorder module

// The shipped settings and table, placed once; the parameter file may take further lines.
std::string ShippedParameters;

// The module as the harness calls it directly, past the recorder: it keeps the
// module loaded for the whole process and sets the state every input begins with.
HostModule& Module() {
    static HostModule module((Folder() / "SfAts.dll").string());
    return module;
}

// ---- Generated files -------------------------------------------------------

constexpr std::array<const char*, 6> HeaderLines = {
    "", "Version 1.0:utf-8", "version 1.0:shift_jis", "Version 1.0", "version 1.0:no-such-encoding", "Version 1,0"};
constexpr std::array<const char*, 3> LineEnds = {"\n", "\r\n", "\r"};

// Byte-order mark and code units of the file, from its ASCII text.
std::string Encode(InputScript& script, const std::string& text) {
    switch (script.InRange(0, 4)) {
        case 1: return "\xEF\xBB\xBF" + text;
        case 2: {
            std::string out = "\xFF\xFE";
            for (char c : text) out += {c, '\0'};
            return out;
        }
        case 3: return "\xFF\xFE" + text;  // a mark that does not match the bytes
        default: return text;
    }
}

// A file name without separators, so that no text of the input reaches outside the scratch folder.
std::string SafeName(InputScript& script) {
    std::string name = script.Text(12);
    for (char& c : name) c = "abcdefghijklmnopqrstuvwxyz.. _~"[static_cast<uint8_t>(c) % 31];
    return name;
}

// The recorder's own files and the module's, in other spellings; its other outputs; what it must leave alone.
std::string OutputPathValue(InputScript& script) {
    switch (script.InRange(0, 19)) {
        case 1: return "drive.sfrec";
        case 2: return "Recorder.txt";
        case 3: return "recorder.TXT..";
        case 4: return "PluginParameters.txt";
        case 5: return "StopPattern.csv";
        case 6: return "SfAts.dll";
        case 7: return "sfats.DLL  ";
        case 8: return Recorder();
        case 9: return "Recorder.log";
        case 10: return "sfats.log";
        case 11: return "foreign.txt";
        case 12: return "drive.sfrec.1";
        case 13: return ".";
        case 14: return "missing\\drive.sfrec";
        case 15: return "NUL";
        case 16: return "/dev/null";
        case 17: return "";
        case 18: return SafeName(script);
        case 19: return (Folder() / "MOVED.SFREC").string();
        default: return "recording.sfrec";
    }
}

std::string ModuleValue(InputScript& script) {
    switch (script.InRange(0, 10)) {
        case 1: return "sfats.DLL";
        case 2: return (Folder() / "SfAts.dll").string();
        case 3: return "missing.dll";
        case 4: return "PluginParameters.txt";  // no module
        case 5: return "Recorder.txt";
        case 6: return ".";
        case 7: return "";
        case 8: return Recorder();
        case 9: return "linked.dll";  // a hard link to the module
        case 10: return "SfAts.dll   ; the module";
        default: return "SfAts.dll";
    }
}

constexpr std::array<const char*, 11> SizeLimits = {"1", "2",          "0",   "-1",  "2147483647", "big",
                                                    "",  "2147483648", "1.5", " 3 ", "1024"};

std::string Key(InputScript& script, const char* canonical, const char* lower) {
    switch (script.InRange(0, 3)) {
        case 1: return std::string(lower) + "=";
        case 2: return std::string("  ") + canonical + "\t=  ";
        default: return std::string(canonical) + " = ";
    }
}

std::string RecorderText(InputScript& script) {
    std::string lineEnd = script.Pick(LineEnds);
    std::string text;
    if (std::string header = script.Pick(HeaderLines); !header.empty()) text += header + lineEnd;
    // Most files name the module first, so that the calls reach it.
    if (script.InRange(0, 3) != 0) text += "Module = SfAts.dll" + lineEnd;
    int lines = script.InRange(0, 6);
    for (int i = 0; i < lines; ++i) {
        switch (script.InRange(0, 7)) {
            case 0: text += Key(script, "Module", "module") + ModuleValue(script); break;
            case 1: text += "; a comment"; break;
            case 2: text += Key(script, "SizeLimit", "sizelimit") + script.Pick(SizeLimits); break;
            case 3: text += "[recorder]"; break;
            case 4: text += "Unknown = 1"; break;
            case 5: text += script.Text(24); break;
            default: text += Key(script, "Recording", "recording") + OutputPathValue(script); break;
        }
        text += lineEnd;
    }
    return Encode(script, text);
}

constexpr std::array<const char*, 4> LevelTexts = {"Information", "warning", "Error", "Verbose"};

std::string ParameterText(InputScript& script) {
    std::string text = ShippedParameters;
    int lines = script.InRange(0, 2);
    for (int i = 0; i < lines; ++i) {
        if (script.Bool())
            text += "LogFilePath = " + OutputPathValue(script) + "\n";
        else
            text += std::string("LogLevel = ") + script.Pick(LevelTexts) + "\n";
    }
    return text;
}

// ---- What stays where it is -----------------------------------------------

// Files the outputs must leave as they are: the inputs and the files of another kind.
std::map<fs::path, std::string>& Kept() {
    static std::map<fs::path, std::string> kept;
    return kept;
}

// The module file and the recorder: their size and time of last change.
std::pair<off_t, struct timespec> Stamp(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) Fail("stat", path.string());
    return {status.st_size, status.st_mtim};
}

std::vector<std::pair<fs::path, std::pair<off_t, struct timespec>>>& Stamped() {
    static std::vector<std::pair<fs::path, std::pair<off_t, struct timespec>>> stamped;
    return stamped;
}

void Place(const fs::path& path, const std::string& bytes, bool kept) {
    auto found = Kept().find(path);
    if (found != Kept().end() && found->second == bytes) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
    WriteBytes(path, bytes);
    if (kept) Kept()[path] = bytes;
}

// The paths an output of the recorder or the module may take, beside the inputs.
constexpr std::array<const char*, 7> OutputNames = {"recording.sfrec", "drive.sfrec", "drive.sfrec.1", "Recorder.log",
                                                    "sfats.log",       "MOVED.SFREC", "sfats.log.1"};

// What an input finds at one of the output paths: what the last left, nothing, an empty
// file, a file of another kind (which must stay), or a folder.
void PlaceOutput(InputScript& script, const fs::path& path) {
    std::error_code ignored;
    switch (script.InRange(0, 7)) {
        case 1:
            Kept().erase(path);
            fs::remove_all(path, ignored);
            break;
        case 2:
            Kept().erase(path);
            fs::remove_all(path, ignored);
            WriteBytes(path, "");
            break;
        case 3: Place(path, "the author's notes\r\n", true); break;
        case 4:
            Kept().erase(path);
            fs::remove_all(path, ignored);
            fs::create_directory(path, ignored);
            break;
        default: break;
    }
}

constexpr std::string_view RecorderLogLine = recording::RecorderSettings::LogFirstLine;
const std::string_view RecordingMarker(recording::Magic, sizeof recording::Magic);

void CheckFiles() {
    for (const auto& [path, bytes] : Kept()) Require(ReadBytes(path) == bytes, "an input file keeps its bytes", path.string());
    for (const auto& [path, stamp] : Stamped()) {
        auto now = Stamp(path);
        Require(now.first == stamp.first && now.second.tv_sec == stamp.second.tv_sec &&
                    now.second.tv_nsec == stamp.second.tv_nsec,
                "a module file stays as it is", path.string());
    }
    for (const char* name : OutputNames) {
        fs::path path = Folder() / name;
        std::error_code error;
        if (Kept().count(path) || !fs::is_regular_file(path, error)) continue;
        std::string bytes = ReadBytes(path);
        if (bytes.empty()) continue;
        bool own = bytes.starts_with(RecordingMarker) || bytes.starts_with(RecorderLogLine) ||
                   bytes.starts_with(AtsLogFile::FirstLine);
        Require(own, "an output writes only a file of its own kind", path.string());
        if (!bytes.starts_with(RecordingMarker)) continue;
        try {
            recording::RecordingReader reader(path.string());
            recording::RecordedCall call;
            while (reader.Next(call)) {
            }
            if (reader.DamagedEnd()) Fail("a recording ends undamaged", path.string() + ": " + *reader.DamagedEnd());
        } catch (const recording::RecordingError& error) {
            Fail("a recording reads", error.what());
        }
    }
}

// ---- Calls -----------------------------------------------------------------

struct Model {
    AtsVehicleSpec Spec{8, 5, 2, 7, 6};
    int32_t DriverReverser = 0;
    AtsHandles Ordered{};
    AtsVehicleState Vehicle{};
};
Model Known;
std::unique_ptr<recording::Recorder> Under;  // the recorder of this input

// The work one input may do. A session (up to Dispose) starts the writing thread
// anew, some milliseconds under the sanitizers, so their number is bounded too.
struct Budget {
    int64_t Calls;
    int64_t Frames;
    int64_t Sessions;
};
constexpr Budget InputBudget{4000, 1200, 4};
Budget Left = InputBudget;

bool Spent() { return Left.Calls <= 0 || Left.Frames <= 0 || Left.Sessions <= 0; }

// One call of the budget, unless it is spent.
bool TakeCall() {
    if (Spent()) return false;
    --Left.Calls;
    return true;
}

int32_t EmergencyBrake() {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{Known.Spec.BrakeNotches} + 1, 1, std::numeric_limits<int32_t>::max()));
}

void Frame(const AtsVehicleState& state, int32_t* panel = Panel, int32_t* sound = Sound) {
    --Left.Frames;
    Known.Vehicle = state;
    AtsHandles handles = Under->Elapse(state, panel, sound);
    Require(handles.ConstantSpeed == 0, "ConstantSpeed is 0");
    Require(handles.Reverser == Known.DriverReverser, "the reverser is the driver's");
    bool passes = handles.Brake == Known.Ordered.Brake && handles.Power == Known.Ordered.Power;
    bool brakes = handles.Brake == EmergencyBrake() && handles.Power == 0;
    Require(passes || brakes, "a frame returns the driver's positions or the emergency brake without traction");
}

int32_t AnyInt(InputScript& script, int32_t low, int32_t high) {
    switch (script.InRange(0, 7)) {
        case 0: return std::numeric_limits<int32_t>::min();
        case 1: return std::numeric_limits<int32_t>::max();
        default: return script.InRange(low, high);
    }
}

void SetVehicleSpec(const AtsVehicleSpec& spec) {
    Under->SetVehicleSpec(spec);
    Known.Spec = spec;
    Known.DriverReverser = 0;
    Known.Ordered = AtsHandles{};
}

// Frames of one length; the cab may rewrite the panel every frame, which makes records large.
struct Run {
    uint32_t Frames;
    int32_t Step;
    bool Cab;

    void operator()() const {
        AtsVehicleState state = Known.Vehicle;
        for (uint32_t i = 0; i < Frames && !Spent(); ++i) {
            state.Time = static_cast<int32_t>(static_cast<uint32_t>(state.Time) + static_cast<uint32_t>(Step));
            state.Speed = 40.0f;
            state.Location += 40.0 / 3600.0 * Step;
            if (Cab)
                for (int32_t e = 0; e < 240; ++e) Panel[e] = static_cast<int32_t>(i) * 7 + e;
            Frame(state);
        }
    }
};

void MoveRecording(const char* to) {
    std::error_code ignored;
    for (const char* name : {"recording.sfrec", "drive.sfrec"}) {
        fs::path path = Folder() / name;
        if (Kept().count(path) || (to != nullptr && Kept().count(Folder() / to))) continue;
        if (to == nullptr)
            fs::remove(path, ignored);
        else
            fs::rename(path, Folder() / to, ignored);
    }
}

using Call = std::function<void()>;

Call NextCall(InputScript& script, const std::vector<Call>& calls) {
    switch (script.InRange(0, 16)) {
        case 0: return [] { Under->Load(); };
        case 1:
            return [] {
                --Left.Sessions;
                Under->Dispose();
            };
        case 2: return [] { Require(Under->GetPluginVersion() == 0x00020000, "GetPluginVersion returns 131072"); };
        case 3: {
            AtsVehicleSpec spec{AnyInt(script, -1, 12), AnyInt(script, -1, 8), AnyInt(script, -1, 12),
                                AnyInt(script, -1, 12), AnyInt(script, 0, 16)};
            return [spec] { SetVehicleSpec(spec); };
        }
        case 4: {
            int32_t position = AnyInt(script, -1, 3);
            return [position] { Under->Initialize(position); };
        }
        case 5: {
            AtsVehicleState state{};
            state.Location = script.Raw<double>();
            state.Speed = script.Raw<float>();
            state.Time = script.Any<int32_t>();
            return [state] { Frame(state); };
        }
        case 6: {
            constexpr std::array<int32_t, 4> steps = {20, 16, 1000, -5};
            Run run{std::max<uint32_t>(1, script.Count(60000)), script.Pick(steps), script.InRange(0, 3) == 0};
            return run;
        }
        case 7: {
            int32_t position = AnyInt(script, -1, 9);
            return [position] {
                Under->SetPower(position);
                Known.Ordered.Power = position;
            };
        }
        case 8: {
            int32_t position = AnyInt(script, -1, 10);
            return [position] {
                Under->SetBrake(position);
                Known.Ordered.Brake = position;
            };
        }
        case 9: {
            int32_t position = AnyInt(script, -2, 2);
            return [position] {
                Under->SetReverser(position);
                Known.DriverReverser = position;
            };
        }
        case 10: {
            int32_t key = AnyInt(script, -1, 16);
            bool down = script.Bool();
            return [key, down] { down ? Under->KeyDown(key) : Under->KeyUp(key); };
        }
        case 11: {
            int32_t value = AnyInt(script, -1, 10);
            switch (script.InRange(0, 3)) {
                case 0: return [value] { Under->HornBlow(value); };
                case 1: return [] { Under->DoorOpen(); };
                case 2: return [] { Under->DoorClose(); };
                default: return [value] { Under->SetSignal(value); };
            }
        }
        case 12: {
            AtsBeaconData beacon{AnyInt(script, -1, 62), AnyInt(script, -1, 3),
                                 static_cast<float>(script.InRange(-5, 900)), AnyInt(script, -300, 300)};
            return [beacon] { Under->SetBeaconData(beacon); };
        }
        case 13: {
            bool withPanel = script.Bool();
            return [withPanel] { Frame(Known.Vehicle, withPanel ? Panel : nullptr, withPanel ? nullptr : Sound); };
        }
        // The author takes the recording away, during a session or after Dispose.
        case 14:
            return script.Bool() ? Call([] { MoveRecording(nullptr); }) : Call([] { MoveRecording("MOVED.SFREC"); });
        default: return RepeatLastCalls(script, calls, TakeCall);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::KeepStandardError();
    const fs::path& folder = Folder();
    fs::path built = SFATS_FUZZ_MODULE;
    fs::copy_file(built, folder / "SfAts.dll");
    fs::create_hard_link(folder / "SfAts.dll", folder / "linked.dll");
    ShippedParameters = ReadBytes(built.parent_path() / "PluginParameters.txt");
    // The shipped file names its table stop_pattern.txt: placed under that name and kept.
    Place(folder / "stop_pattern.txt", ReadBytes(built.parent_path() / "stop_pattern.txt"), true);
    Place(folder / "StopPattern.csv", "0,0\n50,25\n", true);
    Place(folder / "foreign.txt", "the author's notes\r\n", true);
    Module();
    Stamped() = {{folder / "SfAts.dll", Stamp(folder / "SfAts.dll")}, {Recorder(), Stamp(Recorder())}};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    InputScript script(bytes, size);
    const fs::path& folder = Folder();
    Place(folder / "Recorder.txt", RecorderText(script), true);
    Place(folder / "PluginParameters.txt", ParameterText(script), true);
    for (const char* name : OutputNames) PlaceOutput(script, folder / name);
    AtsModule::SetModulePath((folder / "SfAtsRecorder.dll").string());

    // Both the module and the recorder's own runtime (which answers when there is no
    // module) begin every input with the same vehicle data.
    Known = Model{};
    Module().SetVehicleSpec(Known.Spec);
    AtsCore::SetVehicleSpec(Known.Spec);
    Left = InputBudget;
    Under = std::make_unique<recording::Recorder>();

    if (script.InRange(0, 3) != 0) {
        Under->Load();
        SetVehicleSpec(AtsVehicleSpec{8, 5, 2, 7, 6});
        Under->Initialize(0);
    }
    std::vector<Call> calls;
    bool disposes = script.InRange(0, 3) != 0;  // else the host ends without Dispose
    while (script.Remaining() > 0) calls.push_back(NextCall(script, calls));
    for (const Call& call : calls) {
        if (Spent()) break;
        --Left.Calls;
        call();
    }
    if (disposes) Under->Dispose();
    Under.reset();
    Module().Dispose();
    CheckFiles();
    return 0;
}
