#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.hpp"
#include "base/ats_module.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

namespace {
struct PathGuard {
    ~PathGuard() { AtsModule::SetModulePath(std::nullopt); }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Loads the probe library at path and returns its answer, line by line.
std::vector<std::string> Probe(const std::string& path) {
    platform::DynamicLibrary probe(path);
    auto function = reinterpret_cast<int (*)(char*, int)>(probe.Function("ProbeModuleLocation"));
    std::string buffer(4096, '\0');
    int length = function(buffer.data(), static_cast<int>(buffer.size()));
    if (length >= static_cast<int>(buffer.size())) return {};
    return Lines(buffer.substr(0, static_cast<size_t>(length)));
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
}  // namespace

TEST(AtsModule, NameAndDirectoryOfTheModuleFile) {
    struct Case {
        const char* path;
        const char* name;
        const char* directory;
    };
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\Host\\Plugins\\SfAts.dll", "SfAts.dll", "C:\\Host\\Plugins"},
        {"C:\\SfAts.dll", "SfAts.dll", "C:\\"},
        {"C:/Host/Plugins/SfAts.dll", "SfAts.dll", "C:/Host/Plugins"},
        {"\\\\server\\share\\SfAts.dll", "SfAts.dll", "\\\\server\\share"},
#else
        {"/opt/host/plugins/SfAts.so", "SfAts.so", "/opt/host/plugins"},
        {"/SfAts.so", "SfAts.so", "/"},
        {"/opt/host/plugins/Two Words.so", "Two Words.so", "/opt/host/plugins"},
#endif
    };
    PathGuard guard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        AtsModule::SetModulePath(c.path);
        test_support::LogCapture capture;
        EXPECT_EQ(AtsModule::ModuleName(), c.name);
        EXPECT_EQ(AtsModule::ModuleDirectoryPath(), c.directory);
        EXPECT_EQ(AtsModule::ModulePathWithFileName(), c.path);
        EXPECT_EQ(AtsModule::ModuleName(), c.name);
        // Only the first use writes, and it writes both lines in this order.
        EXPECT_EQ(capture.Texts(LogLevelType::Information),
                  (std::vector<std::string>{std::string("Assembly: ") + c.name, std::string("Path: ") + c.directory}));
    }
}

TEST(AtsModule, ALoadedLibraryFindsItsOwnFileNotTheExecutable) {
    std::string probePath = test_support::EnvironmentValue("SFATS_PROBE_MODULE");
    ASSERT_FALSE(probePath.empty()) << "SFATS_PROBE_MODULE is not set";
    platform::DynamicLibrary probe(probePath);
    auto function = reinterpret_cast<int (*)(char*, int)>(probe.Function("ProbeModuleLocation"));
    std::string buffer(4096, '\0');
    int length = function(buffer.data(), static_cast<int>(buffer.size()));
    ASSERT_LT(length, static_cast<int>(buffer.size()));
    auto lines = Lines(buffer.substr(0, static_cast<size_t>(length)));
    ASSERT_EQ(lines.size(), 5u) << buffer;
    const std::string& path = lines[2];
    const std::string& name = lines[3];
    const std::string& directory = lines[4];

    std::string expectedName = std::filesystem::path(probePath).filename().string();
    EXPECT_EQ(Lower(name), Lower(expectedName));  // Windows may change the letter case
    EXPECT_EQ(lines[0], "Assembly: " + name);
    EXPECT_EQ(lines[1], "Path: " + directory);
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    EXPECT_EQ(path.substr(0, directory.size()), directory);
    EXPECT_TRUE(directory.back() != '/' && directory.back() != '\\') << directory;
#ifndef _WIN32
    EXPECT_EQ(path, probePath);  // the path as loaded (absolute), not resolved further
#endif
    // A second use inside the same library writes nothing more.
    length = function(buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(Lines(buffer.substr(0, static_cast<size_t>(length))).size(), 3u);
}

#ifndef _WIN32
// A module loaded through a symbolic link, or by a relative path, is the file the
// host named, in the folder the host named: that is where its settings lie.
TEST(AtsModule, ALinkOrARelativePathIsKeptAsTheHostLoadedIt) {
    std::string probePath = test_support::EnvironmentValue("SFATS_PROBE_MODULE");
    ASSERT_FALSE(probePath.empty()) << "SFATS_PROBE_MODULE is not set";
    test_support::TemporaryFolder folder;
    const std::filesystem::path root = folder.Root();
    std::filesystem::create_directories(root / "real");
    std::filesystem::create_directories(root / "plugins");
    std::filesystem::create_directory_symlink(root / "real", root / "linked");

    struct Case {
        const char* Name;
        const char* Target;  // a copy of the probe (the loader keeps one name per file)
        const char* Link;    // a symbolic link to it, or nullptr
        std::string Loaded;  // what is handed to the loader, relative to the folder unless absolute
        std::string Path;    // the expected module path, relative to the folder
    };
    const Case cases[] = {
        {"a link to a file elsewhere", "real/impl.so", "plugins/SfAts.dll", "plugins/SfAts.dll", "plugins/SfAts.dll"},
        {"a folder reached through a link", "real/Folder.so", nullptr, "linked/Folder.so", "linked/Folder.so"},
        {"a relative path with '.' segments", "plugins/Relative.so", nullptr, "./plugins/./Relative.so",
         "plugins/Relative.so"},
        {"'..' through a linked folder", "Up.so", nullptr, "linked/../Up.so", "linked/../Up.so"},
    };
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::copy_file(probePath, root / c.Target);
        if (c.Link) std::filesystem::create_symlink(root / c.Target, root / c.Link);
        std::vector<std::string> lines = Probe(c.Loaded.find('/') == 0 ? c.Loaded : "./" + c.Loaded);
        ASSERT_EQ(lines.size(), 5u);
        std::string expected = (root / c.Path).string();
        EXPECT_EQ(lines[2], expected);
        EXPECT_EQ(lines[3], std::filesystem::path(expected).filename().string());
        EXPECT_EQ(lines[4], std::filesystem::path(expected).parent_path().string());
    }
    std::filesystem::current_path(previous);
}
#endif
