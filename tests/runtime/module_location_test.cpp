#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.hpp"
#include "runtime/ats_module.hpp"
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
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::canonical(probePath));
#endif
    // A second use inside the same library writes nothing more.
    length = function(buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(Lines(buffer.substr(0, static_cast<size_t>(length))).size(), 3u);
}
