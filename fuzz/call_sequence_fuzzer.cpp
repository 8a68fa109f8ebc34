// Drives the 16 entry points of the shipped module in-process, in any order and
// with any arguments, over parameter files and stop-pattern tables generated
// from the input and written into a scratch module directory.
//
// An input is a script read front to back (fuzz/input_script.hpp): the two
// files, then calls. Counts take one byte on a logarithmic scale and a Repeat
// step runs earlier steps again, repeats included, so a few hundred bytes stand
// for tens of thousands of frames and for files of megabytes; a budget of calls
// and frames bounds the time one input takes.
//
// The parameter file may name a log file (LogFilePath, LogLevel): a file of
// its own, or the input files themselves, the module, a folder or a device.
//
// Checked on every call: nothing crashes or trips a sanitizer; GetPluginVersion
// is constant; every frame returns ConstantSpeed 0 and the driver's reverser (the
// latest SetReverser since the latest SetVehicleSpec); a frame the module cannot
// run (fail-safe, no environment, no vehicle data yet) returns the emergency
// brake and no traction; a frame it runs returns the driver's brake and power,
// or the emergency brake with no traction; entering the fail-safe state writes
// an Error line. The emergency brake is worked out here from the vehicle data,
// not with the module's arithmetic. After every input both input files hold
// exactly what was placed.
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
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_checks.hpp"
#include "input_script.hpp"
#include "scratch_folder.hpp"
#include "module/module_behaviours.hpp"
#include "platform/file_system.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_debug.hpp"
#include "runtime/ats_log_file.hpp"
#include "base/ats_module.hpp"

namespace {
namespace fs = std::filesystem;
using fuzz::Fail;
using fuzz::InputScript;
using fuzz::RepeatLastCalls;
using fuzz::Require;

// The host's arrays: alive for the whole process, since the module keeps the
// binding of the last frame; globals carry redzones, so a write past an end is reported.
int32_t Panel[256];
int32_t Sound[256];

const fs::path& ModuleDirectory() {
    static const fs::path folder = fuzz::NewScratchFolder("sfats-fuzz");
    return folder;
}

// ---- Text files -----------------------------------------------------------

// The largest file generated (before encoding): long lines and long tables,
// yet a Load of it takes milliseconds, not seconds, under the sanitizers.
constexpr size_t MaximumFileText = size_t{1} << 13;

constexpr std::array<const char*, 9> HeaderLines = {"",
                                                    "Version 1.0",
                                                    "Version 1.0:utf-8",
                                                    "Version 1.0:shift_jis",
                                                    "version 1.0:",
                                                    "version 1.0:no-such-encoding",
                                                    "Version 1,0:utf-8",
                                                    "version 2.0:utf-16",
                                                    "version 1.0: utf-8"};

constexpr std::array<const char*, 3> LineEnds = {"\n", "\r\n", "\r"};

// Byte-order mark and code units of the file, from the ASCII-and-UTF-8 text.
std::string Encode(InputScript& script, const std::string& text) {
    switch (script.InRange(0, 6)) {
        case 1: return "\xEF\xBB\xBF" + text;
        case 2: {  // UTF-16 little-endian, one code unit per byte
            std::string out = "\xFF\xFE";
            for (char c : text) out += {c, '\0'};
            return out;
        }
        case 3: {  // UTF-16 big-endian
            std::string out = "\xFE\xFF";
            for (char c : text) out += {'\0', c};
            return out;
        }
        case 4: {  // UTF-32 little-endian
            std::string out("\xFF\xFE\0\0", 4);
            for (char c : text) out += std::string{c, '\0', '\0', '\0'};
            return out;
        }
        case 5: {  // UTF-32 big-endian
            std::string out("\0\0\xFE\xFF", 4);
            for (char c : text) out += std::string{'\0', '\0', '\0', c};
            return out;
        }
        case 6: return "\xFF\xFE" + text;  // a mark that does not match the bytes
        default: return text;
    }
}

// Appends line (and the line end) times times, as far as the file may grow.
void AppendLines(std::string& text, const std::string& line, const std::string& lineEnd, uint32_t times) {
    for (uint32_t i = 0; i < times && text.size() + line.size() + lineEnd.size() <= MaximumFileText; ++i)
        text += line + lineEnd;
}

constexpr std::array<const char*, 17> ParameterKeys = {"WhiteLamp",
                                                       "RedLamp",
                                                       "LineE4",
                                                       "LineA4",
                                                       "Bell",
                                                       "Chime",
                                                       "ChimeLeft",
                                                       "ChimeRight",
                                                       "Long",
                                                       "Short",
                                                       "SpeedLimitBySignal",
                                                       "SpeedLimitImmediately",
                                                       "SpeedLimitByPoint",
                                                       "IllegalDeparturePreventionTimerStart",
                                                       "IllegalDeparturePrevention",
                                                       "InitializationMode",
                                                       "StStopPatternTablePath"};

constexpr std::array<const char*, 26> NumberTexts = {
    "0",   "1",   "2",  "21",         "22",         "25",          "50",  "55",  "56",  "60", "61", "241", "242",
    "255", "256", "-1", "2147483647", "2147483648", "-2147483649", " 7 ", "1.5", "abc", "",   "+3", "1e3", "\xD9\xA3"};

constexpr std::array<const char*, 9> SectionHeaders = {"[SfAts.dll]", "[sfats.DLL]",  "[ SfAts.dll ]",
                                                       "[Other]",     "[]",           "[SfAts.dll",
                                                       "SfAts.dll]",  "[Sf|Ats.dll]", "[SfAts.dll]   ; the module"};

std::string TablePathValue(InputScript& script) {
    switch (script.InRange(0, 8)) {
        case 1: return "missing.csv";
        case 2: return (ModuleDirectory() / "StopPattern.csv").string();
        case 3: return "";
        case 4: return ".";
        case 5: return "StopPattern.csv  ";
        case 6: return "C:\\StopPattern.csv";
        case 7: return "sub\\StopPattern.csv";
        case 8: return script.Text(24);
        default: return "StopPattern.csv";
    }
}

// Where the log file goes: a file of its own, or one that it must leave as it is
// (the module's own input files in every spelling, the module, a folder, devices).
std::string LogPathValue(InputScript& script) {
    switch (script.InRange(0, 13)) {
        case 1: return "PluginParameters.txt";
        case 2: return "pluginPARAMETERS.txt..";
        case 3: return "StopPattern.csv";
        case 4: return (ModuleDirectory() / "stoppattern.CSV").string();
        case 5: return "SfAts.dll";
        case 6: return ".";
        case 7: return "sub\\..\\StopPattern.csv";
        case 8: return "NUL";
        case 9: return "/dev/null";
        case 10: return "missing\\sfats.log";
        case 11: return "";
        case 12: return script.Text(24);
        case 13: return "sfats.log.1";
        default: return "sfats.log";
    }
}

constexpr std::array<const char*, 6> LevelTexts = {"Information", "warning", " ERROR ", "Verbose", "Debug", ""};

std::string ParameterLine(InputScript& script) {
    switch (script.InRange(0, 10)) {
        case 9: return std::string(script.Bool() ? "LogFilePath = " : "logfilepath=") + LogPathValue(script);
        case 10: return std::string("LogLevel = ") + script.Pick(LevelTexts);
        case 0: return script.Pick(SectionHeaders);
        case 1: return "; comment";
        case 2: return script.Text(48);
        case 3: return std::string(script.Count(MaximumFileText), 'x');
        case 4: return std::string("StStopPatternTablePath=") + TablePathValue(script);
        case 5:
            return std::string(script.Pick(ParameterKeys)) + " = " + std::string(script.Count(MaximumFileText), '7');
        default: {
            std::string key = script.Pick(ParameterKeys);
            if (script.Bool()) key = "  " + key + "\t";
            return key + "=" +
                   (script.Bool() ? std::string(script.Pick(NumberTexts)) : std::to_string(script.Any<int32_t>()));
        }
    }
}

std::string ParameterFile(InputScript& script) {
    std::string lineEnd = script.Pick(LineEnds);
    std::string text;
    if (std::string header = script.Pick(HeaderLines); !header.empty()) text += header + lineEnd;
    // The usual file: the default section holding the table path, then further lines.
    if (script.InRange(0, 3) != 3)
        text += "[SfAts.dll]" + lineEnd + "StStopPatternTablePath = StopPattern.csv" + lineEnd;
    int groups = script.InRange(0, 12);
    for (int i = 0; i < groups; ++i) {
        std::string line = ParameterLine(script);
        AppendLines(text, line, lineEnd, std::max<uint32_t>(1, script.Count(MaximumFileText)));
    }
    return Encode(script, text);
}

constexpr std::array<const char*, 16> TableNumbers = {"0",   "10",  "20",  "50", "100", "200",   "-5", "1e3",
                                                      "nan", "inf", "abc", "",   "1.5", "1e400", "-0", "25"};

// Rows of a long table: distances from first in steps (0: one distance over
// and over), each row's speeds changing by slope from speed.
void TableRamp(InputScript& script, std::string& text, const std::string& lineEnd) {
    int32_t first = script.InRange(-10, 1000);
    int32_t step = script.InRange(0, 250);
    int32_t speed = script.InRange(0, 160);
    int32_t slope = script.InRange(-3, 3);
    int columns = script.InRange(1, 4);
    uint32_t rows = script.Count(MaximumFileText);
    for (uint32_t row = 0; row < rows && text.size() < MaximumFileText; ++row) {
        text += std::to_string(first + static_cast<int64_t>(row) * step);
        for (int c = 0; c < columns; ++c) text += "," + std::to_string(speed + static_cast<int64_t>(row) * slope + c);
        text += lineEnd;
    }
}

std::string StopPatternTable(InputScript& script) {
    std::string lineEnd = script.Pick(LineEnds);
    std::string text;
    if (std::string header = script.Pick(HeaderLines); !header.empty()) text += header + lineEnd;
    if (script.InRange(0, 3) != 3)
        text += "0,0" + lineEnd + "50,25" + lineEnd + "100,35" + lineEnd + "200,50" + lineEnd;
    int groups = script.InRange(0, 12);
    for (int i = 0; i < groups; ++i) {
        std::string row;
        switch (script.InRange(0, 6)) {
            case 0: row = "# comment"; break;
            case 1: row = ",5,6"; break;
            case 2: row = script.Text(48); break;
            case 3: TableRamp(script, text, lineEnd); continue;
            default: {
                row = script.Pick(TableNumbers);
                int values = script.InRange(0, 3);
                for (int v = 0; v < values; ++v) row += std::string(",") + script.Pick(TableNumbers);
            }
        }
        AppendLines(text, row, lineEnd, std::max<uint32_t>(1, script.Count(MaximumFileText)));
    }
    return Encode(script, text);
}

// What stands at a path: nothing, a directory, a file with these bytes or a
// file past the size limit (sparse: nothing is written, nothing need be read).
struct Placement {
    enum Kind { Absent, Directory, File, TooLarge } What = Absent;
    std::string Bytes;
    uint64_t BeyondLimit = 0;  // TooLarge: bytes past the limit
    bool operator==(const Placement&) const = default;
};

// What the input files hold, as placed: the module never writes to them.
std::map<fs::path, Placement>& Placed() {
    static std::map<fs::path, Placement> placed;
    return placed;
}

// The files the module reads hold what was placed: the log file never replaces one.
// The one exception the rule allows: an empty file that a failing Load did not
// get to read (the table after a parameter file that does not parse) may become
// the log, which holds nothing that was there.
void CheckInputsKept() {
    for (auto& [path, placement] : Placed()) {
        std::error_code error;
        switch (placement.What) {
            case Placement::File: {
                std::ifstream in(path, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (placement.Bytes.empty() && bytes.starts_with(AtsLogFile::FirstLine)) {
                    placement.Bytes = bytes;  // what the next input finds there
                    break;
                }
                Require(bytes == placement.Bytes, "an input file keeps its bytes");
                break;
            }
            case Placement::TooLarge:
                Require(fs::file_size(path, error) == platform::MaximumFileSize + placement.BeyondLimit,
                        "an input file past the limit keeps its size");
                break;
            case Placement::Directory: Require(fs::is_directory(path, error), "an input folder stays one"); break;
            case Placement::Absent: break;
        }
    }
}

// Writes or removes one of the two files; a directory may stand where a file is
// expected. An input that places what the previous one did finds it in place.
// Returns the size of the file.
size_t PlaceFile(InputScript& script, const fs::path& path, std::string (*generate)(InputScript&)) {
    Placement wanted;
    switch (script.InRange(0, 8)) {
        case 6: break;
        case 7: wanted.What = Placement::Directory; break;
        case 8: wanted = {Placement::TooLarge, {}, script.InRange<uint64_t>(1, 4096)}; break;
        case 5: wanted = {Placement::File, script.Text(2048)}; break;  // any bytes
        default: wanted = {Placement::File, generate(script)}; break;
    }
    std::map<fs::path, Placement>& placed = Placed();
    auto found = placed.find(path);
    if (found != placed.end() && found->second == wanted) return wanted.Bytes.size();
    // Removed first, also a file: truncating one makes the file system write it out to disk.
    std::error_code ignored;
    fs::remove_all(path, ignored);
    if (wanted.What == Placement::Directory) fs::create_directory(path, ignored);
    if (wanted.What == Placement::File) {
        std::ofstream out(path, std::ios::binary);
        out.write(wanted.Bytes.data(), static_cast<std::streamsize>(wanted.Bytes.size()));
    }
    if (wanted.What == Placement::TooLarge) {
        std::ofstream{path};
        fs::resize_file(path, platform::MaximumFileSize + wanted.BeyondLimit, ignored);
    }
    size_t size = wanted.Bytes.size();
    placed[path] = std::move(wanted);
    return size;
}

// ---- Values ----------------------------------------------------------------

int32_t AnyInt(InputScript& script, int32_t low, int32_t high) {
    switch (script.InRange(0, 7)) {
        case 0: return std::numeric_limits<int32_t>::min();
        case 1: return std::numeric_limits<int32_t>::max();
        case 2: return script.Any<int32_t>();
        default: return script.InRange(low, high);
    }
}

// A value from low to high in 65536 steps.
template <class T>
T Between(InputScript& script, T low, T high) {
    return low + (high - low) * static_cast<T>(script.Any<uint16_t>()) / static_cast<T>(65535);
}

template <class T>
T AnyFloat(InputScript& script, T low, T high) {
    switch (script.InRange(0, 9)) {
        case 0: return std::numeric_limits<T>::quiet_NaN();
        case 1: return std::numeric_limits<T>::infinity();
        case 2: return -std::numeric_limits<T>::infinity();
        case 3: return std::numeric_limits<T>::max();
        case 4: return std::numeric_limits<T>::denorm_min();
        case 5: return script.Raw<T>();
        default: return Between(script, low, high);
    }
}

// ---- What the module must do -----------------------------------------------

// What the harness knows of the module between calls.
struct Model {
    std::optional<AtsVehicleSpec> LatestSpec;  // kept by the module across Load and Dispose
    int32_t DriverReverser = 0;                // the latest SetReverser since the latest SetVehicleSpec
    bool HasEnvironment = false;
    bool HasSpec = false;
    AtsHandles Ordered{};
    AtsVehicleState Vehicle{};
};

Model& Known() {
    static Model model;
    return model;
}

// One notch past the brake notches of the latest vehicle data, worked out
// in 64 bits: as large as an int32 can hold for the largest counts, and at
// least 1 (braking) for counts below 0 or no vehicle data at all.
int32_t ExpectedEmergencyBrake() {
    int64_t notches = Known().LatestSpec ? Known().LatestSpec->BrakeNotches : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(notches + 1, 1, std::numeric_limits<int32_t>::max()));
}

bool ErrorLogged = false;
bool Receiving = false;  // the harness's receiver is installed (the log file may take lines besides)

// Runs one call, then checks that a newly entered fail-safe state was reported.
template <class Call>
void Checked(Call&& call) {
    bool wasFailSafe = AtsCore::IsFailSafe();
    ErrorLogged = false;
    call();
    if (AtsCore::IsFailSafe() && !wasFailSafe && Receiving)
        Require(ErrorLogged, "entering the fail-safe state logs an Error line");
}

void CheckFrame(const AtsHandles& handles) {
    Require(handles.ConstantSpeed == 0, "ConstantSpeed is 0");
    const Model& model = Known();
    int32_t emergency = ExpectedEmergencyBrake();
    Require(handles.Reverser == model.DriverReverser, "the reverser is the driver's");
    if (AtsCore::IsFailSafe() || !model.HasEnvironment || !model.HasSpec) {
        Require(handles.Brake >= 1, "a frame not run brakes");
        Require(handles.Brake == emergency, "a frame not run returns the emergency brake");
        Require(handles.Power == 0, "a frame not run returns no traction");
        return;
    }
    bool passes = handles.Brake == model.Ordered.Brake && handles.Power == model.Ordered.Power;
    bool brakes = handles.Brake == emergency && handles.Power == 0;
    Require(passes || brakes, "a frame returns the driver's positions or the emergency brake without traction");
}

// ---- Calls -----------------------------------------------------------------

// The work one input may do: enough for long journeys (4000 frames are 80 s
// at 20 ms a frame), bounded so that the slowest input runs in some 50 ms
// (a frame takes about 5 us under the sanitizers). Every Load reads both files again, so their bytes count too.
struct Budget {
    int64_t Calls;
    int64_t Frames;
    int64_t FileBytes;
};
constexpr Budget InputBudget{8000, 4000, int64_t{1} << 15};
Budget Left = InputBudget;
size_t FileBytes = 0;                // both files of this input
constexpr int64_t LoadBytes = 4096;  // what a Load costs beyond reading the files

bool Spent() { return Left.Calls <= 0 || Left.Frames <= 0 || Left.FileBytes <= 0; }

// One call of the budget, unless it is spent.
bool TakeCall() {
    if (Spent()) return false;
    --Left.Calls;
    return true;
}

void Frame(const AtsVehicleState& state, int32_t* panel = Panel, int32_t* sound = Sound) {
    --Left.Frames;
    Known().Vehicle = state;
    AtsHandles handles{};
    Checked([&] { handles = AtsCore::Elapse(state, panel, sound); });
    CheckFrame(handles);
}

// A run at one speed: frames of one length from the latest vehicle state on.
struct Run {
    uint32_t Frames;
    int32_t Step;
    float Speed;

    static Run From(InputScript& script) {
        constexpr std::array<int32_t, 4> steps = {20, 16, 100, 1000};
        uint32_t frames = std::max<uint32_t>(1, script.Count(60000));
        int32_t step = script.Bool() ? script.Pick(steps) : script.InRange(-50, 3000);
        return {frames, step, Between(script, -120.0f, 160.0f)};
    }

    void operator()() const {
        AtsVehicleState state = Known().Vehicle;
        for (uint32_t i = 0; i < Frames && !Spent(); ++i) {
            state.Time = static_cast<int32_t>(static_cast<uint32_t>(state.Time) + static_cast<uint32_t>(Step));
            state.Speed = Speed;
            state.Location += static_cast<double>(Speed) / 3600.0 * Step;
            Frame(state);
        }
    }
};

void MoveHandle(void (*move)(int32_t), int32_t position, int32_t AtsHandles::*field) {
    Checked([&] { move(position); });
    if (!AtsCore::IsFailSafe() && Known().HasEnvironment && Known().HasSpec) Known().Ordered.*field = position;
}

void Load() {
    Left.FileBytes -= static_cast<int64_t>(FileBytes) + LoadBytes;
    Checked([] { AtsCore::Load(ModuleBehaviours()); });
    Known().HasEnvironment = !AtsCore::IsFailSafe();
    Known().HasSpec = false;
}

void SetVehicleSpec(const AtsVehicleSpec& spec) {
    bool runs = !AtsCore::IsFailSafe();
    Checked([&] { AtsCore::SetVehicleSpec(spec); });
    Known().LatestSpec = spec;
    Known().DriverReverser = 0;
    if (runs && Known().HasEnvironment) {
        Known().HasSpec = true;
        Known().Ordered = AtsHandles{};
    }
}

using Call = std::function<void()>;

// Decodes the next step of the script; calls are the steps decoded so far.
Call NextCall(InputScript& script, const std::vector<Call>& calls) {
    switch (script.InRange(0, 19)) {
        case 0: return Load;
        case 1:
            return [] {
                Checked([] { AtsCore::Dispose(); });
                Known().HasEnvironment = false;
                Known().HasSpec = false;
            };
        case 2: return [] { Require(AtsCore::GetPluginVersion() == 0x00020000, "GetPluginVersion returns 131072"); };
        case 3: {
            AtsVehicleSpec spec{AnyInt(script, -1, 12), AnyInt(script, -1, 8), AnyInt(script, -1, 12),
                                AnyInt(script, -1, 12), AnyInt(script, 0, 16)};
            return [spec] { SetVehicleSpec(spec); };
        }
        case 4: {
            int32_t position = AnyInt(script, -1, 3);
            return [position] { Checked([&] { AtsCore::Initialize(position); }); };
        }
        case 5: {
            AtsVehicleState state{};
            state.Location = AnyFloat<double>(script, -1e6, 1e6);
            state.Speed = AnyFloat<float>(script, -200.0f, 300.0f);
            state.Time = AnyInt(script, -1000, 100000000);
            state.BcPressure = AnyFloat<float>(script, 0.0f, 1000.0f);
            state.MrPressure = AnyFloat<float>(script, 0.0f, 1000.0f);
            state.ErPressure = AnyFloat<float>(script, 0.0f, 1000.0f);
            state.BpPressure = AnyFloat<float>(script, 0.0f, 1000.0f);
            state.SapPressure = AnyFloat<float>(script, 0.0f, 1000.0f);
            state.Current = AnyFloat<float>(script, -1000.0f, 1000.0f);
            return [state] { Frame(state); };
        }
        case 6: return Run::From(script);
        case 7: {
            int32_t position = AnyInt(script, -1, 9);
            return [position] { MoveHandle(AtsCore::SetPower, position, &AtsHandles::Power); };
        }
        case 8: {
            int32_t position = AnyInt(script, -1, 10);
            return [position] { MoveHandle(AtsCore::SetBrake, position, &AtsHandles::Brake); };
        }
        case 9: {
            int32_t position = AnyInt(script, -2, 2);
            return [position] {
                Checked([&] { AtsCore::SetReverser(position); });
                Known().DriverReverser = position;
            };
        }
        case 10: {
            int32_t key = AnyInt(script, -1, 16);
            return [key] { Checked([&] { AtsCore::KeyDown(key); }); };
        }
        case 11: {
            int32_t key = AnyInt(script, -1, 16);
            return [key] { Checked([&] { AtsCore::KeyUp(key); }); };
        }
        case 12: {
            int32_t horn = AnyInt(script, -1, 3);
            return [horn] { Checked([&] { AtsCore::HornBlow(horn); }); };
        }
        case 13: return [] { Checked([] { AtsCore::DoorOpen(); }); };
        case 14: return [] { Checked([] { AtsCore::DoorClose(); }); };
        case 15: {
            int32_t signal = AnyInt(script, -1, 10);
            return [signal] { Checked([&] { AtsCore::SetSignal(signal); }); };
        }
        case 16: {
            AtsBeaconData beacon{AnyInt(script, -1, 62), AnyInt(script, -1, 3),
                                 AnyFloat<float>(script, -100.0f, 2000.0f), AnyInt(script, -300, 300)};
            return [beacon] { Checked([&] { AtsCore::SetBeaconData(beacon); }); };
        }
        case 17: {
            // A key held over frames: acknowledgement, chime stop, reset with line E4 live.
            constexpr std::array<int32_t, 3> keys = {0, 1, 3};
            int32_t key = script.Pick(keys);
            bool lineE4 = script.Bool();
            bool lineA4 = script.Bool();
            Run run = Run::From(script);
            return [=] {
                Panel[241] = lineE4 ? 1 : 0;
                Panel[242] = lineA4 ? 1 : 0;
                Checked([&] { AtsCore::KeyDown(key); });
                run();
                Checked([&] { AtsCore::KeyUp(key); });
            };
        }
        case 18: {
            // A host without one of the arrays: the module must not write through the null pointer.
            bool withPanel = script.Bool();
            return [withPanel] { Frame(Known().Vehicle, withPanel ? Panel : nullptr, withPanel ? nullptr : Sound); };
        }
        default: return RepeatLastCalls(script, calls, TakeCall);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::KeepStandardError();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    InputScript script(bytes, size);

    const fs::path& directory = ModuleDirectory();
    FileBytes = PlaceFile(script, directory / "PluginParameters.txt", ParameterFile) +
                PlaceFile(script, directory / "StopPattern.csv", StopPatternTable);
    AtsModule::SetModulePath((directory / "SfAts.dll").string());

    // With a receiver every log line is formatted; without one (as shipped) none is.
    Receiving = script.InRange(0, 3) != 0;
    if (Receiving) {
        AtsDebug::SetReceiver([](LogLevelType level, std::string_view) {
            if (level == LogLevelType::Error) ErrorLogged = true;
        });
    } else {
        AtsDebug::SetReceiver(AtsDebug::Receiver{});
    }

    Known().HasEnvironment = false;
    Known().HasSpec = false;
    Known().Vehicle = AtsVehicleState{};
    Left = InputBudget;
    Left.FileBytes += static_cast<int64_t>(FileBytes) + LoadBytes;  // the first Load always runs

    // Most inputs begin as the host does, so that deeper states are reached.
    if (script.InRange(0, 3) != 0) {
        Load();
        SetVehicleSpec(AtsVehicleSpec{8, 5, 2, 7, 6});
        Checked([] { AtsCore::Initialize(0); });
    }

    std::vector<Call> calls;
    while (script.Remaining() > 0) calls.push_back(NextCall(script, calls));
    for (const Call& call : calls) {
        if (Spent()) break;
        --Left.Calls;
        call();
    }

    AtsCore::Dispose();
    AtsDebug::SetReceiver(AtsDebug::Receiver{});
    CheckInputsKept();
    return 0;
}
