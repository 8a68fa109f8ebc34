// The opt-in log file in-process: levels, the size limit, and what happens
// when the file cannot be written or the parameter file cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/ats_core.hpp"
#include "runtime/ats_log_file.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

using test_support::TemporaryFolder;

namespace {
std::string Contents(const std::filesystem::path& path) {
    // Binary mode keeps the CR LF line ends as written; text mode on Windows would turn them into
    // LF and spoil the exact comparisons and sizes. A missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Load and Dispose with no behaviours, the fault report kept out of the output.
void LoadAndDispose(int signals = 0) {
#ifndef _WIN32
    // gtest allows one such capture at a time, so it must be ended below before another can begin.
    testing::internal::CaptureStderr();
#endif
    AtsCore::Load({});
    // Each call logs one Information line, which lets a test choose how much text the log gets.
    for (int i = 0; i < signals; ++i) AtsCore::SetSignal(i);
    AtsCore::Dispose();
#ifndef _WIN32
    testing::internal::GetCapturedStderr();
#endif
}
}  // namespace

TEST(AtsLogFile, LevelNamesIgnoreLetterCaseAndBlanks) {
    struct Case {
        const char* value;
        std::optional<LogLevelType> level;
    };
    // The whole word must match: neither the short form Warn nor the number 2 is taken for a
    // level.
    const Case cases[] = {{"Information", LogLevelType::Information},
                          {" verbose\t", LogLevelType::Verbose},
                          {"ERROR", LogLevelType::Error},
                          {"warning", LogLevelType::Warning},
                          {"Warn", std::nullopt},
                          {"", std::nullopt},
                          {"2", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(AtsLogFile::LevelNamed(c.value), c.level) << c.value;
}

TEST(AtsLogFile, AnUnknownLevelIsNamedInTheFileAndErrorApplies) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nLogFilePath = sfats.log\nLogLevel = Debug\n");
    // The three signals log at Information and are left out because Error applies. The heading and
    // the warning about the level still stand in the file, so they do not pass through that
    // filter.
    LoadAndDispose(3);
    EXPECT_EQ(
        Contents(folder.Root() / "sfats.log"),
        "AtsLogFile: The log of the module " + folder.Path("SfAts.dll") +
            "\r\nWarning: AtsLogFile: The LogLevel 'Debug' is none of Information, Warning, Error, Verbose; Error "
            "is used.\r\n");
}

TEST(AtsLogFile, TheFileStopsAtItsSizeLimitWithALastLineThatSaysSo) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    // The backslash must work as a folder separator on every platform, since the file is looked
    // for inside logs.
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nLogFilePath = logs\\sfats.log\nLogLevel = Information\n");
    std::filesystem::create_directory(folder.Root() / "logs");
    // "Information: Called: SetSignal()" and CR LF are 34 bytes: 40000 of them pass the limit.
    LoadAndDispose(40000);
    std::string text = Contents(folder.Root() / "logs" / "sfats.log");
    EXPECT_LE(text.size(), AtsLogFile::MaximumSize);
    // The file must be nearly full: one line is far shorter than 100 bytes, so a larger gap would
    // mean that logging stopped early.
    EXPECT_GT(text.size(), AtsLogFile::MaximumSize - 100);
    const std::string notice =
        "Warning: AtsLogFile: The log file has reached its size limit; later lines are dropped.\r\n";
    // Stops here if the file is too short, because the unsigned subtraction below would wrap.
    ASSERT_GE(text.size(), notice.size());
    EXPECT_EQ(text.substr(text.size() - notice.size()), notice);
    EXPECT_EQ(text.find("Called: Dispose()"), std::string::npos);
    // The first match is also the last line, so the notice is written once and not for each
    // dropped line.
    EXPECT_EQ(text.find(notice), text.size() - notice.size());
}

TEST(AtsLogFile, LoadGoesOnWhenTheFileCannotBeWritten) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nLogFilePath = no-such-folder/sfats.log\n");
    test_support::LogCapture log;
#ifndef _WIN32
    testing::internal::CaptureStderr();
#endif
    AtsCore::Load({});
#ifndef _WIN32
    testing::internal::GetCapturedStderr();
#endif
    EXPECT_FALSE(AtsCore::IsFailSafe());
    AtsCore::Dispose();
    std::vector<std::string> warnings = log.Texts(LogLevelType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("AtsLogFile: The log file cannot be written: ")) << warnings[0];
    // The log file's folder is not created for it, which is why the size test above makes its own
    // before loading.
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "no-such-folder"));
}

TEST(AtsLogFile, AParameterFileThatCannotBeReadGivesNoFile) {
    // The text cannot be decoded, so the key cannot be found: the error goes only to the debugger output.
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", "Version 1.0:no-such-encoding\n[SfAts.dll]\nLogFilePath = sfats.log\n");
    LoadAndDispose();
    // A reader that fell back to another encoding would find the key and create this file.
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "sfats.log"));
}

TEST(AtsLogFile, ALoadWithoutTheKeyClosesTheFileOfTheLoadBefore) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nLogFilePath = sfats.log\nLogLevel = Information\n");
    LoadAndDispose();
    std::string first = Contents(folder.Root() / "sfats.log");
    // The line for Dispose is there, so the file stays open until that call has been logged.
    EXPECT_NE(first.find("Information: Called: Dispose()\r\n"), std::string::npos) << first;
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nLogLevel = Information\n");
    LoadAndDispose(2);
    // Equal text shows two things: the signals of the second run were not appended, and the old
    // file was not emptied.
    EXPECT_EQ(Contents(folder.Root() / "sfats.log"), first);
}
