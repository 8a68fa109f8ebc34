#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "support/test_support.hpp"

TEST(PathRules, RootedJoinedAndLastComponent) {
    struct Case {
        const char* path;
        bool rooted;
        const char* lastComponent;
    };
    const std::vector<Case> cases = {
        {"\\dir\\a.txt", true, "a.txt"}, {"/dir/a.txt", true, "a.txt"}, {"C:\\a.txt", true, "a.txt"},
        {"C:a.txt", true, "a.txt"},      {"a.txt", false, "a.txt"},      {"dir\\a.txt", false, "a.txt"},
        {"dir/a:b", false, "b"},         {"", false, ""},                {"x", false, "x"},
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
