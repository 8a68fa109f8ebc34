// What the modules write can never harm what they read: the log file
// (LogFilePath), the recording (Recording) and Recorder.log replace only files
// of their own kind, and never wait for a device or a pipe. Through the exports
// of the built modules as a host loads them (natively and, cross-built, the
// DLLs under Wine); the messages through the module's own log in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hardening/module_session.hpp"
#include "platform/file_system.hpp"
#include "runtime/ats_log_file.hpp"
#include "host/host_module.hpp"
#include "recording/recorder.hpp"
#include "recording/recording_reader.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;
using test_support::TemporaryFolder;
using test_support::Utf8Of;

// An unset variable fails the test through EXPECT but does not end it: the empty value still goes
// back to the caller, so a later error about an empty path has its cause in the message printed
// here.
std::string Env(const char* name) {
    std::string value = test_support::EnvironmentValue(name);
    EXPECT_FALSE(value.empty()) << name << " is not set";
    return value;
}

// Binary mode keeps the "\r\n" of the logs as two bytes on Windows too, which the exact
// comparisons below need. A file that cannot be opened gives an empty string, not an exception, so
// a missing log shows up as a failed comparison.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry under a folder: a file's bytes, or a mark for anything else.
using Snapshot = std::map<std::string, std::string>;
Snapshot Take(const fs::path& root) {
    Snapshot snapshot;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Names are relative to the root and use forward slashes on both systems, so one Target
        // such as "Sub/sfats.log" fits the snapshot under Windows as well.
        std::string name = Utf8Of(entry.path().lexically_relative(root));
        std::replace(name.begin(), name.end(), '\\', '/');
        // symlink_status looks at the entry itself. A link is therefore marked as a link and not
        // read through, and Contents runs for regular files only; opening a FIFO there would wait
        // for a writer.
        auto status = entry.symlink_status(error);
        if (fs::is_symlink(status))
            snapshot[name] = "<link>";
        else if (fs::is_regular_file(status))
            snapshot[name] = Contents(entry.path());
        else
            snapshot[name] = fs::is_directory(status) ? "<folder>" : "<special>";
    }
    return snapshot;
}

// The entries of after that are not in before or differ from it, by name.
std::vector<std::string> Changed(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> names;
    // Entries are compared by content alone. From {a: "1", b: "2"} to {a: "1", b: "3", c: ""} the
    // result is b and c: b has other bytes and c is new, even though c is empty.
    for (const auto& [name, bytes] : after)
        if (auto found = before.find(name); found == before.end() || found->second != bytes) names.push_back(name);
    // A deleted entry gets the suffix " (gone)", so it can equal neither Target nor Target.1 and
    // fails a Written case, as well as the empty list that a Refused case expects.
    for (const auto& [name, bytes] : before)
        if (!after.contains(name)) names.push_back(name + " (gone)");
    return names;
}

// The text ends with a line break and has one section, so a test adds a key such as LogFilePath to
// that section by appending a line.
constexpr std::string_view Parameters = "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n";
constexpr std::string_view Table = "0,0\n50,25\n100,35\n200,50\n";
// This has to begin the way a log of the module begins: the tests that use it expect it to be
// moved aside or replaced, which happens only to a file of the module's own kind.
constexpr std::string_view PreviousLog =
    "AtsLogFile: The log of the module C:\\old\\SfAts.dll\r\nError: an earlier drive\r\n";
// It begins neither like a log nor like a recording, so it stands for data that no output may
// replace.
constexpr std::string_view Precious = "the author's own notes\n";

#ifdef _WIN32
constexpr bool Windows = true;
#else
// As a constant this can be used in ordinary expressions, but both branches of an if on it are
// still compiled. Calls that exist on one system only need an #ifdef inside the branch as well.
constexpr bool Windows = false;
#endif

// What the output may do to the file its key names.
enum class Outcome {
    Refused,  // nothing in the folder changes
    Written,  // the output is the file named Target; nothing else changes but Target.1
    Intact,   // whatever the system makes of the name, every file that was there stays as it was
};

// Place runs when the module, the table and the parameter file are already in the folder, and
// before the first snapshot. Whatever it creates thus counts as having been there before the
// drive.
struct OutputCase {
    const char* Name;
    // Sets the folder up and gives the key's value; nullopt skips the case on this system.
    std::function<std::optional<std::string>(const fs::path& folder)> Place;
    Outcome Expected;
    std::string Target = {};  // for Written: the file that holds the output
};

std::function<std::optional<std::string>(const fs::path&)> Name(std::string value) {
    // The value is captured by copy because the function is stored in the case list and called
    // long after Name has returned.
    return [value](const fs::path&) { return value; };
}

// With a file written first.
std::function<std::optional<std::string>(const fs::path&)> With(std::string name, std::string bytes,
                                                                std::string value) {
    return [=](const fs::path& folder) {
        // Opening the stream truncates a file that exists, which is how the case of the empty
        // table empties stop_pattern.txt. The temporary stream is closed at the end of this
        // statement, so the bytes are in the file before the key's value is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return value;
    };
}

std::function<std::optional<std::string>(const fs::path&)> HardLink(std::string target) {
    return [target](const fs::path& folder) -> std::optional<std::string> {
        // A hard link is a second name for the same file. Its name has nothing in common with a
        // protected path, so only a comparison of file identity can refuse it. The target must
        // exist already, or create_hard_link throws.
        fs::create_hard_link(folder / target, folder / ("link-" + target));
        return "link-" + target;
    };
}

// Cases for every output: the files it must never replace, spelt every way, and what it may replace.
std::vector<OutputCase> CommonCases(const std::string& ownFile, const std::string& ownKind) {
    // ownFile is the name for new output and ownKind the text with which output of that kind
    // begins. The case with the start of the marker writes its first five characters, for example
    // "SFATS" from "SFATSREC": a partial match must not make a file replaceable.
    std::vector<OutputCase> cases = {
        {"the parameter file", Name("PluginParameters.txt"), Outcome::Refused},
        {"the parameter file in other letter case", Name("pluginPARAMETERS.TXT"), Outcome::Refused},
        {"the parameter file with trailing dots", Name("PluginParameters.txt.."), Outcome::Refused},
        {"the parameter file through its folder's parent",
         [](const fs::path& folder) -> std::optional<std::string> {
             // For a folder named x this gives "..\x\PluginParameters.txt": out of the folder and
             // back in. The text differs from the plain name though the file is the same. The
             // backslashes are also used on Linux, where the module has to take them as
             // separators.
             return "..\\" + Utf8Of(folder.filename()) + "\\PluginParameters.txt";
         },
         Outcome::Refused},
        {"a hard link to the parameter file", HardLink("PluginParameters.txt"), Outcome::Refused},
        {"the parameter file as its data stream", Name("PluginParameters.txt::$DATA"), Outcome::Intact},
        {"the table", Name("stop_pattern.txt"), Outcome::Refused},
        {"a hard link to the table", HardLink("stop_pattern.txt"), Outcome::Refused},
        {"the protection module", Name("SfAts.dll"), Outcome::Refused},
        {"the protection module in other letter case", Name("sfats.DLL"), Outcome::Refused},
        {"a file of the author", With("notes.txt", std::string(Precious), "notes.txt"), Outcome::Refused},
        {"a file holding only the start of the marker", With("short.txt", ownKind.substr(0, 5), "short.txt"),
         Outcome::Refused},
        {"a folder",
         [](const fs::path& folder) -> std::optional<std::string> {
             fs::create_directory(folder / "logs");
             return "logs";
         },
         Outcome::Refused},
        {"the device NUL", Name("NUL"), Outcome::Refused},
        {"the device nul with an extension", Name("nul.txt"), Outcome::Refused},
        {"the device COM1", Name("COM1"), Outcome::Refused},
        {"the device AUX", Name("aux"), Outcome::Refused},
        {"a new file", Name(ownFile), Outcome::Written, ownFile},
        {"an empty file", With(ownFile, "", ownFile), Outcome::Written, ownFile},
        {"a new file in other letter case than written", Name("sub\\" + ownFile), Outcome::Written, "sub/" + ownFile},
    };
    // The sub-folder of the last case.
    cases.back().Place = [ownFile](const fs::path& folder) -> std::optional<std::string> {
        // The folder on disk is "Sub" and the key says "SUB", so the output must land in the
        // existing folder even where the file system tells letter case apart. A second folder
        // named "SUB" would show up in the snapshot as a further change.
        fs::create_directory(folder / "Sub");
        return "SUB\\" + ownFile;
    };
    // The snapshot lists names as they are spelt on disk, so the target uses "Sub". These changes
    // through back() have to come before the push_back calls below, after which back() is another
    // case.
    cases.back().Target = "Sub/" + ownFile;
    if (Windows) {
        // The short (8.3) name of the parameter file, where the file system gives one.
        cases.push_back({"the parameter file by its short name",
                         [](const fs::path& folder) -> std::optional<std::string> {
#ifdef _WIN32
                             wchar_t shortName[MAX_PATH];
                             DWORD length =
                                 GetShortPathNameW((folder / "PluginParameters.txt").c_str(), shortName, MAX_PATH);
                             // The call returns 0 on failure and the needed size when the buffer
                             // is too small; otherwise it returns the length without the
                             // terminator. The first two leave no usable name, so the case is
                             // skipped.
                             if (length == 0 || length >= MAX_PATH) return std::nullopt;
                             std::string name = Utf8Of(fs::path(shortName).filename());
                             // Where the file has no short name, the call gives back the long one.
                             // The case would then only repeat the first one in the list.
                             if (name == "PluginParameters.txt") return std::nullopt;
                             return name;
#else
                             (void)folder;
                             return std::nullopt;
#endif
                         },
                         Outcome::Refused});
    } else {
#ifndef _WIN32
        auto special = [](const char* what) {
            // Only the pointer is captured. It stays valid because the callers pass string
            // literals, which live as long as the program.
            return [what](const fs::path& folder) -> std::optional<std::string> {
                std::string path = Utf8Of(folder / "special.log");
                if (std::string_view(what) == "fifo") {
                    // Opening a FIFO for writing normally blocks until a reader opens it, and no
                    // reader ever comes here. A module that opened it that way would hang in Load
                    // instead of failing an expectation.
                    if (mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
                } else {
                    int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un address{};
                    address.sun_family = AF_UNIX;
                    // sun_path is a small fixed array. A temporary folder with a long path skips
                    // the case, and the >= keeps one byte for the terminating zero, which the
                    // zero-initialised address already holds.
                    if (path.size() >= sizeof address.sun_path) return std::nullopt;
                    path.copy(address.sun_path, path.size());
                    if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                        return std::nullopt;
                    // Closing the descriptor does not remove the name that bind created, so a
                    // socket entry stays in the folder for the module to meet.
                    close(descriptor);
                }
                return "special.log";
            };
        };
        cases.push_back({"a FIFO (Load must not wait for a reader)", special("fifo"), Outcome::Refused});
        cases.push_back({"a socket", special("socket"), Outcome::Refused});
        // The devices lie outside the folder, so the snapshots cannot show a write to them. What
        // these cases prove is that nothing appears in the folder instead and that the drive still
        // ends with the expected power.
        cases.push_back({"/dev/null", Name("/dev/null"), Outcome::Refused});
        cases.push_back({"/dev/full", Name("/dev/full"), Outcome::Refused});
        cases.push_back({"a symbolic link to the parameter file",
                         [](const fs::path& folder) -> std::optional<std::string> {
                             // The link and its target are separate snapshot entries. Replacing
                             // the link by a file changes the "<link>" mark, and writing through
                             // it changes the bytes of PluginParameters.txt, so both are noticed.
                             fs::create_symlink("PluginParameters.txt", folder / "link.log");
                             return "link.log";
                         },
                         Outcome::Refused});
#endif
    }
    return cases;
}

// The module folder of a case: the module as SfAts.dll with its settings.
struct ModuleFolder {
    // The parameter file is left to the tests, since its keys differ from case to case. The module
    // is copied under the fixed name SfAts.dll whatever the built file is called, on Linux too.
    ModuleFolder() {
        fs::copy_file(Env("SFATS_MODULE"), Folder.Root() / "SfAts.dll");
        Folder.Write("stop_pattern.txt", Table);
    }
    fs::path Path(const std::string& name) const { return Folder.Root() / fs::path(name); }
    TemporaryFolder Folder;
};

// A run of a host: Load, the vehicle data, a run start and some frames; the power of the last frame.
int32_t Drive(HostModule& module, int frames = 20) {
    std::array<int32_t, 256> panel{}, sound{};
    module.Load();
    module.SetVehicleSpec({8, 5, 2, 7, 6});
    module.Initialize(0);
    module.SetReverser(1);
    // Power 3 is the value the callers look for: it comes back unchanged while the protection lets
    // the train run, and as 0 when it brakes.
    module.SetPower(3);
    AtsHandles handles{};
    // Speed and location stay zero and only the time moves, 20 ms a frame: the default 20 frames
    // cover 400 ms, and 2000 frames cover 40 s.
    AtsVehicleState state{};
    for (int i = 0; i < frames; ++i) {
        state.Time += 20;
        handles = module.Elapse(state, panel.data(), sound.data());
    }
    // Disposing here makes each call of Drive a complete session, so a test can call it repeatedly
    // on one loaded module to get several drives in one process.
    module.Dispose();
    return handles.Power;
}

void ExpectOutcome(const OutputCase& c, const Snapshot& before, const Snapshot& after, std::string_view marker) {
    std::vector<std::string> changed = Changed(before, after);
    switch (c.Expected) {
        case Outcome::Refused: EXPECT_EQ(changed, std::vector<std::string>{}); break;
        case Outcome::Written: {
            // The ASSERT leaves this function when the output is missing; without it, at() on the
            // next line would throw.
            ASSERT_TRUE(after.contains(c.Target)) << c.Target;
            EXPECT_TRUE(after.at(c.Target).starts_with(marker)) << after.at(c.Target);
            // Target.1 may change as well, because an earlier output of the same kind can be kept
            // under that name. No other name may appear, change or vanish.
            for (const auto& name : changed)
                EXPECT_TRUE(name == c.Target || name == c.Target + ".1") << name << " changed";
            break;
        }
        case Outcome::Intact:
            // A name that was not there before is allowed, since systems differ in what they make
            // of such a key. A file present in both snapshots with other bytes fails.
            for (const auto& name : changed) EXPECT_FALSE(before.contains(name)) << name << " changed";
            break;
    }
}

TEST(OutputPaths, TheLogFileReplacesOnlyALogOfTheModule) {
    std::vector<OutputCase> cases = CommonCases("sfats.log", std::string(AtsLogFile::FirstLine));
    // A file that Load reads and that is empty: only its identity tells it from a log.
    cases.push_back({"the table when it is empty (Load fails, the table stays)",
                     With("stop_pattern.txt", "", "stop_pattern.txt"), Outcome::Refused});
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ModuleFolder folder;
        // Written in place again below, so that a link made to it stays one.
        folder.Folder.Write("PluginParameters.txt", Parameters);
        // Place comes between the two writes of the parameter file: the hard link and the short
        // name need it to exist, while the second write needs the value that Place returns.
        std::optional<std::string> value = c.Place(folder.Folder.Root());
        if (!value) continue;
        folder.Folder.Write("PluginParameters.txt",
                            std::string(Parameters) + "LogFilePath = " + *value + "\nLogLevel = Information\n");
        Snapshot before = Take(folder.Folder.Root());
        {
            // The module goes out of scope before the second snapshot, so whatever it writes up to
            // its unloading is part of the comparison.
            HostModule module(Utf8Of(folder.Path("SfAts.dll")));
            int32_t power = Drive(module);
            // Only the last case empties the table. Its Load fails and the module brakes, so power
            // 3 becomes 0; in the other cases a refused log must not cost the driver the power.
            if (before.at("stop_pattern.txt").empty())
                EXPECT_EQ(power, 0) << "a Load without its table brakes";
            else
                EXPECT_EQ(power, 3) << "the protection runs with or without its log";
        }
        ExpectOutcome(c, before, Take(folder.Folder.Root()), AtsLogFile::FirstLine);
    }
}

TEST(OutputPaths, TheRecordingReplacesOnlyARecording) {
    // The recorder keeps the file name it was built with, so the tests that name it in a key or
    // path take it from the variable.
    const std::string recorderName = fs::path(Env("SFATS_RECORDER_MODULE")).filename().string();
    std::vector<OutputCase> cases = CommonCases("drive.sfrec", "SFATSREC");
    // These four files belong to the recorder itself and not to the module it drives, so the
    // common cases do not cover them.
    cases.push_back({"Recorder.txt", Name("Recorder.txt"), Outcome::Refused});
    cases.push_back({"Recorder.txt in other letter case", Name("recorder.TXT"), Outcome::Refused});
    cases.push_back({"the recorder itself", Name(recorderName), Outcome::Refused});
    cases.push_back({"the recorder's own log", Name("Recorder.log"), Outcome::Refused});
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ModuleFolder folder;
        folder.Folder.Write("PluginParameters.txt", Parameters);
        // The recorder lies beside SfAts.dll, and the host loads the recorder, which passes the
        // calls on. Power 3 at the end therefore shows that the answer came back through both.
        fs::copy_file(Env("SFATS_RECORDER_MODULE"), folder.Path(recorderName));
        std::optional<std::string> value = c.Place(folder.Folder.Root());
        if (!value) continue;
        folder.Folder.Write("Recorder.txt", "Module = SfAts.dll\nRecording = " + *value + "\n");
        // Recorder.log is the recorder's own: it is written in every case.
        folder.Folder.Write("Recorder.log", "Recorder: The log of the recorder of an earlier drive\r\n");
        Snapshot before = Take(folder.Folder.Root());
        {
            HostModule module(Utf8Of(folder.Path(recorderName)));
            EXPECT_EQ(Drive(module), 3) << "the calls reach the module, recorded or not";
        }
        Snapshot after = Take(folder.Folder.Root());
        // Indexing gives an empty string if the log is missing, so the next line fails with a
        // plain message and does not throw.
        std::string log = after["Recorder.log"];
        EXPECT_TRUE(log.starts_with(std::string(recording::RecorderSettings::LogFirstLine))) << log;
        // The reason is checked for refused cases only: for an Intact name the system may accept
        // or reject the path, so either log is right.
        if (c.Expected == Outcome::Refused)
            EXPECT_NE(log.find("Recorder: the recording is not written: Recording names "), std::string::npos) << log;
        // Recorder.log is rewritten in each case. Left in the snapshots, it would count as a
        // change and fail every Refused case.
        after.erase("Recorder.log");
        before.erase("Recorder.log");
        ExpectOutcome(c, before, after, "SFATSREC");
    }
}

// The earlier output kept as ".1", and a ".1" that is not one of the kind left alone.
TEST(OutputPaths, TheEarlierLogAndTheEarlierRecordingAreKeptAsDotOne) {
    {
        SCOPED_TRACE("log");
        ModuleFolder folder;
        folder.Folder.Write("PluginParameters.txt", std::string(Parameters) + "LogFilePath = sfats.log\n");
        folder.Folder.Write("sfats.log", PreviousLog);
        HostModule module(Utf8Of(folder.Path("SfAts.dll")));
        Drive(module);
        EXPECT_EQ(Contents(folder.Path("sfats.log.1")), PreviousLog);
        std::string first = Contents(folder.Path("sfats.log"));
        // Each drive moves the log one place on: after the first, ".1" holds PreviousLog; after
        // the second, it holds the first drive's log and PreviousLog is gone. There is one earlier
        // log, not a growing series.
        Drive(module);
        EXPECT_EQ(Contents(folder.Path("sfats.log.1")), first) << "the log of the drive before";

        // With foreign data in ".1" the module has nowhere to keep the second drive's log. It
        // gives that log up and leaves the foreign file alone, and the new log has to say so.
        folder.Folder.Write("sfats.log.1", Precious);
        Drive(module);
        EXPECT_EQ(Contents(folder.Path("sfats.log.1")), Precious);
        std::string log = Contents(folder.Path("sfats.log"));
        EXPECT_NE(log.find("\r\nWarning: AtsLogFile: A new log begins at " + Utf8Of(folder.Path("sfats.log")) +
                           "; the previous file is not kept, since " + Utf8Of(folder.Path("sfats.log.1")) +
                           " is left as it is: it holds other data"),
                  std::string::npos)
            << log;
    }
    {
        SCOPED_TRACE("recording");
        const std::string recorderName = fs::path(Env("SFATS_RECORDER_MODULE")).filename().string();
        ModuleFolder folder;
        folder.Folder.Write("PluginParameters.txt", Parameters);
        fs::copy_file(Env("SFATS_RECORDER_MODULE"), folder.Path(recorderName));
        // Without a Recording key the recorder writes recording.sfrec beside itself, the name the
        // checks below use.
        folder.Folder.Write("Recorder.txt", "Module = SfAts.dll\n");
        std::string earlier;
        {
            HostModule module(Utf8Of(folder.Path(recorderName)));
            Drive(module);
            earlier = Contents(folder.Path("recording.sfrec"));
            // A second session of one process continues the recording: nothing is kept aside.
            Drive(module);
            EXPECT_FALSE(fs::exists(folder.Path("recording.sfrec.1")));
            // Read again after the second session, because that session has lengthened the file.
            // The copy must hold both sessions to equal recording.sfrec.1 later.
            earlier = Contents(folder.Path("recording.sfrec"));
        }
        // The next process (the host started again) starts a new recording and keeps the earlier one.
        fs::path second = folder.Folder.Root() / "second";
        fs::create_directory(second);
        // A copy at another path is a module of its own to the loader and so can stand for the
        // recorder of a new process. Its two keys lead back up to the same SfAts.dll and the same
        // recording.
        fs::copy_file(folder.Path(recorderName), second / recorderName);
        folder.Folder.Write("second/Recorder.txt", "Module = ..\\SfAts.dll\nRecording = ..\\recording.sfrec\n");
        HostModule module(Utf8Of(second / recorderName));
        Drive(module);
        EXPECT_EQ(Contents(folder.Path("recording.sfrec.1")), earlier);
        EXPECT_TRUE(Contents(folder.Path("recording.sfrec")).starts_with("SFATSREC"));
    }
}

#ifdef _WIN32
// A reader that holds the log without letting it be renamed: the new log says so and replaces it.
TEST(OutputPaths, ALogThatCannotBeRenamedIsSaidSoInTheNewLog) {
    ModuleFolder folder;
    folder.Folder.Write("PluginParameters.txt", std::string(Parameters) + "LogFilePath = sfats.log\n");
    folder.Folder.Write("sfats.log", PreviousLog);
    // Leaving out FILE_SHARE_DELETE is what makes a rename fail while this handle is open.
    // FILE_SHARE_WRITE still lets the module open the file and write its new log into it.
    HANDLE reader = CreateFileW(folder.Path("sfats.log").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    {
        HostModule module(Utf8Of(folder.Path("SfAts.dll")));
        EXPECT_EQ(Drive(module), 3);
    }
    CloseHandle(reader);
    std::string log = Contents(folder.Path("sfats.log"));
    EXPECT_TRUE(log.starts_with(std::string(AtsLogFile::FirstLine))) << log;
    // The searched text stops at the colon, since the system's own reason follows and its wording
    // varies.
    EXPECT_NE(log.find("; the previous file cannot be kept as " + Utf8Of(folder.Path("sfats.log.1")) + ": "),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(folder.Path("sfats.log.1")));
}
#endif

// The messages, in the module's own log: they name the key, the file and the reason.
TEST(OutputPaths, ARefusedLogFileIsNamedWithItsKeyAndReason) {
    using hardening_test::ModuleSession;
    using hardening_test::ScratchDirectory;
    struct Case {
        const char* Name;
        std::string Value;
        std::string Reason;  // after "which is left as it is: "
    };
    // "{D}" stands for the folder with its trailing separator and is filled in below. The table's
    // case shows both spellings: the message names STOP_PATTERN.txt as the key has it, and the
    // reason names stop_pattern.txt, the path that Load reads.
    const std::vector<Case> cases = {
        {"the parameter file", "PluginParameters.txt", "it is a file that is read at Load ({D}PluginParameters.txt)."},
        {"the table", "STOP_PATTERN.txt", "it is a file that is read at Load ({D}stop_pattern.txt)."},
        {"the module", "SfAts.dll", "it is a file that is read at Load ({D}SfAts.dll)."},
        {"a file of the author", "notes.txt",
         "it holds other data: it is not empty and not a log file of the module (it does not begin as one does)."},
        {"a device", "NUL", "it names a device, not a file on disk."},
        {"a folder", "logs",
         std::string("it is not a file on disk (a device, a pipe") + (Windows ? "" : ", a socket") + " or a folder)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchDirectory directory;
        directory.Write("PluginParameters.txt", std::string(Parameters) + "LogFilePath = " + c.Value + "\n");
        directory.Write("stop_pattern.txt", Table);
        // The module under test runs inside the test program, so this file is never loaded. It
        // only has to exist for the path to be recognised.
        directory.Write("SfAts.dll", "MZ");
        directory.Write("notes.txt", Precious);
        fs::create_directory(directory.Path() / "logs");
        ModuleSession session(directory);
#ifndef _WIN32
        testing::internal::CaptureStderr();
#endif
        session.Start();
#ifndef _WIN32
        std::string reported = testing::internal::GetCapturedStderr();
#endif
        std::string expected = "AtsLogFile: The log file is not written: LogFilePath names " +
                               directory.PathOf(c.Value) + ", which is left as it is: " + c.Reason;
        // Each pass replaces the first "{D}" still in the text. The loop ends because the folder's
        // path does not itself contain "{D}".
        for (std::string placeholder = "{D}"; expected.find(placeholder) != std::string::npos;)
            expected.replace(expected.find(placeholder), placeholder.size(), directory.PathOf(""));
        // Comparing the whole list also proves that the warning comes once and that Load gives no
        // other.
        EXPECT_EQ(session.Log().Texts(LogLevelType::Warning), std::vector<std::string>{expected});
#ifndef _WIN32
        EXPECT_EQ(reported, "SfAts: " + expected + "\n");
#endif
        EXPECT_FALSE(AtsCore::IsFailSafe());
        EXPECT_EQ(session.Frames(3).Power, 3);
    }
}

// Two recorders that drive each other: the chain is found at the first call, and every frame brakes.
TEST(OutputPaths, RecordersThatDriveEachOtherBrakeInsteadOfCallingEachOtherForEver) {
    const std::string recorderName = fs::path(Env("SFATS_RECORDER_MODULE")).filename().string();
    TemporaryFolder folder;
    for (const char* side : {"a", "b"}) {
        fs::create_directory(folder.Root() / side);
        fs::copy_file(Env("SFATS_RECORDER_MODULE"), folder.Root() / side / recorderName);
    }
    // a names b and b names a, so following the keys would never end. The paths climb one level
    // first because each is relative to the folder of its own Recorder.txt.
    folder.Write("a/Recorder.txt", "Module = ..\\b\\" + recorderName + "\n");
    folder.Write("b/Recorder.txt", "Module = ..\\a\\" + recorderName + "\n");
    {
        HostModule module(Utf8Of(folder.Root() / "a" / recorderName));
        std::array<int32_t, 256> panel{}, sound{};
        module.Load();
        module.SetVehicleSpec({8, 5, 2, 7, 6});
        module.Initialize(0);
        module.SetReverser(1);
        module.SetPower(3);
        AtsHandles handles{};
        for (int i = 0; i < 5; ++i) handles = module.Elapse(AtsVehicleState{}, panel.data(), sound.data());
        // Full braking is one notch above the vehicle's 8 brake notches, so 9. Power drops from
        // the 3 that was set to 0, while the reverser keeps its 1.
        EXPECT_EQ(handles.Brake, 9);
        EXPECT_EQ(handles.Power, 0);
        EXPECT_EQ(handles.Reverser, 1);
        EXPECT_EQ(module.GetPluginVersion(), 0x00020000);
        module.Dispose();
    }
    std::string log = Contents(folder.Root() / "a" / "Recorder.log");
    EXPECT_NE(log.find("b" + std::string(1, platform::PathSeparator) + recorderName + " leads back to this recorder (" +
                       Utf8Of(folder.Root() / "a" / recorderName) + ")"),
              std::string::npos)
        << log;
}

// The recorder's own problems land in Recorder.log beside Recorder.txt.
TEST(OutputPaths, RecorderLogTellsWhatTheRecorderCannotDo) {
    const std::string recorderName = fs::path(Env("SFATS_RECORDER_MODULE")).filename().string();
    struct Case {
        const char* Name;
        std::optional<std::string> Settings;  // Recorder.txt; none: no such file
        std::string Line;                     // a part of Recorder.log
    };
    const std::vector<Case> cases = {
        {"no Recorder.txt", std::nullopt, "Recorder: AtsStorage: The file does not exist: "},
        {"a missing module", "Module = Missing.dll\n", "Recorder: Cannot load the module "},
        {"no module named", "Recording = drive.sfrec\n", "The key 'module' is missing"},
        {"the recorder itself", "Module = " + recorderName + "\n", "names the recorder itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TemporaryFolder folder;
        fs::copy_file(Env("SFATS_RECORDER_MODULE"), folder.Root() / recorderName);
        if (c.Settings) folder.Write("Recorder.txt", *c.Settings);
        {
            // Load and Dispose are enough: the problem has to be in the log without a single frame
            // being run.
            HostModule module(Utf8Of(folder.Root() / recorderName));
            module.Load();
            module.Dispose();
        }
        std::string log = Contents(folder.Root() / "Recorder.log");
        EXPECT_TRUE(log.starts_with(std::string(recording::RecorderSettings::LogFirstLine) +
                                    Utf8Of(folder.Root() / recorderName) + "\r\n"))
            << log;
        EXPECT_NE(log.find(c.Line), std::string::npos) << log;
    }
}

#ifndef _WIN32
// Under a file-size limit (ulimit -f) a write past it would end the host with SIGXFSZ:
// the outputs stop before it, say so, and the host goes on. In a child process of its own.
TEST(OutputPaths, OutputsStopBeforeTheFileSizeLimit) {
    constexpr rlim_t Limit = 1024;
    ModuleFolder folder;
    folder.Folder.Write("PluginParameters.txt",
                        std::string(Parameters) + "LogFilePath = sfats.log\nLogLevel = Information\n");
    const std::string recorderName = fs::path(Env("SFATS_RECORDER_MODULE")).filename().string();
    fs::copy_file(Env("SFATS_RECORDER_MODULE"), folder.Path(recorderName));
    folder.Folder.Write("Recorder.txt", "Module = SfAts.dll\n");
    auto drive = [&](const std::string& module) {
        // Only the soft limit is lowered, and it is the one that takes effect. It would hold for
        // the rest of the process, which is why this runs in the child that EXPECT_EXIT starts.
        rlimit limit{Limit, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        HostModule host(module);
        // Frames with a changing panel make the recording grow; every call is an Information line.
        int32_t power = Drive(host, 2000);
        // Codes 3 and 4 tell a limit that could not be set from a drive with the wrong power.
        // _exit runs no exit handlers, so the files stay as Dispose left them for the parent to
        // read.
        _exit(power == 3 ? 0 : 4);
    };
    // The last argument is matched against what the child wrote to stderr, so the message must
    // reach the host's error stream as well as the log.
    EXPECT_EXIT(drive(Utf8Of(folder.Path("SfAts.dll"))), testing::ExitedWithCode(0),
                "stops before the file-size limit of 1024 bytes");
    std::string log = Contents(folder.Path("sfats.log"));
    EXPECT_LE(log.size(), Limit);
    // The closing line counts towards the 1024 bytes too, so the log has to stop early enough to
    // leave room for it.
    EXPECT_TRUE(
        log.ends_with("Warning: AtsLogFile: The log file has reached its size limit; later lines are dropped.\r\n"))
        << log.substr(log.size() > 200 ? log.size() - 200 : 0);

    // LogFilePath is gone from the settings for this run, which leaves the recording as the output
    // of interest at the limit.
    folder.Folder.Write("PluginParameters.txt", Parameters);
    EXPECT_EXIT(drive(Utf8Of(folder.Path(recorderName))), testing::ExitedWithCode(0),
                "stops before the file-size limit of the process");
    EXPECT_LE(fs::file_size(folder.Path("recording.sfrec")), Limit);
    recording::RecordingReader reader(Utf8Of(folder.Path("recording.sfrec")));
    recording::RecordedCall call;
    // It stays empty when the recording has no End record, and the comparison below then fails. A
    // cut-off file therefore cannot pass for one that was closed in order.
    std::optional<recording::EndReason> end;
    while (reader.Next(call))
        if (call.Kind == recording::CallKind::End) end = call.Reason;
    EXPECT_EQ(end, recording::EndReason::FileSizeLimit);
    EXPECT_FALSE(reader.DamagedEnd().has_value());
    // Reported by the writing thread in Recorder.log too, once.
    std::string problems = Contents(folder.Path("Recorder.log"));
    std::string line = "Recorder: the recording " + Utf8Of(folder.Path("recording.sfrec")) +
                       " stops before the file-size limit of the process (1024 bytes)";
    EXPECT_NE(problems.find(line), std::string::npos) << problems;
    // Equal first and last positions mean one occurrence. The check before it is needed, since a
    // missing line gives npos for both and they would be equal too.
    EXPECT_EQ(problems.find(line), problems.rfind(line)) << problems;
}
#endif
}  // namespace
