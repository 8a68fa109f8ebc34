// The module reads its settings once per Load, never writes a file, and copes
// with files that change, vanish or cannot be read while it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "hardening/module_session.hpp"

using namespace hardening_test;

namespace {
constexpr AtsBeaconData LongBeacon(int32_t type = 0) { return AtsBeaconData{type, 0, 600.0f, 0}; }
// A stop-pattern beacon 100 m before the stop point: 35 km/h allowed.
constexpr AtsBeaconData StopPatternBeacon{50, 0, 100.0f, 0};

TEST(FileLifetime, ChangedAndDeletedFilesTakeEffectAtTheNextLoadOnly) {
    ScratchDirectory directory;
    directory.Write("PluginParameters.txt", GoodParameters);
    directory.Write("stop_pattern.txt", GoodTable);
    ModuleSession session(directory);
    session.Start();
    session.Frames(150);  // past the start-up
    ASSERT_FALSE(AtsCore::IsFailSafe());
    ASSERT_EQ(session.Panel(1), 0);

    // The running module keeps what it read: the old beacon number, the table in memory.
    directory.Write("PluginParameters.txt", std::string(GoodParameters) + "Long = 7\n");
    directory.Remove("stop_pattern.txt");
    AtsCore::SetBeaconData(LongBeacon(7));
    session.Frame();
    EXPECT_EQ(session.Panel(1), 0) << "beacon 7 is not the long-range beacon yet";
    AtsCore::SetBeaconData(StopPatternBeacon);
    AtsHandles handles = session.Frame();
    EXPECT_EQ(handles.Brake, ModuleSession::Spec.BrakeNotches + 1) << "60 km/h where 35 are allowed";
    EXPECT_FALSE(AtsCore::IsFailSafe());
    EXPECT_TRUE(session.Log().Texts(LogLevelType::Error).empty());

    // The next Load reads both files again.
    AtsCore::Dispose();
    session.Log().Clear();
    session.Start();
    EXPECT_TRUE(AtsCore::IsFailSafe());
    EXPECT_EQ(session.Log().Texts(LogLevelType::Error),
              std::vector<std::string>{"AtsCore: Load: AtsStorage: The file does not exist: " +
                                       directory.PathOf("stop_pattern.txt")});
    EXPECT_EQ(session.Frame().Brake, ModuleSession::Spec.BrakeNotches + 1);

    directory.Write("stop_pattern.txt", GoodTable);
    AtsCore::Dispose();
    session.Start();
    EXPECT_FALSE(AtsCore::IsFailSafe());
    session.Frames(150);
    AtsCore::SetBeaconData(LongBeacon(7));
    session.Frame();
    EXPECT_EQ(session.Panel(1), 1) << "beacon 7 now gives the warning";
}

TEST(FileLifetime, AnUnreadableFileFailsTheLoadWithTheSystemsReason) {
#if defined(_WIN32)
    GTEST_SKIP() << "access rights are not set by mode bits here";
#else
    ScratchDirectory directory;
    directory.Write("PluginParameters.txt", GoodParameters);
    directory.Write("stop_pattern.txt", GoodTable);
    chmod(directory.PathOf("stop_pattern.txt").c_str(), 0);
    const std::string expected =
        "AtsCore: Load: AtsStorage: The file cannot be read: " + directory.PathOf("stop_pattern.txt") +
        ": Permission denied";
    // In a child process; the superuser reads every file, so there it first becomes nobody.
    auto loadAsUser = [&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        ModuleSession session(directory);
        session.Start();
        bool reported = AtsCore::IsFailSafe() && session.Log().Texts(LogLevelType::Error) == std::vector{expected};
        bool braked = session.Frame().Brake == ModuleSession::Spec.BrakeNotches + 1;
        _exit(reported && braked ? 0 : 1);
    };
    EXPECT_EXIT(loadAsUser(), ::testing::ExitedWithCode(0), "");
#endif
}

// Names, sizes and modification times of everything under a directory.
using Snapshot = std::map<std::string, std::tuple<bool, uintmax_t, std::filesystem::file_time_type>>;
Snapshot Take(const std::filesystem::path& root) {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        bool isFile = entry.is_regular_file();
        snapshot[entry.path().string()] = {isFile, isFile ? entry.file_size() : 0, entry.last_write_time()};
    }
    return snapshot;
}

// Reports every change the file system sees in the watched directories
// (Linux): creation, deletion, writing, attributes, and closing a file that was
// opened for writing, even without a write.
class ChangeWatch {
public:
    explicit ChangeWatch(const std::vector<std::filesystem::path>& directories) {
#if defined(__linux__)
        _descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const auto& directory : directories)
            inotify_add_watch(_descriptor, directory.c_str(),
                              IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
#else
        (void)directories;
#endif
    }
    ~ChangeWatch() {
#if defined(__linux__)
        close(_descriptor);
#endif
    }
    // The names of the changed files, with the kind of change.
    std::vector<std::string> Changes() const {
        std::vector<std::string> changes;
#if defined(__linux__)
        alignas(inotify_event) char buffer[4096];
        for (ssize_t count; (count = read(_descriptor, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                changes.push_back(std::string(event->len ? event->name : "(directory)") + " mask " +
                                  std::to_string(event->mask));
                at += sizeof(inotify_event) + event->len;
            }
        }
#endif
        return changes;
    }

private:
    int _descriptor = -1;
};

TEST(FileLifetime, NothingIsWrittenToDisk) {
    ScratchDirectory running;
    running.Write("PluginParameters.txt", "Version 1.0:utf-8\n" + std::string(GoodParameters));
    running.Write("stop_pattern.txt", GoodTable);
    ScratchDirectory failing;
    failing.Write("PluginParameters.txt", GoodParameters);
    Snapshot before = Take(running.Path()), failingBefore = Take(failing.Path());
    ChangeWatch watch({running.Path(), failing.Path()});
    {
        // A run through every export and every beacon kind, warnings and brakes included.
        ModuleSession session(running);
        session.Start();
        session.Frames(150);
        for (int32_t type : {0, 1, 25, 50, 55, 56, 60, 61}) {
            AtsCore::SetBeaconData(AtsBeaconData{type, 0, 100.0f, 250});
            AtsCore::KeyDown(0);
            session.Frames(10);
            AtsCore::KeyUp(0);
            AtsCore::KeyDown(3);
            AtsCore::KeyDown(1);
            session.Frames(300);
            AtsCore::KeyUp(3);
            AtsCore::KeyUp(1);
        }
        AtsCore::HornBlow(0);
        AtsCore::DoorOpen();
        AtsCore::DoorClose();
        AtsCore::SetSignal(2);
        AtsCore::SetBrake(4);
        session.Frames(5);
        AtsCore::Dispose();
        ASSERT_FALSE(AtsCore::IsFailSafe());
    }
    {
        // A Load that fails for its missing table.
        ModuleSession session(failing);
        session.Start();
        session.Frames(5);
        ASSERT_TRUE(AtsCore::IsFailSafe());
    }
    EXPECT_EQ(Take(running.Path()), before);
    EXPECT_EQ(Take(failing.Path()), failingBefore);
    EXPECT_EQ(watch.Changes(), std::vector<std::string>{});
#if defined(__linux__)
    running.Write("probe.txt", "x");
    EXPECT_FALSE(watch.Changes().empty()) << "the watch must see a write";
#endif
}
}  // namespace
