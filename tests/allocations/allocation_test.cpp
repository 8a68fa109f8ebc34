// Counts heap allocations of the modules' frames. This program replaces the
// global allocation functions and exports them, so the loaded module's own
// allocations (through the shared C++ runtime and C library) are counted too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>

#include "module_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace {
bool Counting = false;
long Allocations = 0;

void Count() {
    if (Counting) ++Allocations;
}

void* Allocate(std::size_t size) {
    Count();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

// Allocations made by the calls inside one window.
template <class Action>
long AllocationsOf(Action&& action) {
    Allocations = 0;
    Counting = true;
    action();
    Counting = false;
    return Allocations;
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The C library's allocator, counted as well (the sanitizers bring their own).
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) {
    Count();
    return __libc_realloc(memory, size);
}
}
#endif

using namespace module_test;

TEST(Allocations, TheCounterSeesTheModulesAllocations) {
    // Load creates the environment: if this counts nothing, the counter is blind.
    Host host(ModulePath("SFATS_PASS_THROUGH_MODULE"));
    EXPECT_GT(AllocationsOf([&] { host.Module.Load(); }), 0);
    host.Module.Dispose();
}

// A run with keys, handles, beacons and doors between 5000 frames: neither the
// frames nor the key events may allocate.
void ExpectFramesAllocateNothing(Host& host) {
    HostModule& m = host.Module;
    m.Load();
    m.SetVehicleSpec(AtsVehicleSpec{8, 5, 2, 7, 6});
    m.Initialize(0);
    m.SetReverser(1);
    m.SetPower(3);
    for (int i = 0; i < 10; ++i) host.Frame(i * 0.3);  // warm-up

    long frameAllocations = 0;
    long keyAllocations = 0;
    double location = 3.0;
    for (int i = 0; i < 5000; ++i) {
        // Vary what a frame sees: keys, handles, beacons, doors between frames.
        keyAllocations += AllocationsOf([&] {
            if (i % 50 == 0) m.KeyDown(i % 16);
            if (i % 50 == 10) m.KeyUp(i % 16);
        });
        if (i % 200 == 0) m.SetBrake(i % 400 == 0 ? 2 : 0);
        if (i % 700 == 0) m.SetBeaconData(AtsBeaconData{i % 3, 0, 300.0f, 0});
        if (i % 900 == 0) m.DoorClose();
        if (i % 300 == 0) host.Panel[242] = i % 600 == 0;  // the cab changes an element now and then
        location += 0.3;
        frameAllocations += AllocationsOf([&] { host.Frame(location); });
    }
    EXPECT_EQ(frameAllocations, 0);
    EXPECT_EQ(keyAllocations, 0);
    m.Dispose();
}

TEST(Allocations, FramesAllocateNothing) {
    for (const char* variable : ModuleVariables) {
        SCOPED_TRACE(variable);
        Host host(ModulePath(variable));
        ExpectFramesAllocateNothing(host);
    }
}

// The recorder records every call of that run in front of the shipped module.
TEST(Allocations, FramesThroughTheRecorderAllocateNothing) {
    test_support::TemporaryFolder folder;
    std::filesystem::path module = ModulePath("SFATS_MODULE");
    std::filesystem::copy_file(module, folder.Path("SfAts.dll"));
    for (const char* file : {"PluginParameters.txt", "stop_pattern.txt"})
        std::filesystem::copy_file(module.parent_path() / file, folder.Path(file));
    std::filesystem::copy_file(ModulePath("SFATS_RECORDER_MODULE"), folder.Path("SfAtsRecorder.so"));
    folder.Write("Recorder.txt", "Module = SfAts.dll\n");
    {
        Host host(folder.Path("SfAtsRecorder.so"));
        ExpectFramesAllocateNothing(host);
    }
    EXPECT_GT(std::filesystem::file_size(folder.Path("recording.sfrec")), 5000u * 60u);
}
