#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motor_noise/ats_motor_noise_importer.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/ats_error.hpp"
#include "platform/file_system.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

using test_support::TemporaryFolder;
using test_support::Utf8;

TEST(PathRules, RootedJoinedAndLastComponent) {
    struct Case {
        const char* path;
        bool rooted;
        const char* lastComponent;
    };
    const std::vector<Case> cases = {
        {"\\dir\\a.txt", true, "a.txt"},
        {"/dir/a.txt", true, "a.txt"},
        {"C:\\a.txt", true, "a.txt"},
        {"C:a.txt", true, "a.txt"},
        {"a.txt", false, "a.txt"},
        {"dir\\a.txt", false, "a.txt"},
        {"dir/a:b", false, "b"},
        {"", false, ""},
        {"x", false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::IsPathRooted(c.path), c.rooted);
        EXPECT_EQ(platform::LastPathComponent(c.path), c.lastComponent);
    }
}

TEST(PathRules, JoinAddsOneSeparator) {
    const std::string separator(1, test_support::NativeSeparator);
    struct Case {
        const char* directory;
        const char* path;
        std::string joined;
    };
    const std::vector<Case> cases = {
        {"C:\\dir", "a.txt", "C:\\dir" + separator + "a.txt"},
        {"C:\\dir\\", "a.txt", "C:\\dir\\a.txt"},
        {"/dir/", "a.txt", "/dir/a.txt"},
        {"C:", "a.txt", "C:a.txt"},
        {"/dir", "sub\\a.txt", "/dir" + separator + "sub\\a.txt"},
        // No directory: the name stays relative, so the module's directory applies to it.
        {"", "pf.csv", "pf.csv"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " + " + c.path);
        EXPECT_EQ(platform::JoinPath(c.directory, c.path), c.joined);
    }
#ifdef _WIN32
    EXPECT_EQ(platform::NativePath("sub\\a/b.txt"), "sub\\a/b.txt");
#else
    // Paths written on Windows: a backslash separates folders here too.
    EXPECT_EQ(platform::NativePath("sub\\a/b.txt"), "sub/a/b.txt");
#endif
}

// Paths as the module's files name them, read the same way on every system:
// both separators, trailing blanks and dots of the file name dropped (of a
// folder's name only one trailing dot), letter case ignored where the exact
// spelling does not exist.
TEST(PathRules, WindowsRulesOnEverySystem) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("tables/stop.csv", "stop");
    folder.Write(Utf8(u8"ärger/öl.txt"), "umlaut");
    folder.Write(Utf8(u8"Ωμέγα/ДОМ.txt"), "greek and cyrillic");
    struct Case {
        std::string written;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"tables/stop.csv", "stop"},        {"tables\\stop.csv", "stop"},
        {"Tables/Stop.CSV", "stop"},        {"TABLES\\STOP.CSV", "stop"},
        {"tables/stop.csv   ", "stop"},  // blanks before a comment stay in the value
        {"tables/stop.csv. . ", "stop"},    {"tables./stop.csv", "stop"},
        {"tables/./stop.csv", "stop"},      {"tables//stop.csv", "stop"},
        {Utf8(u8"ÄRGER/ÖL.TXT"), "umlaut"}, {Utf8(u8"ΩΜΈΓΑ/дом.TXT"), "greek and cyrillic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(AtsStorage::ReadText(c.written), c.text);
        EXPECT_TRUE(platform::IsExistingFile(platform::JoinPath(folder.Directory(), c.written)));
    }
    EXPECT_FALSE(platform::IsExistingFile(platform::JoinPath(folder.Directory(), "Tables/Stop.CSVX")));
    for (const char* folderWithMore : {"tables../stop.csv", "tables /stop.csv", "tables. /stop.csv"})
        EXPECT_FALSE(platform::IsExistingFile(platform::JoinPath(folder.Directory(), folderWithMore)))
            << folderWithMore;
    EXPECT_FALSE(platform::IsExistingFile(platform::JoinPath(folder.Directory(), "Tables")));
}

// Letter case as the Windows file system compares names: each UTF-16 unit
// upper-cased by its table, which upper-cases ґ, ѣ, ǎ, ạ and ա, but leaves the
// dotless ı, the dotted İ, the final ς and the title-case ǅ as they are.
TEST(PathRules, LetterCaseAsTheWindowsFileSystemComparesNames) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    const std::vector<std::string> onDisk = {Utf8(u8"ґ.txt"), Utf8(u8"ѣ.txt"), Utf8(u8"ǎ.txt"),
                                             Utf8(u8"ạ.txt"), Utf8(u8"ա.txt"), Utf8(u8"ı.txt"),
                                             Utf8(u8"İ.txt"), Utf8(u8"ς.txt"), Utf8(u8"ǆ.txt")};
    for (const std::string& name : onDisk) folder.Write(name, name);
    struct Case {
        std::string written;
        const char8_t* found;  // the file read, nullptr when none
    };
    const std::vector<Case> cases = {
        {Utf8(u8"Ґ.TXT"), u8"ґ.txt"}, {Utf8(u8"Ѣ.txt"), u8"ѣ.txt"}, {Utf8(u8"Ǎ.txt"), u8"ǎ.txt"},
        {Utf8(u8"Ạ.txt"), u8"ạ.txt"}, {Utf8(u8"Ա.txt"), u8"ա.txt"}, {Utf8(u8"Ǆ.txt"), u8"ǆ.txt"},
        {"I.txt", nullptr},           {"i.txt", nullptr},           {Utf8(u8"Σ.txt"), nullptr},
        {Utf8(u8"σ.txt"), nullptr},   {Utf8(u8"ǅ.txt"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string path = platform::JoinPath(folder.Directory(), c.written);
        EXPECT_EQ(platform::IsExistingFile(path), c.found != nullptr);
        if (c.found != nullptr) EXPECT_EQ(AtsStorage::ReadText(c.written), Utf8(c.found));
    }
#ifndef _WIN32
    // Unit by unit: ß stays, and a character beyond U+FFFF too.
    EXPECT_EQ(platform::FoldCase(Utf8(u8"Straße ǆ ı i \U0001D41A")), Utf8(u8"STRAßE Ǆ ı I \U0001D41A"));
#endif
}

#ifndef _WIN32
// Windows cannot hold two names that differ only in letter case; a POSIX folder
// can. The exact spelling wins, and a name in a third spelling has no one answer.
TEST(PathRules, ExactSpellingWinsAndSeveralMatchesAreAnError) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("exact/a.txt", "lower");
    folder.Write("exact/A.txt", "upper");
    EXPECT_EQ(AtsStorage::ReadText("exact/a.txt"), "lower");
    EXPECT_EQ(AtsStorage::ReadText("exact/A.txt"), "upper");
    EXPECT_EQ(AtsStorage::ReadText("Exact/A.txt"), "upper");
    folder.Write("Twice/x.txt", "");
    folder.Write("twice/x.txt", "");
    const std::string directory = folder.Directory();
    struct Case {
        const char* written;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"exact/a.TXT", "AtsStorage: The path '" + directory + "/exact/a.TXT' is ambiguous: in the folder '" +
                            directory + "/exact' the entries A.txt, a.txt differ only in letter case."},
        {"TWICE/x.txt", "AtsStorage: The path '" + directory + "/TWICE/x.txt' is ambiguous: in the folder '" +
                            directory + "' the entries Twice, twice differ only in letter case."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(test_support::MessageOf<InvalidOperationError>([&] { AtsStorage::ReadText(c.written); }), c.message);
    }
    // The motor-noise import names itself the same way.
    EXPECT_EQ(test_support::MessageOf<InvalidOperationError>([&] { AtsMotorNoiseImporter::LoadAsset("TWICE/x.txt"); }),
              "AtsMotorNoiseImporter: The path '" + directory + "/TWICE/x.txt' is ambiguous: in the folder '" +
                  directory + "' the entries Twice, twice differ only in letter case.");
}
#endif
