// The opt-in log file through the exports of the built module, as a host
// loads it: natively and, cross-built, the real 32-bit DLL under Wine.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "module_fixture.hpp"
#include "platform/environment.hpp"
#include "runtime/ats_log_file.hpp"
#include "tests/support/scratch_module.hpp"

using namespace module_test;

namespace {
constexpr std::string_view Table = "0,0\n50,25\n100,35\n";

// The lines of the file at path (each ended by CR LF), or nothing when there is no file.
std::vector<std::string> AllLinesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without its CR LF: " << text.substr(start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The lines of the log file at path after its first line, which marks it as the module's.
std::vector<std::string> LinesOf(const std::filesystem::path& path) {
    std::vector<std::string> lines = AllLinesOf(path);
    if (lines.empty()) return lines;
    EXPECT_TRUE(lines.front().starts_with("AtsLogFile: The log of the module ") && lines.front().ends_with("SfAts.dll"))
        << lines.front();
    lines.erase(lines.begin());
    return lines;
}

std::vector<std::string> Names(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(test_support::Utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(ModuleLogFile, ErrorsOfAFailedLoadAndOfAFaultyFrameLandInTheFile) {
    ScratchModule scratch(ModulePath("SFATS_MODULE"), {});
    const std::filesystem::path log = scratch.Directory() / "sfats.log";
    scratch.Write("stop_pattern.txt", Table);
    Host host(test_support::Utf8Of(scratch.Path()));
    HostModule& m = host.Module;

    struct Case {
        const char* name;
        std::string parameters;
        std::string error;  // the one line the file then holds
    };
    const Case cases[] = {
        {"missing table", "[SfAts.dll]\nLogFilePath = sfats.log\nStStopPatternTablePath = missing.txt\n",
         "Error: AtsCore: Load: AtsStorage: The file does not exist: " +
             test_support::Utf8Of(scratch.Directory() / "missing.txt")},
        // The parameter file does not parse, but its text is read far enough to find the key.
        {"repeated key",
         "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLong = 3\nLogFilePath = sfats.log\nLONG = 4\n",
         "Error: AtsCore: Load: PluginParameters.txt: The key 'long' occurs more than once in section '[sfats.dll]'."},
        {"element number that is not one",
         "[SfAts.dll]\nLogFilePath = sfats.log\nStStopPatternTablePath = stop_pattern.txt\nRedLamp = 1x\n",
         "Error: AtsCore: Load: PluginParameters.txt: The key 'redlamp' in section '[sfats.dll]': The value '1x' is "
         "not a whole number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.Write("PluginParameters.txt", c.parameters);
        m.Load();  // the file starts afresh: nothing of the case before is left
        m.SetVehicleSpec({8, 5, 2, 7, 6});
        EXPECT_EQ(host.Frame().Brake, 9);
        EXPECT_EQ(LinesOf(log), std::vector<std::string>{c.error});
        m.Dispose();
    }

    // A good configuration at the default level: nothing until a frame goes wrong, then its error at once.
    scratch.Write("PluginParameters.txt",
                  "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLogFilePath = sfats.log\n");
    m.Load();
    m.SetVehicleSpec({8, 5, 2, 7, 6});
    m.Initialize(0);
    for (int i = 0; i < 40; ++i) host.Frame(i * 0.37);
    EXPECT_EQ(LinesOf(log), std::vector<std::string>{});
    EXPECT_EQ(m.Elapse(AtsVehicleState{}, nullptr, nullptr).Brake, 9);
    std::vector<std::string> lines = LinesOf(log);  // read while the module still holds the file
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Error: AtsCore: Elapse: Unmanaged array index is out of range: ")) << lines[0];
    m.Dispose();
}

TEST(ModuleLogFile, TheLevelChoosesTheLinesAndWithoutTheKeyNoFileIsWritten) {
    ScratchModule scratch(ModulePath("SFATS_MODULE"), {});
    scratch.Write("stop_pattern.txt", Table);
    Host host(test_support::Utf8Of(scratch.Path()));
    HostModule& m = host.Module;

    scratch.Write("PluginParameters.txt",
                  "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n"
                  "LogFilePath = sfats.log\nLogLevel = information\n");
    m.Load();
    m.SetVehicleSpec({8, 5, 2, 7, 6});
    m.SetSignal(3);
    m.Dispose();
    std::vector<std::string> lines = LinesOf(scratch.Directory() / "sfats.log");
    ASSERT_FALSE(lines.empty());
    // From the reading of the table on: the lines before the parameter file was read are not in it.
    EXPECT_TRUE(lines.front().starts_with("Information: AtsStorage: ReadText: Load: ")) << lines.front();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Information: AtsNamedIoArray: Using default index: PanelTypes.WhiteLamp: 0"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Information: Called: SetSignal()"), lines.end());
    EXPECT_EQ(lines.back(), "Information: Called: Dispose()");

    // Without the key: the module directory holds exactly what it held before.
    std::filesystem::remove(scratch.Directory() / "sfats.log");
    scratch.Write("PluginParameters.txt",
                  "[SfAts.dll]\nStStopPatternTablePath = missing.txt\nLogLevel = Information\n");
    std::vector<std::string> before = Names(scratch.Directory());
    m.Load();
    m.SetVehicleSpec({8, 5, 2, 7, 6});
    EXPECT_EQ(host.Frame().Brake, 9);
    m.Dispose();
    EXPECT_EQ(Names(scratch.Directory()), before);
}

namespace {
// The Information lines of the file that begin with prefix.
std::vector<std::string> LinesStarting(const std::filesystem::path& log, std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : LinesOf(log))
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}
}  // namespace

// Each decision that brakes or refuses leaves one line, with its reason, in the
// file of the module as the host loads it. The host leaves lines A4 and E4 dead.
TEST(ModuleLogFile, BrakesAndRefusalsLeaveTheirLineWithTheReason) {
    ScratchModule scratch(ModulePath("SFATS_MODULE"), {});
    const std::filesystem::path log = scratch.Directory() / "sfats.log";
    scratch.Write("stop_pattern.txt", Table);
    scratch.Write("PluginParameters.txt",
                  "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n"
                  "LogFilePath = sfats.log\nLogLevel = Information\n");
    Host host(test_support::Utf8Of(scratch.Path()));
    HostModule& m = host.Module;
    struct Case {
        const char* name;
        AtsBeaconData beacon;
        bool pressReset;
        std::string line;  // the one SfAts line of the drive
    };
    const Case cases[] = {
        {"an unacknowledged warning",
         {0, 0, 0.0f, 0},
         false,
         "Information: SfAts: EmergencyBrake: the warning of the Long beacon (type 0) at 0 m was not acknowledged "
         "within 5000 ms; line A4 (panel element 242) was never live during the warning: it may be dead, and then "
         "the S key acknowledges nothing; the reset is B1 while line E4 is live"},
        {"a reset with line E4 dead",
         {0, 0, 0.0f, 0},
         true,
         "Information: SfAts: ResetRefused: B1 is pressed while line E4 (panel element 241) is dead: the emergency "
         "brake stays on"},
        {"a beacon type no kind answers to",
         {7, 0, 0.0f, 0},
         false,
         "Information: SfAts: UnknownBeacon: the beacon type 7 at 0 m matches no beacon kind, so it has no effect "
         "(the kinds answer to 0, 1, 50, 55, 56, 60, 61, 25)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.Load();
        m.SetVehicleSpec({8, 5, 2, 7, 6});
        m.Initialize(0);
        for (int i = 0; i < 150; ++i) host.Frame();  // past the start-up
        m.SetBeaconData(c.beacon);
        for (int i = 0; i < 300; ++i) host.Frame();  // 6 s: the warning times out
        if (c.pressReset) {
            m.KeyDown(static_cast<int32_t>(AtsKey::B1));
            for (int i = 0; i < 20; ++i) host.Frame();  // held: still one line
            EXPECT_EQ(host.Frame().Brake, 9);
            m.KeyUp(static_cast<int32_t>(AtsKey::B1));
        }
        std::vector<std::string> lines = LinesStarting(log, "Information: SfAts: ");
        if (c.pressReset) lines = LinesStarting(log, "Information: SfAts: ResetRefused");
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        m.Dispose();
    }
}

// A program that runs the module for itself sends the log elsewhere (or
// nowhere): the file of the author's drive stays as it is.
TEST(ModuleLogFile, TheRedirectionLeavesTheFileOfTheDriveAlone) {
    ScratchModule scratch(ModulePath("SFATS_MODULE"), {});
    scratch.Write("stop_pattern.txt", Table);
    scratch.Write("PluginParameters.txt",
                  "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n"
                  "LogFilePath = sfats.log\nLogLevel = Information\n");
    const std::string drive = "Information: Called: Dispose()\r\n";
    scratch.Write("sfats.log", drive);
    Host host(test_support::Utf8Of(scratch.Path()));
    const std::filesystem::path elsewhere = scratch.Directory() / "elsewhere.log";
    struct Case {
        const char* name;
        std::string destination;
        bool written;
    };
    const Case cases[] = {{"to another file", test_support::Utf8Of(elsewhere), true}, {"nowhere", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(elsewhere);
        platform::SetEnvironmentValue(AtsLogFile::RedirectVariable, c.destination);
        host.Module.Load();
        host.Module.SetBeaconData({7, 0, 0.0f, 0});
        host.Module.Dispose();
        platform::SetEnvironmentValue(AtsLogFile::RedirectVariable, std::nullopt);
        std::ifstream in(scratch.Directory() / "sfats.log", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), drive);
        EXPECT_EQ(std::filesystem::exists(elsewhere), c.written);
        if (c.written) EXPECT_EQ(LinesStarting(elsewhere, "Information: SfAts: UnknownBeacon").size(), 1u);
    }
}
