// Drives the 16 entry points of the shipped module in-process, in any order and
// with any arguments, over parameter files and stop-pattern tables generated
// from the input and written into a scratch module directory.
//
// Checked on every call: nothing crashes or trips a sanitizer; GetPluginVersion
// is constant; every frame returns ConstantSpeed 0; a frame the module cannot
// run (fail-safe, no environment, no vehicle data yet) returns the
// emergency brake of the latest SetVehicleSpec and no traction; a frame it runs
// returns the driver's positions, or the emergency brake with no traction; and
// entering the fail-safe state writes an Error line.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "module/module_behaviours.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_debug.hpp"
#include "runtime/ats_module.hpp"

namespace {
namespace fs = std::filesystem;

// The host's arrays: alive for the whole process, since the module keeps the
// binding of the last frame; globals carry redzones, so a write past an end is reported.
int32_t Panel[256];
int32_t Sound[256];

// Standard error as it was at start: run with -close_fd_mask=2, libFuzzer
// silences the module's own reports of the errors it catches on standard error.
int ReportDescriptor = 2;

[[noreturn]] void Fail(const char* what) {
    dprintf(ReportDescriptor, "call_sequence_fuzzer: violated: %s\n", what);
    std::abort();
}

void Require(bool condition, const char* what) {
    if (!condition) Fail(what);
}

const fs::path& ModuleDirectory() {
    static const fs::path directory = [] {
        std::string pattern = (fs::temp_directory_path() / "sfats-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Fail("scratch directory");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(ModuleDirectory(), ignored);
        });
        return fs::path(pattern);
    }();
    return directory;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <size_t N> const char* Pick(FuzzedDataProvider& data, const std::array<const char*, N>& choices) {
    return choices[data.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// ---- Text files -----------------------------------------------------------

constexpr std::array<const char*, 9> HeaderLines = {
    "", "Version 1.0", "Version 1.0:utf-8", "BveTs Plugin Parameters 1.00:shift_jis", "version 1.0:",
    "version 1.0:no-such-encoding", "Version 1,0:utf-8", "version 2.0:utf-16", "version 1.0: utf-8"};

constexpr std::array<const char*, 3> LineEnds = {"\n", "\r\n", "\r"};

// Byte-order mark and code units of the file, from the ASCII-and-UTF-8 text.
std::string Encode(FuzzedDataProvider& data, const std::string& text) {
    switch (data.ConsumeIntegralInRange(0, 6)) {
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

constexpr std::array<const char*, 17> ParameterKeys = {
    "WhiteLamp", "RedLamp", "LineE4", "LineA4", "Bell", "Chime", "ChimeLeft", "ChimeRight", "Long", "Short",
    "SpeedLimitBySignal", "SpeedLimitImmediately", "SpeedLimitByPoint", "IllegalDeparturePreventionTimerStart",
    "IllegalDeparturePrevention", "InitializationMode", "StStopPatternTablePath"};

constexpr std::array<const char*, 26> NumberTexts = {
    "0",   "1",          "2",          "21",          "22",   "25",   "50",  "55",  "56",
    "60",  "61",         "241",        "242",         "255",  "256",  "-1",  "2147483647",
    "2147483648", "-2147483649", " 7 ", "1.5", "abc", "", "+3", "1e3", "\xD9\xA3"};

constexpr std::array<const char*, 9> SectionHeaders = {
    "[SfAts.dll]", "[sfats.DLL]", "[ SfAts.dll ]", "[Other]", "[]", "[SfAts.dll", "SfAts.dll]", "[Sf|Ats.dll]",
    "[SfAts.dll]   ; the module"};

std::string TablePathValue(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 8)) {
        case 1: return "missing.csv";
        case 2: return (ModuleDirectory() / "StopPattern.csv").string();
        case 3: return "";
        case 4: return ".";
        case 5: return "StopPattern.csv  ";
        case 6: return "C:\\StopPattern.csv";
        case 7: return "sub\\StopPattern.csv";
        case 8: return data.ConsumeRandomLengthString(24);
        default: return "StopPattern.csv";
    }
}

std::string ParameterFile(FuzzedDataProvider& data) {
    std::string lineEnd = Pick(data, LineEnds);
    std::string text;
    if (std::string header = Pick(data, HeaderLines); !header.empty()) text += header + lineEnd;
    // The usual file: the default section holding the table path, then further lines.
    if (data.ConsumeIntegralInRange(0, 3) != 3) text += "[SfAts.dll]" + lineEnd + "StStopPatternTablePath = StopPattern.csv" + lineEnd;
    int lines = data.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < lines; ++i) {
        switch (data.ConsumeIntegralInRange(0, 7)) {
            case 0: text += Pick(data, SectionHeaders); break;
            case 1: text += "; comment"; break;
            case 2: text += data.ConsumeRandomLengthString(48); break;
            case 3: text += std::string(data.ConsumeIntegralInRange<size_t>(1, 20000), 'x'); break;
            case 4: text += std::string("StStopPatternTablePath=") + TablePathValue(data); break;
            default: {
                std::string key = Pick(data, ParameterKeys);
                if (data.ConsumeBool()) key = "  " + key + "\t";
                text += key + "=" + (data.ConsumeBool() ? std::string(Pick(data, NumberTexts))
                                                        : std::to_string(data.ConsumeIntegral<int32_t>()));
            }
        }
        text += lineEnd;
    }
    return Encode(data, text);
}

constexpr std::array<const char*, 16> TableNumbers = {"0",   "10",  "20",   "50",   "100", "200", "-5",   "1e3",
                                                      "nan", "inf", "abc",  "",     "1.5", "1e400", "-0", "25"};

std::string StopPatternTable(FuzzedDataProvider& data) {
    std::string lineEnd = Pick(data, LineEnds);
    std::string text;
    if (std::string header = Pick(data, HeaderLines); !header.empty()) text += header + lineEnd;
    if (data.ConsumeIntegralInRange(0, 3) != 3) text += "0,0" + lineEnd + "50,25" + lineEnd + "100,35" + lineEnd + "200,50" + lineEnd;
    int rows = data.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < rows; ++i) {
        switch (data.ConsumeIntegralInRange(0, 5)) {
            case 0: text += "# comment"; break;
            case 1: text += ",5,6"; break;
            case 2: text += data.ConsumeRandomLengthString(48); break;
            default: {
                text += Pick(data, TableNumbers);
                int values = data.ConsumeIntegralInRange(0, 3);
                for (int v = 0; v < values; ++v) text += std::string(",") + Pick(data, TableNumbers);
            }
        }
        text += lineEnd;
    }
    return Encode(data, text);
}

// Writes or removes the two files; a directory may stand where a file is expected.
void PlaceFile(FuzzedDataProvider& data, const fs::path& path, std::string (*generate)(FuzzedDataProvider&)) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
    switch (data.ConsumeIntegralInRange(0, 7)) {
        case 6: break;                                                         // absent
        case 7: fs::create_directory(path, ignored); break;                     // a directory
        case 5: WriteFile(path, data.ConsumeRandomLengthString(2048)); break;   // any bytes
        default: WriteFile(path, generate(data)); break;
    }
}

// ---- Values ----------------------------------------------------------------

int32_t AnyInt(FuzzedDataProvider& data, int32_t low, int32_t high) {
    switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0: return std::numeric_limits<int32_t>::min();
        case 1: return std::numeric_limits<int32_t>::max();
        case 2: return data.ConsumeIntegral<int32_t>();
        default: return data.ConsumeIntegralInRange(low, high);
    }
}

template <class T> T AnyFloat(FuzzedDataProvider& data, T low, T high) {
    switch (data.ConsumeIntegralInRange(0, 9)) {
        case 0: return std::numeric_limits<T>::quiet_NaN();
        case 1: return std::numeric_limits<T>::infinity();
        case 2: return -std::numeric_limits<T>::infinity();
        case 3: return std::numeric_limits<T>::max();
        case 4: return std::numeric_limits<T>::denorm_min();
        case 5: return data.ConsumeFloatingPoint<T>();
        default: return data.ConsumeFloatingPointInRange<T>(low, high);
    }
}

// ---- What the module must do -----------------------------------------------

// What the harness knows of the module between calls.
struct Model {
    std::optional<AtsVehicleSpec> LatestSpec;  // kept by the module across Load and Dispose
    bool HasEnvironment = false;
    bool HasSpec = false;
    AtsHandles Ordered{};
    AtsVehicleState Vehicle{};
};

Model& Known() {
    static Model model;
    return model;
}

int32_t ExpectedEmergencyBrake() {
    // One beyond the service notches, saturated: at least notch 1, at most the largest int32.
    int64_t notches = Known().LatestSpec ? Known().LatestSpec->BrakeNotches : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(notches + 1, 1, INT32_MAX));
}

bool ErrorLogged = false;

// Runs one call, then checks that a newly entered fail-safe state was reported.
template <class Call> void Checked(Call&& call) {
    bool wasFailSafe = AtsCore::IsFailSafe();
    ErrorLogged = false;
    call();
    if (AtsCore::IsFailSafe() && !wasFailSafe && AtsDebug::Passes(LogLevelType::Error))
        Require(ErrorLogged, "entering the fail-safe state logs an Error line");
}

void CheckFrame(const AtsHandles& handles) {
    Require(handles.ConstantSpeed == 0, "ConstantSpeed is 0");
    const Model& model = Known();
    if (AtsCore::IsFailSafe() || !model.HasEnvironment || !model.HasSpec) {
        Require(handles.Brake == ExpectedEmergencyBrake(), "a frame not run returns the emergency brake");
        Require(handles.Power == 0, "a frame not run returns no traction");
        return;
    }
    int32_t emergency = ExpectedEmergencyBrake();
    Require(handles.Reverser == model.Ordered.Reverser, "the reverser is the driver's");
    bool passes = handles.Brake == model.Ordered.Brake && handles.Power == model.Ordered.Power;
    bool brakes = handles.Brake == emergency && handles.Power == 0;
    Require(passes || brakes, "a frame returns the driver's positions or the emergency brake without traction");
}

void Frame(const AtsVehicleState& state, int32_t* panel = Panel, int32_t* sound = Sound) {
    Known().Vehicle = state;
    AtsHandles handles{};
    Checked([&] { handles = AtsCore::Elapse(state, panel, sound); });
    CheckFrame(handles);
}

// Frames of a steady run, long enough for the warning timers.
void Run(FuzzedDataProvider& data) {
    int frames = data.ConsumeIntegralInRange(1, 400);
    int32_t step = data.ConsumeBool() ? 20 : data.ConsumeIntegralInRange(-50, 3000);
    float speed = data.ConsumeFloatingPointInRange(-120.0f, 160.0f);
    AtsVehicleState state = Known().Vehicle;
    for (int i = 0; i < frames; ++i) {
        state.Time = static_cast<int32_t>(static_cast<uint32_t>(state.Time) + static_cast<uint32_t>(step));
        state.Speed = speed;
        state.Location += static_cast<double>(speed) / 3600.0 * step;
        Frame(state);
    }
}

void MoveHandle(void (*move)(int32_t), int32_t position, int32_t AtsHandles::*field) {
    Checked([&] { move(position); });
    if (!AtsCore::IsFailSafe() && Known().HasEnvironment && Known().HasSpec) Known().Ordered.*field = position;
}

void Step(FuzzedDataProvider& data) {
    Model& model = Known();
    switch (data.ConsumeIntegralInRange(0, 18)) {
        case 0:
            Checked([] { AtsCore::Load(ModuleBehaviours()); });
            model.HasEnvironment = !AtsCore::IsFailSafe();
            model.HasSpec = false;
            break;
        case 1:
            Checked([] { AtsCore::Dispose(); });
            model.HasEnvironment = false;
            model.HasSpec = false;
            break;
        case 2: Require(AtsCore::GetPluginVersion() == 0x00020000, "GetPluginVersion returns 131072"); break;
        case 3: {
            AtsVehicleSpec spec{AnyInt(data, -1, 12), AnyInt(data, -1, 8), AnyInt(data, -1, 12), AnyInt(data, -1, 12),
                                AnyInt(data, 0, 16)};
            bool runs = !AtsCore::IsFailSafe();
            Checked([&] { AtsCore::SetVehicleSpec(spec); });
            model.LatestSpec = spec;
            if (runs && model.HasEnvironment) {
                model.HasSpec = true;
                model.Ordered = AtsHandles{};
            }
            break;
        }
        case 4: {
            int32_t position = AnyInt(data, -1, 3);
            Checked([&] { AtsCore::Initialize(position); });
            break;
        }
        case 5: {
            AtsVehicleState state{};
            state.Location = AnyFloat<double>(data, -1e6, 1e6);
            state.Speed = AnyFloat<float>(data, -200.0f, 300.0f);
            state.Time = AnyInt(data, -1000, 100000000);
            state.BcPressure = AnyFloat<float>(data, 0.0f, 1000.0f);
            state.MrPressure = AnyFloat<float>(data, 0.0f, 1000.0f);
            state.ErPressure = AnyFloat<float>(data, 0.0f, 1000.0f);
            state.BpPressure = AnyFloat<float>(data, 0.0f, 1000.0f);
            state.SapPressure = AnyFloat<float>(data, 0.0f, 1000.0f);
            state.Current = AnyFloat<float>(data, -1000.0f, 1000.0f);
            Frame(state);
            break;
        }
        case 6: Run(data); break;
        case 7: MoveHandle(AtsCore::SetPower, AnyInt(data, -1, 9), &AtsHandles::Power); break;
        case 8: MoveHandle(AtsCore::SetBrake, AnyInt(data, -1, 10), &AtsHandles::Brake); break;
        case 9: MoveHandle(AtsCore::SetReverser, AnyInt(data, -2, 2), &AtsHandles::Reverser); break;
        case 10: {
            int32_t key = AnyInt(data, -1, 16);
            Checked([&] { AtsCore::KeyDown(key); });
            break;
        }
        case 11: {
            int32_t key = AnyInt(data, -1, 16);
            Checked([&] { AtsCore::KeyUp(key); });
            break;
        }
        case 12: {
            int32_t horn = AnyInt(data, -1, 3);
            Checked([&] { AtsCore::HornBlow(horn); });
            break;
        }
        case 13: Checked([] { AtsCore::DoorOpen(); }); break;
        case 14: Checked([] { AtsCore::DoorClose(); }); break;
        case 15: {
            int32_t signal = AnyInt(data, -1, 10);
            Checked([&] { AtsCore::SetSignal(signal); });
            break;
        }
        case 16: {
            AtsBeaconData beacon{AnyInt(data, -1, 62), AnyInt(data, -1, 3), AnyFloat<float>(data, -100.0f, 2000.0f),
                                 AnyInt(data, -300, 300)};
            Checked([&] { AtsCore::SetBeaconData(beacon); });
            break;
        }
        case 17: {
            // Key press held over frames: acknowledgement, chime stop, reset with line E4 live.
            int32_t key = data.PickValueInArray({0, 1, 3});
            Panel[241] = data.ConsumeBool() ? 1 : 0;
            Panel[242] = data.ConsumeBool() ? 1 : 0;
            Checked([&] { AtsCore::KeyDown(key); });
            Run(data);
            Checked([&] { AtsCore::KeyUp(key); });
            break;
        }
        case 18: {
            // A host without one of the arrays: the module must not write through the null pointer.
            bool withPanel = data.ConsumeBool();
            Frame(Known().Vehicle, withPanel ? Panel : nullptr, withPanel ? nullptr : Sound);
            break;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ReportDescriptor = dup(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);

    const fs::path& directory = ModuleDirectory();
    PlaceFile(data, directory / "PluginParameters.txt", ParameterFile);
    PlaceFile(data, directory / "StopPattern.csv", StopPatternTable);
    AtsModule::SetModulePath((directory / "SfAts.dll").string());

    // With a receiver every log line is formatted; without one (as shipped) none is.
    if (data.ConsumeIntegralInRange(0, 3) != 0) {
        AtsDebug::SetReceiver([](LogLevelType level, std::string_view) {
            if (level == LogLevelType::Error) ErrorLogged = true;
        });
    } else {
        AtsDebug::SetReceiver(AtsDebug::Receiver{});
    }

    Known().HasEnvironment = false;
    Known().HasSpec = false;
    Known().Vehicle = AtsVehicleState{};

    // Most inputs begin as the host does, so that deeper states are reached.
    if (data.ConsumeIntegralInRange(0, 3) != 0) {
        Checked([] { AtsCore::Load(ModuleBehaviours()); });
        Known().HasEnvironment = !AtsCore::IsFailSafe();
        AtsVehicleSpec spec{8, 5, 2, 7, 6};
        bool runs = !AtsCore::IsFailSafe();
        Checked([&] { AtsCore::SetVehicleSpec(spec); });
        Known().LatestSpec = spec;
        Known().HasSpec = runs && Known().HasEnvironment;
        Known().Ordered = AtsHandles{};
        Checked([] { AtsCore::Initialize(0); });
    }

    for (int steps = 0; steps < 512 && data.remaining_bytes() > 0; ++steps) Step(data);

    AtsCore::Dispose();
    AtsDebug::SetReceiver(AtsDebug::Receiver{});
    return 0;
}
