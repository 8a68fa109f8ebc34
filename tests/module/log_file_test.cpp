// The opt-in log file through the exports of the built module, as a host
// loads it: natively and, cross-built, the real 32-bit DLL under Wine.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "module_fixture.hpp"
#include "tools/driver/scratch_module.hpp"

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
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(test_support::Utf8Of(entry.path().filename()));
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
        {"repeated key", "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLong = 3\nLogFilePath = sfats.log\nLONG = 4\n",
         "Error: AtsCore: Load: PluginParameters.txt: The key 'long' occurs more than once in section '[sfats.dll]'."},
        {"element number that is not one", "[SfAts.dll]\nLogFilePath = sfats.log\nStStopPatternTablePath = stop_pattern.txt\nRedLamp = 1x\n",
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
    scratch.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLogFilePath = sfats.log\n");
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

    scratch.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n"
                                          "LogFilePath = sfats.log\nLogLevel = information\n");
    m.Load();
    m.SetVehicleSpec({8, 5, 2, 7, 6});
    m.SetSignal(3);
    m.Dispose();
    std::vector<std::string> lines = LinesOf(scratch.Directory() / "sfats.log");
    ASSERT_FALSE(lines.empty());
    // From the reading of the table on: the lines before the parameter file was read are not in it.
    EXPECT_TRUE(lines.front().starts_with("Information: AtsStorage: ReadText: Load: ")) << lines.front();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Information: AtsNamedIoArray: Using default index: PanelTypes.WhiteLamp: 0"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Information: Called: SetSignal()"), lines.end());
    EXPECT_EQ(lines.back(), "Information: Called: Dispose()");

    // Without the key: the module directory holds exactly what it held before.
    std::filesystem::remove(scratch.Directory() / "sfats.log");
    scratch.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = missing.txt\nLogLevel = Information\n");
    std::vector<std::string> before = Names(scratch.Directory());
    m.Load();
    m.SetVehicleSpec({8, 5, 2, 7, 6});
    EXPECT_EQ(host.Frame().Brake, 9);
    m.Dispose();
    EXPECT_EQ(Names(scratch.Directory()), before);
}
