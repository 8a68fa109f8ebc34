// The recorder module loaded by path as a host loads it, in front of a copy of
// the protection module: what it forwards, what it records, what the one
// reader makes of the file, and what a replay of it finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"
#include "host/host_module.hpp"
#include "recording/recording_format.hpp"
#include "recording/recording_reader.hpp"
#include "tools/simulator/replay.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_outputs.hpp"

namespace {
namespace fs = std::filesystem;
using recording::CallKind;
using recording::RecordedCall;
using recording::RecordingReader;
using test_support::TemporaryFolder;

std::string Env(const char* name) {
    std::string value = test_support::EnvironmentValue(name);
    EXPECT_FALSE(value.empty()) << name << " is not set";
    return value;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(test_support::PathFromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder as an author sets it up in the host: the recorder, the protection
// module as SfAts.dll with its settings, and Recorder.txt.
struct VehicleFolder {
    explicit VehicleFolder(const std::string& recorderText, const std::string& parameters = "") {
        fs::path module = Env("SFATS_MODULE");
        fs::path moduleFolder = module.parent_path();
        fs::copy_file(Env("SFATS_RECORDER_MODULE"), Folder.Path(RecorderName()));
        fs::copy_file(module, Folder.Path("SfAts.dll"));
        fs::copy_file(moduleFolder / "stop_pattern.txt", Folder.Path("stop_pattern.txt"));
        if (parameters.empty())
            fs::copy_file(moduleFolder / "PluginParameters.txt", Folder.Path("PluginParameters.txt"));
        else
            Folder.Write("PluginParameters.txt", parameters);
        if (!recorderText.empty()) Folder.Write("Recorder.txt", recorderText);
    }
    static std::string RecorderName() { return fs::path(Env("SFATS_RECORDER_MODULE")).filename().string(); }
    std::string Recorder() const { return Folder.Path(RecorderName()); }
    std::string Recording() const { return Folder.Path("recording.sfrec"); }
    TemporaryFolder Folder;
};

// The host's side: the module, its two arrays, the clock and the train.
struct Host {
    explicit Host(const std::string& path) : Module(path) {
        Panel.fill(0);
        Sound.fill(-10000);
    }
    AtsHandles Frame() {
        AtsVehicleState state{};
        state.Location = Location;
        state.Speed = 43.7f;
        state.Time = Time;
        state.BcPressure = 123.25f;
        Location += 0.2427;
        Time = static_cast<int32_t>(static_cast<uint32_t>(Time) + 17u);  // a host clock wraps
        return Module.Elapse(state, Panel.data(), Sound.data());
    }
    HostModule Module;
    std::array<int32_t, 256> Panel{};
    std::array<int32_t, 256> Sound{};
    double Location = 137.31;
    int32_t Time = 36013;
};

// What one frame of a drive left: handles and both arrays.
struct FrameSeen {
    AtsHandles Handles;
    std::array<int32_t, 256> Panel, Sound;
};

// A drive with every kind of call: a start-up, a long-range beacon that is
// acknowledged on a live line A4, horn, doors, signal, a second vehicle data.
std::vector<FrameSeen> Drive(Host& host) {
    std::vector<FrameSeen> seen;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            AtsHandles handles = host.Frame();
            seen.push_back({handles, host.Panel, host.Sound});
        }
    };
    host.Module.Load();
    EXPECT_EQ(host.Module.GetPluginVersion(), 131072);
    host.Module.SetVehicleSpec({8, 5, 2, 7, 6});
    host.Module.Initialize(0);
    host.Module.SetReverser(1);
    frames(130);
    host.Module.SetPower(3);
    host.Panel[242] = 1;  // the cab makes line A4 live
    host.Module.SetBeaconData({0, 0, 613.5f, 0});
    frames(20);
    host.Module.KeyDown(0);
    frames(7);
    host.Module.KeyUp(0);
    host.Module.KeyDown(1);
    frames(1);
    host.Module.KeyUp(1);
    host.Module.HornBlow(2);
    host.Module.DoorOpen();
    host.Module.DoorClose();
    host.Module.SetSignal(3);
    host.Module.SetBrake(4);
    frames(12);
    host.Module.SetBeaconData({1, 0, 0.0f, 0});  // a short-range beacon stops the train
    frames(9);
    host.Module.Dispose();
    return seen;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

std::vector<RecordedCall> ReadAll(const std::string& path) {
    RecordingReader reader(path);
    std::vector<RecordedCall> calls;
    RecordedCall call;
    while (reader.Next(call)) calls.push_back(call);
    return calls;
}

simulator::ReplayResult Replay(const std::string& recording, const std::string& module, const TemporaryFolder& out) {
    simulator::ReplaySettings settings;
    settings.Recording = test_support::PathFromUtf8(recording);
    if (!module.empty()) settings.Module = test_support::PathFromUtf8(module);
    settings.Output = out.Root() / "replay";
    return simulator::ReplayRecording(settings);
}

TEST(Recorder, ForwardsEveryCallUnchangedAndRecordsWhatTheHostAndTheModuleDid) {
    VehicleFolder vehicle("Module = SfAts.dll\n");
    VehicleFolder reference("");  // the module alone, in a folder of its own
    std::vector<FrameSeen> recorded, alone;
    {
        Host host(vehicle.Recorder());
        recorded = Drive(host);
    }
    {
        Host host(reference.Folder.Path("SfAts.dll"));
        alone = Drive(host);
    }
    ASSERT_EQ(recorded.size(), alone.size());
    bool braked = false;
    for (size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(recorded[i].Handles.Brake, alone[i].Handles.Brake);
        EXPECT_EQ(recorded[i].Handles.Power, alone[i].Handles.Power);
        EXPECT_EQ(recorded[i].Handles.Reverser, alone[i].Handles.Reverser);
        EXPECT_EQ(recorded[i].Panel, alone[i].Panel);
        EXPECT_EQ(recorded[i].Sound, alone[i].Sound);
        braked = braked || recorded[i].Handles.Brake == 9;
    }
    EXPECT_TRUE(braked) << "the short-range beacon should have stopped the train";

    std::vector<RecordedCall> calls = ReadAll(vehicle.Recording());
    std::vector<CallKind> kinds;
    for (const auto& call : calls)
        if (call.Kind != CallKind::Elapse) kinds.push_back(call.Kind);
    std::vector<CallKind> expected = {
        CallKind::Load,          CallKind::GetPluginVersion, CallKind::SetVehicleSpec, CallKind::Initialize,
        CallKind::SetReverser,   CallKind::SetPower,         CallKind::SetBeaconData,  CallKind::KeyDown,
        CallKind::KeyUp,         CallKind::KeyDown,          CallKind::KeyUp,          CallKind::HornBlow,
        CallKind::DoorOpen,      CallKind::DoorClose,        CallKind::SetSignal,      CallKind::SetBrake,
        CallKind::SetBeaconData, CallKind::Dispose};
    EXPECT_EQ(kinds, expected);

    size_t frame = 0;
    double location = 137.31;
    int32_t time = 36013;
    for (const auto& call : calls) {
        switch (call.Kind) {
            case CallKind::GetPluginVersion: EXPECT_EQ(call.Value, 131072); break;
            case CallKind::SetVehicleSpec: EXPECT_EQ(call.Spec.Cars, 6); break;
            case CallKind::SetPower: EXPECT_EQ(call.Value, 3); break;
            case CallKind::HornBlow: EXPECT_EQ(call.Value, 2); break;
            case CallKind::SetSignal: EXPECT_EQ(call.Value, 3); break;
            case CallKind::Elapse: {
                SCOPED_TRACE("recorded frame " + std::to_string(frame + 1));
                ASSERT_LT(frame, recorded.size());
                EXPECT_EQ(call.State.Location, location);
                EXPECT_EQ(call.State.Time, time);
                EXPECT_EQ(call.State.BcPressure, 123.25f);
                EXPECT_EQ(call.Handles.Brake, recorded[frame].Handles.Brake);
                EXPECT_EQ(call.Handles.Reverser, recorded[frame].Handles.Reverser);
                EXPECT_EQ(call.PanelLeft, recorded[frame].Panel);
                EXPECT_EQ(call.SoundLeft, recorded[frame].Sound);
                // As passed: what the module left the frame before, and line A4 once the cab fed it.
                std::array<int32_t, 256> panelPassed{};
                std::array<int32_t, 256> soundPassed{};
                soundPassed.fill(-10000);
                if (frame > 0) {
                    panelPassed = recorded[frame - 1].Panel;
                    soundPassed = recorded[frame - 1].Sound;
                }
                if (frame >= 130) panelPassed[242] = 1;
                EXPECT_EQ(call.PanelPassed, panelPassed);
                EXPECT_EQ(call.SoundPassed, soundPassed);
                ++frame;
                location += 0.2427;
                time += 17;
                break;
            }
            default: break;
        }
    }
    EXPECT_EQ(frame, recorded.size());
    // Only what changed is stored: far less than both arrays every frame.
    EXPECT_LT(ReadBytes(vehicle.Recording()).size(), recorded.size() * 200);
}

TEST(Recorder, ReplayFindsNoDifferenceUntilABeaconNumberMoves) {
    VehicleFolder vehicle(
        "Module = SfAts.dll   ; beside the recorder\nRecording = drives\\first drive.sfrec   ; a folder of drives\n");
    fs::create_directories(vehicle.Folder.Root() / "drives");
    std::vector<FrameSeen> seen;
    {
        Host host(vehicle.Recorder());
        seen = Drive(host);
    }
    std::string recording = vehicle.Folder.Path("drives/first drive.sfrec");
    TemporaryFolder out;
    simulator::ReplayResult same = Replay(recording, "", out);
    EXPECT_FALSE(same.First) << same.First->Output << " at frame " << same.First->Frame;
    EXPECT_EQ(same.Frames, seen.size());
    EXPECT_EQ(same.DifferingFrames, 0u);
    EXPECT_EQ(same.Run.Frames.size(), seen.size());

    // The long-range beacon (type 0) moved to 7: the module no longer warns at it.
    VehicleFolder moved("", "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLong = 7\n");
    simulator::ReplayResult differs = Replay(recording, moved.Folder.Path("SfAts.dll"), out);
    ASSERT_TRUE(differs.First);
    EXPECT_EQ(differs.First->Frame, 131u);  // the frame right after the beacon
    EXPECT_EQ(differs.First->TimeMs, 36013 + 130 * 17);
    EXPECT_NEAR(differs.First->Location, 137.31 + 130 * 0.2427, 1e-6);
    EXPECT_EQ(differs.First->Output, "panel element 0 (WhiteLamp)");  // the white lamp stays on
    EXPECT_EQ(differs.First->Recorded, 0);
    EXPECT_EQ(differs.First->Now, 1);
    EXPECT_GT(differs.DifferingFrames, 0u);
    EXPECT_LT(differs.DifferingFrames, seen.size() - 130);

    // The summary: each output that differs by its configured name, from its first frame, with its count.
    ASSERT_FALSE(differs.Differences.empty());
    const simulator::OutputDifference& lamp = differs.Differences.front();
    EXPECT_EQ(lamp.Output, "panel element 0 (WhiteLamp)");
    EXPECT_EQ(lamp.Name, "WhiteLamp");
    EXPECT_EQ(lamp.First.Frame, 131u);
    EXPECT_EQ(lamp.RecordedText, "0");
    EXPECT_EQ(lamp.NowText, "1");
    std::vector<std::string> outputs;
    for (const auto& difference : differs.Differences) {
        SCOPED_TRACE(difference.Output);
        outputs.push_back(difference.Output);
        EXPECT_GE(difference.First.Frame, 131u);
        EXPECT_LE(difference.Frames, differs.DifferingFrames);
        uint64_t stretched = 0;
        for (const auto& [from, to] : difference.Stretches) stretched += to - from + 1;
        EXPECT_EQ(stretched, difference.Frames);
        EXPECT_EQ(difference.Stretches.front().first, difference.First.Frame);
    }
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), "panel element 1 (RedLamp)"), outputs.end());
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), "sound element 0 (Bell)"), outputs.end());
    std::string report = simulator::ReplayReport(differs);
    EXPECT_NE(report.find("  panel element 0 (WhiteLamp): 0 recorded, 1 now; from frame 131 at "), std::string::npos)
        << report;
    std::string csv = simulator::DifferencesCsv(differs);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "output,kind,element,name,first_frame,first_time_s,first_location_m,recorded,now,recorded_text,now_text,"
              "differing_frames,stretches");
    EXPECT_NE(csv.find("\npanel element 0 (WhiteLamp),panel,0,WhiteLamp,131,"), std::string::npos) << csv;

    // The timeline tells where each difference starts, and tells this replay's own lamp changes once each,
    // not in every frame whose recorded input differs from what this module left.
    size_t starts = 0, lampChanges = 0;
    bool toldFirst = false;
    for (const auto& event : differs.Run.Events) {
        starts += event.Text.rfind("difference from the recording starts: ", 0) == 0 ||
                  event.Text.rfind("difference from the recording in this frame only: ", 0) == 0;
        lampChanges += event.Text.rfind("white lamp ", 0) == 0 || event.Text.rfind("red lamp ", 0) == 0;
        toldFirst = toldFirst || (event.Text ==
                                      "difference from the recording starts: panel element 0 (WhiteLamp): "
                                      "0 recorded, 1 now" &&
                                  event.TimeMs == differs.First->TimeMs);
    }
    EXPECT_TRUE(toldFirst);
    EXPECT_GE(starts, differs.Differences.size());
    EXPECT_LT(lampChanges, 10u);
    ASSERT_TRUE(differs.Run.FirstDifference);
    EXPECT_EQ(differs.Run.FirstDifference->Text, "panel element 0 (WhiteLamp)");
    // The replay names the module it drove, and tells no scenario's expectations.
    EXPECT_NE(differs.Run.Title.find("Replayed with " + moved.Folder.Path("SfAts.dll")), std::string::npos)
        << differs.Run.Title;
    std::string timeline = simulator::TimelineText(differs.Run, {});
    EXPECT_EQ(timeline.find("[expect]"), std::string::npos);
    EXPECT_NE(timeline.find("Differences by output"), std::string::npos);
    // The equal replay explains the long-range beacon as a run does.
    std::string sameTimeline = simulator::TimelineText(same.Run, {});
    EXPECT_NE(sameTimeline.find("  Long: warning; hold S while line A4 is live within 5 s"), std::string::npos);
    EXPECT_EQ(sameTimeline.find("difference from the recording"), std::string::npos);
}

// The replay tells what the module decided in the module's own words (its decision lines), and adds no
// guess of its own about what a key does.
TEST(Recorder, ReplayTellsTheModulesDecisionsInItsOwnWords) {
    VehicleFolder vehicle("Module = SfAts.dll\n");
    {
        Host host(vehicle.Recorder());
        host.Module.Load();
        host.Module.SetVehicleSpec({8, 5, 2, 7, 6});
        host.Module.Initialize(0);
        for (int i = 0; i < 130; ++i) host.Frame();
        host.Module.SetBeaconData({0, 0, 600.0f, 0});  // a long-range beacon: the warning starts
        host.Frame();
        host.Module.KeyDown(3);  // B1 while line E4 is dead
        host.Frame();
        host.Module.KeyUp(3);
        host.Module.KeyDown(0);  // S while line A4 is dead
        host.Frame();
        host.Module.Dispose();
    }
    TemporaryFolder out;
    simulator::ReplayResult result = Replay(vehicle.Recording(), "", out);
    std::vector<std::string> told;
    for (const auto& event : result.Run.Events)
        if (event.Text.rfind("driver: press", 0) == 0 || event.Text.rfind("module's log: ", 0) == 0)
            told.push_back(event.Text);
    EXPECT_EQ(told, (std::vector<std::string>{"driver: press B1",
                                              "module's log: SfAts: ResetRefused: B1 is pressed while line E4 (panel "
                                              "element 241) is dead: the warning stays on",
                                              "driver: press S"}));
    ASSERT_TRUE(result.ModuleLog);
    EXPECT_EQ(result.ModuleLog->filename(), "module.log");
}

// --configuration: a copy of the recorded module inside a copy of the folder
// gives what a copy of the module placed in that folder gives, and leaves the
// folder alone; a missing folder is an error that names it.
TEST(Recorder, ReplayWithAConfigurationFolderDrivesACopyOfTheModuleInACopyOfIt) {
    VehicleFolder vehicle("Module = SfAts.dll\n");
    {
        Host host(vehicle.Recorder());
        Drive(host);
    }
    TemporaryFolder configuration, out;
    configuration.Write("PluginParameters.txt",
                        "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLong = 7\n"
                        "WhiteLamp = 10\n");
    configuration.Write("stop_pattern.txt", "0,0\n100,100\n");
    simulator::ReplaySettings settings;
    settings.Recording = test_support::PathFromUtf8(vehicle.Recording());
    settings.Output = out.Root() / "replay";
    settings.Configuration = configuration.Root();
    simulator::ReplayResult result = simulator::ReplayRecording(settings);
    EXPECT_EQ(result.Run.ModuleCopy, out.Root() / "replay" / "module" / "SfAts.dll");
    EXPECT_TRUE(fs::exists(out.Root() / "replay" / "module" / "PluginParameters.txt"));
    EXPECT_FALSE(fs::exists(configuration.Root() / "SfAts.dll"));
    ASSERT_TRUE(result.First);
    // The moved white lamp: element 10 is now the module's, named from the configuration it read.
    std::vector<std::string> outputs;
    for (const auto& difference : result.Differences) outputs.push_back(difference.Output);
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), "panel element 10 (WhiteLamp)"), outputs.end());
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), "panel element 0"), outputs.end());

    settings.Configuration = configuration.Root() / "missing";
    settings.Output = out.Root() / "missing-replay";
    try {
        simulator::ReplayRecording(settings);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The configuration folder does not exist: " + simulator::PathText(configuration.Root() / "missing"));
    }
    EXPECT_FALSE(fs::exists(out.Root() / "missing-replay"));
}

TEST(Recorder, AMissingModuleIsReportedAndEveryFrameBrakesWithTheDriversReverser) {
    VehicleFolder vehicle("Module = NotThere.dll\n");
    fs::remove(vehicle.Folder.Path("SfAts.dll"));
#ifndef _WIN32
    testing::internal::CaptureStderr();
#endif
    {
        Host host(vehicle.Recorder());
        EXPECT_EQ(host.Frame().Brake, 1) << "a frame before the vehicle data brakes too";
        host.Module.Load();
        EXPECT_EQ(host.Module.GetPluginVersion(), 131072);
        host.Module.SetVehicleSpec({6, 4, 1, 5, 3});
        host.Module.Initialize(0);
        host.Module.SetReverser(-1);
        host.Module.SetPower(4);
        for (int i = 0; i < 5; ++i) {
            AtsHandles handles = host.Frame();
            EXPECT_EQ(handles.Brake, 7);
            EXPECT_EQ(handles.Power, 0);
            EXPECT_EQ(handles.Reverser, -1);
            EXPECT_EQ(handles.ConstantSpeed, 0);
        }
        host.Module.Dispose();
    }
#ifndef _WIN32
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Cannot load the module " + vehicle.Folder.Path("NotThere.dll")), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Every frame applies the emergency brake."), std::string::npos) << errors;
#endif
    // The calls are still recorded, and a replay says which module is missing.
    std::vector<RecordedCall> calls = ReadAll(vehicle.Recording());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().Kind, CallKind::Dispose);
    TemporaryFolder out;
    std::string message = test_support::MessageOf<std::runtime_error>([&] { Replay(vehicle.Recording(), "", out); });
    EXPECT_NE(message.find("The module file does not exist: "), std::string::npos) << message;
    EXPECT_NE(message.find("NotThere.dll"), std::string::npos) << message;
}

TEST(Recorder, BadSettingsAndAnUnwritableRecordingKeepTheCallsGoing) {
    struct Case {
        const char* name;
        const char* recorderText;  // "" for no Recorder.txt, null for one naming the recorder
        bool forwards;             // the module still runs (else every frame brakes)
    };
    const Case cases[] = {
        {"no Recorder.txt", "", false},
        {"no Module key", "Recording = r.sfrec\n", false},
        {"a repeated key", "Module = SfAts.dll\nmodule = SfAts.dll\n", false},
        {"a size limit that is no number", "Module = SfAts.dll\nSizeLimit = big\n", false},
        {"the recorder itself as the module", nullptr, false},
        {"a recording in a folder that does not exist", "Module = SfAts.dll\nRecording = missing/r.sfrec\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleFolder vehicle(c.recorderText ? c.recorderText : "Module = " + VehicleFolder::RecorderName() + "\n");
#ifndef _WIN32
        testing::internal::CaptureStderr();
#endif
        Host host(vehicle.Recorder());
        host.Module.Load();
        host.Module.SetVehicleSpec({8, 5, 2, 7, 6});
        host.Module.Initialize(0);
        host.Module.SetReverser(1);
        host.Module.SetPower(2);
        AtsHandles handles{};
        for (int i = 0; i < 3; ++i) handles = host.Frame();
        host.Module.Dispose();
        EXPECT_EQ(handles.Brake, c.forwards ? 0 : 9);
        EXPECT_EQ(handles.Power, c.forwards ? 2 : 0);
#ifndef _WIN32
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("SfAts: Recorder: "), std::string::npos) << errors;
        // The reason is a sentence of its own before what follows from it.
        if (!c.forwards) {
            EXPECT_NE(errors.find(". Every frame applies the emergency brake.\n"), std::string::npos) << errors;
        }
#endif
    }
}

TEST(Recorder, DisposeAndLoadAgainContinueTheRecordingOrStartANewOneWhenItWasMoved) {
    VehicleFolder vehicle("Module = SfAts.dll\n");
    auto count = [](const std::vector<RecordedCall>& calls, CallKind kind) {
        int n = 0;
        for (const auto& call : calls) n += call.Kind == kind;
        return n;
    };
    {
        Host host(vehicle.Recorder());
        for (int session = 0; session < 4; ++session) {
            host.Module.Load();
            host.Module.SetVehicleSpec({8, 5, 2, 7, 6});
            host.Module.Initialize(0);
            host.Module.SetReverser(1);
            host.Module.SetPower(2);
            for (int i = 0; i < 4 + session; ++i) host.Frame();
            host.Module.Dispose();
            // After Dispose the file is complete and free: the author takes it away.
            if (session == 2) fs::rename(vehicle.Recording(), vehicle.Folder.Path("first three.sfrec"));
        }
    }
    TemporaryFolder out;
    std::vector<RecordedCall> first = ReadAll(vehicle.Folder.Path("first three.sfrec"));
    EXPECT_EQ(count(first, CallKind::Load), 3);
    EXPECT_EQ(count(first, CallKind::Elapse), 4 + 5 + 6);
    EXPECT_FALSE(Replay(vehicle.Folder.Path("first three.sfrec"), "", out).First);
    std::vector<RecordedCall> last = ReadAll(vehicle.Recording());
    EXPECT_EQ(count(last, CallKind::Load), 1);
    EXPECT_EQ(count(last, CallKind::Elapse), 7);
    EXPECT_FALSE(Replay(vehicle.Recording(), "", out).First);
}

TEST(Recorder, StopsAtItsSizeLimitAndSaysSoAtTheEnd) {
    VehicleFolder vehicle("Module = SfAts.dll\nSizeLimit = 1\n");
    int driven = 0;
    {
        Host host(vehicle.Recorder());
        host.Module.Load();
        host.Module.SetVehicleSpec({8, 5, 2, 7, 6});
        host.Module.Initialize(0);
        // The cab rewrites every panel element each frame: some 1.3 kB of changes per frame.
        for (; driven < 1500; ++driven) {
            for (size_t i = 2; i < 240; ++i) host.Panel[i] = driven * 7 + static_cast<int32_t>(i);
            host.Frame();
        }
        host.Module.Dispose();
    }
    std::vector<RecordedCall> calls = ReadAll(vehicle.Recording());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().Kind, CallKind::End);
    EXPECT_EQ(calls.back().Reason, recording::EndReason::SizeLimit);
    int frames = 0;
    for (const auto& call : calls) frames += call.Kind == CallKind::Elapse;
    EXPECT_GT(frames, 500);
    EXPECT_LT(frames, driven);
    EXPECT_LE(ReadBytes(vehicle.Recording()).size(), 1024u * 1024u + 4096u);

    TemporaryFolder out;
    simulator::ReplayResult result = Replay(vehicle.Recording(), "", out);
    EXPECT_FALSE(result.First);
    ASSERT_EQ(result.Notes.size(), 1u);
    EXPECT_EQ(result.Notes[0],
              "the recording stops after frame " + std::to_string(frames) + ": it reached the recorder's size limit");
    // The folder as the recorder spells it (under Wine a drive letter) ends the log's first line.
    std::string log = ReadBytes(vehicle.Folder.Path("Recorder.log"));
    const std::string firstLine = "Recorder: The log of the recorder ";
    ASSERT_TRUE(log.starts_with(firstLine)) << log;
    std::string folder =
        log.substr(firstLine.size(), log.find("\r\n") - firstLine.size() - VehicleFolder::RecorderName().size());
    EXPECT_EQ(Occurrences(log, "Recorder: the recording " + folder +
                                   "recording.sfrec stops at its size limit of 1 MB (SizeLimit). The calls still "
                                   "reach the module, but no more are recorded.\r\n"),
              1u)
        << log;
}

#ifndef _WIN32
// What ends a recording on the writing thread (a removed folder or file, a write the
// system refuses) goes to Recorder.log, one line for each kind however often it
// happens, while the frames go on to the module. Natively only: Windows marks a
// removed open file as pending deletion, which Wine does not tell, and a refused
// write needs a file-size limit.
TEST(Recorder, ProblemsOfTheWritingThreadGoToRecorderLogOnceForEachKind) {
    struct Case {
        const char* name;
        // Between the frames of a session: what happens to the recording's folder
        // (recordings) or the process; false where the system does not allow it.
        std::function<bool(VehicleFolder&)> happen;
        const char* line;  // in Recorder.log, after "Recorder: the recording <path> "
        bool child;        // in a child process of its own (what happens stays there)
    };
    std::vector<Case> cases = {
        {"its folder is removed",
         [](VehicleFolder& vehicle) {
             std::error_code error;
             fs::remove_all(vehicle.Folder.Path("recordings"), error);
             return !error;
         },
         "was removed (the file or its folder) while the host ran. The calls still reach the module, but no more "
         "are recorded until the next Load.\r\n",
         false},
        // A host that ignores SIGXFSZ, and whose file-size limit falls while it runs: the
        // writes past it fail (EFBIG), as they do on a full disk.
        {"the system refuses a write",
         [](VehicleFolder&) {
             signal(SIGXFSZ, SIG_IGN);
             rlimit limit{64 * 1024, RLIM_INFINITY};
             return setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         "is not written on: the system refuses to write to it (is the disk full?). The calls still "
         "reach the module, but no more are recorded.\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleFolder vehicle("Module = SfAts.dll\nRecording = recordings/drive.sfrec\n");
        fs::create_directory(vehicle.Folder.Path("recordings"));
        std::string recording = vehicle.Folder.Path("recordings/drive.sfrec");
        // Two sessions, in each of which it happens. 0 when the frames went on to the module.
        auto drive = [&] {
            Host host(vehicle.Recorder());
            int32_t power = 0;
            for (int session = 0; session < 2; ++session) {
                fs::create_directories(vehicle.Folder.Path("recordings"));
                host.Module.Load();
                host.Module.SetVehicleSpec({8, 5, 2, 7, 6});
                host.Module.Initialize(0);
                host.Module.SetReverser(1);
                host.Module.SetPower(2);
                for (int i = 0; i < 20; ++i) host.Frame();
                if (!c.happen(vehicle)) return 3;
                // Frames that change the whole panel: records of some 1.3 kB, past any small limit.
                for (int i = 0; i < 100; ++i) {
                    for (size_t e = 2; e < 240; ++e) host.Panel[e] = i * 7 + static_cast<int32_t>(e);
                    power = host.Frame().Power;
                }
                host.Module.Dispose();
            }
            return power == 2 ? 0 : 4;
        };
        if (c.child)
            EXPECT_EXIT(_exit(drive()), testing::ExitedWithCode(0), "");
        else
            EXPECT_EQ(drive(), 0);
        std::string log = ReadBytes(vehicle.Folder.Path("Recorder.log"));
        EXPECT_EQ(Occurrences(log, "Recorder: the recording " + recording + " " + c.line), 1u) << log;
    }
}
#endif

// Degenerate host data replays without signed overflow (the sanitizer build
// watches): the most brake notches there are, a clock that wraps past the
// largest 32-bit time, a location that is not a number.
TEST(Recorder, ReplayOfExtremeHostDataFindsNoDifference) {
    struct Case {
        const char* name;
        int32_t brakeNotches;
        int32_t firstTime;
        double location;
        const char* note;  // beside the end of the recording, or empty
    };
    const Case cases[] = {
        {"the most brake notches", INT32_MAX, 0, 10.0, ""},
        {"the clock wraps between the first two frames", 8, INT32_MAX - 5, 10.0, ""},
        {"a location that is not a number", 8, 0, std::numeric_limits<double>::quiet_NaN(),
         "frame 1: the host passed a location or speed that is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleFolder vehicle("Module = SfAts.dll\n");
        {
            Host host(vehicle.Recorder());
            host.Time = c.firstTime;
            host.Location = c.location;
            host.Module.Load();
            host.Module.SetVehicleSpec({8, c.brakeNotches, 2, 7, 6});
            host.Module.Initialize(0);
            for (int i = 0; i < 5; ++i) host.Frame();
            host.Module.SetBeaconData({1, 0, 0.0f, 0});  // a short-range beacon: the emergency brake
            for (int i = 0; i < 5; ++i) host.Frame();
            host.Module.Dispose();
        }
        TemporaryFolder out;
        simulator::ReplayResult result = Replay(vehicle.Recording(), "", out);
        EXPECT_FALSE(result.First);
        EXPECT_EQ(result.Frames, 10u);
        if (*c.note != '\0') {
            EXPECT_NE(std::find(result.Notes.begin(), result.Notes.end(), c.note), result.Notes.end());
        }
        int emergencyFrames = 0;
        for (const auto& frame : result.Run.Frames) emergencyFrames += frame.EmergencyBrake ? 1 : 0;
        EXPECT_EQ(emergencyFrames, 5);
    }
}

// A recording of a short drive, damaged in the ways a file gets damaged.
TEST(RecordingReader, RejectsDamagedAndNewerRecordingsWithAClearError) {
    VehicleFolder vehicle("Module = SfAts.dll\n");
    {
        Host host(vehicle.Recorder());
        Drive(host);
    }
    const std::string good = ReadBytes(vehicle.Recording());
    ASSERT_GT(good.size(), 200u);
    uint32_t bodySize = 0;
    std::memcpy(&bodySize, good.data() + 12, sizeof bodySize);
    const size_t headerSize = 16 + bodySize + 4;
    // The drive is one chunk; twice over it is a recording of two chunks, one drive after the other.
    const std::string twoChunks = good + good.substr(headerSize);
    const size_t calls = ReadAll(vehicle.Recording()).size();
    ASSERT_EQ(ReadAll(vehicle.Folder.Write("two.sfrec", twoChunks)).size(), 2 * calls);
    auto with = [](std::string bytes, size_t at, char byte) {
        bytes[at] = byte;
        return bytes;
    };
    auto flipped = [&](const std::string& bytes, size_t at) {
        return with(bytes, at, static_cast<char>(bytes[at] ^ 0x04));
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // a part of the error
    };
    const std::vector<Case> cases = {
        {"empty file", "", "is not a recording of the recorder module"},
        {"another file", "[SfAts.dll]\nLong = 3\n", "is not a recording of the recorder module"},
        {"newer format", with(good, 8, 2), "has format version 2; this program reads format version 1"},
        {"header cut short", good.substr(0, 20), "the header is cut short"},
        {"header damaged", flipped(good, 20), "the header's checksum does not match"},
        // Damage before a chunk that follows: the calls after it cannot be trusted to line up.
        {"a flipped bit before a valid chunk", flipped(twoChunks, good.size() - 50),
         "a chunk's checksum does not match its bytes, and more of the file follows"},
        {"an impossible chunk size before a valid chunk", with(twoChunks, headerSize + 3, static_cast<char>(0x7F)),
         "a chunk's size"},
        {"an empty chunk before a valid chunk",
         with(with(with(with(twoChunks, headerSize, 0), headerSize + 1, 0), headerSize + 2, 0), headerSize + 3, 0),
         "a chunk's size 0 is impossible, and more of the file follows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = vehicle.Folder.Write("bad.sfrec", c.bytes);
        std::string message = test_support::MessageOf<recording::RecordingError>([&] { ReadAll(path); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }

    // Damage in the last chunk (a write the system refused, a file cut short): the calls before it, then the end.
    struct EndCase {
        const char* name;
        std::string bytes;
        size_t calls;        // read before the damage
        std::string damage;  // a part of DamagedEnd
    };
    const std::vector<EndCase> endCases = {
        {"cut inside the only chunk", good.substr(0, good.size() - 37), 0, "(it was cut short)"},
        {"cut inside the only chunk's header", good.substr(0, headerSize + 5), 0, "inside a chunk's header"},
        {"cut inside the last chunk", twoChunks.substr(0, twoChunks.size() - 37), calls,
         "the file ends inside a chunk"},
        {"a flipped bit in the last chunk", flipped(twoChunks, twoChunks.size() - 50), calls,
         "a chunk's checksum does not match its bytes"},
        {"an impossible size in a chunk's header at the end", good + std::string("\xFF\xFF\xFF\x7F\0\0\0\0", 8), calls,
         "a chunk's size 2147483647 is impossible"},
    };
    for (const EndCase& c : endCases) {
        SCOPED_TRACE(c.name);
        RecordingReader reader(vehicle.Folder.Write("end.sfrec", c.bytes));
        size_t read = 0;
        for (RecordedCall call; reader.Next(call);) ++read;
        EXPECT_EQ(read, c.calls);
        ASSERT_TRUE(reader.DamagedEnd().has_value());
        EXPECT_NE(reader.DamagedEnd()->find(c.damage), std::string::npos) << *reader.DamagedEnd();
        RecordedCall call;
        EXPECT_FALSE(reader.Next(call)) << "the end stays the end";
    }
    // A file cut between two chunks reads as a drive the host ended without Dispose.
    std::string whole = vehicle.Folder.Write("cut.sfrec", good.substr(0, headerSize));
    EXPECT_TRUE(ReadAll(whole).empty());
}

TEST(Replay, DamageInTheLastChunkEndsTheReplayWithANoteAndDamageBeforeIsAnError) {
    VehicleFolder vehicle("Module = SfAts.dll\n");
    {
        Host host(vehicle.Recorder());
        Drive(host);
    }
    const std::string good = ReadBytes(vehicle.Recording());
    uint32_t bodySize = 0;
    std::memcpy(&bodySize, good.data() + 12, sizeof bodySize);
    const std::string twoChunks = good + good.substr(16 + bodySize + 4);
    TemporaryFolder out;

    simulator::ReplayResult cut = Replay(vehicle.Folder.Write("cut.sfrec", twoChunks.substr(0, twoChunks.size() - 37)),
                                         vehicle.Folder.Path("SfAts.dll"), out);
    EXPECT_FALSE(cut.First.has_value()) << "every frame before the damage is equal";
    EXPECT_GT(cut.Frames, 0u);
    ASSERT_EQ(cut.Notes.size(), 1u);
    EXPECT_NE(cut.Notes[0].find("the replay ends after frame " + std::to_string(cut.Frames) +
                                ": the recording's last chunk is damaged at byte " + std::to_string(good.size())),
              std::string::npos)
        << cut.Notes[0];

    std::string damaged = twoChunks;
    damaged[good.size() - 50] ^= 0x04;
    std::string path = vehicle.Folder.Write("damaged.sfrec", damaged);
    std::string message = test_support::MessageOf<recording::RecordingError>(
        [&] { Replay(path, vehicle.Folder.Path("SfAts.dll"), out); });
    EXPECT_NE(message.find("and more of the file follows"), std::string::npos) << message;
}
}  // namespace

// The change list of one array: every changed element in index order, those at
// the edges of the blocks it is scanned in included, and nothing for an array
// that did not change.
TEST(RecordBuilder, PutChangesListsEveryChangedElementInOrder) {
    struct Case {
        const char* Name;
        std::vector<int> Changed;
    };
    const Case cases[] = {
        {"nothing changed", {}},
        {"the first and the last element", {0, 255}},
        {"both sides of a block edge", {7, 8, 15, 16}},
        {"one element in the middle", {130}},
        {"every element", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::array<int32_t, AtsArrayLength> before{}, now{};
        for (size_t i = 0; i < before.size(); ++i) before[i] = now[i] = static_cast<int32_t>(i * 3);
        std::vector<int> changed = c.Changed;
        if (std::string(c.Name) == "every element")
            for (int i = 0; i < 256; ++i) changed.push_back(i);
        for (int i : changed) now[i] = -1 - i;
        std::vector<char> buffer(recording::MaximumRecord);
        recording::RecordBuilder builder(buffer.data());
        uint16_t count = builder.PutChanges(before.data(), now.data());
        ASSERT_EQ(count, changed.size());
        ASSERT_EQ(builder.Size(), 2 + 5 * changed.size());
        uint16_t written;
        std::memcpy(&written, buffer.data(), 2);
        EXPECT_EQ(written, count);
        for (size_t k = 0; k < changed.size(); ++k) {
            const char* pair = buffer.data() + 2 + 5 * k;
            int32_t value;
            std::memcpy(&value, pair + 1, 4);
            EXPECT_EQ(static_cast<uint8_t>(pair[0]), changed[k]);
            EXPECT_EQ(value, -1 - changed[k]);
        }
    }
}
