// The host calls Elapse with a frame it builds itself: the 40-byte vehicle
// state, the two array pointers and the hidden pointer to the 16-byte result,
// and expects the callee to remove all 52 bytes (stdcall) and to return the
// hidden pointer in eax. This checks the built 32-bit DLL against exactly that
// frame, independent of what the compiler does for its own calls.
#include "module_fixture.hpp"

#if defined(_WIN32) && defined(__i386__)
#include <cstring>

#include "platform/dynamic_library.hpp"

using namespace module_test;

namespace {
struct FrameResult {
    uint32_t StackBefore;
    uint32_t StackAfter;
    uint32_t ReturnedPointer;
};

// Pushes the 13 words of arguments (last first), calls, and reads esp back
// before restoring it. Callee-saved registers hold what must survive the call;
// nothing lives in vector registers here, and the callers treat them as clobbered anyway.
__attribute__((noinline)) FrameResult CallWithHostFrame(void* function, const uint32_t* words) {
    FrameResult result{};
    asm volatile(
        "movl %%esp, %%edi\n\t"
        "movl $13, %%ecx\n\t"
        "1:\n\t"
        "pushl -4(%%esi,%%ecx,4)\n\t"
        "loop 1b\n\t"
        "call *%%ebx\n\t"
        "movl %%esp, %%ecx\n\t"
        "movl %%edi, %%esp\n\t"
        : "=c"(result.StackAfter), "=a"(result.ReturnedPointer), "=D"(result.StackBefore), "+S"(words),
          "+b"(function)
        :
        : "edx", "memory", "cc");
    return result;
}
}  // namespace

TEST(ElapseFrame, TheCalleeRemovesFiftyTwoBytesAndReturnsTheHiddenPointer) {
    for (const char* variable : ModuleVariables) {
        SCOPED_TRACE(variable);
        std::string path = ModulePath(variable);
        platform::DynamicLibrary library(path);
        HostModule module(path);  // drives the same loaded module through its other exports
        module.Load();
        module.SetVehicleSpec(AtsVehicleSpec{8, 5, 2, 7, 6});
        module.Initialize(0);
        module.SetReverser(1);
        module.SetPower(3);

        std::array<int32_t, 256> panel{};
        std::array<int32_t, 256> sound{};
        AtsHandles result{-1, -1, -1, -1};
        AtsVehicleState state{};
        state.Location = 12.5;
        state.Time = 1000;
        uint32_t words[13];
        words[0] = reinterpret_cast<uint32_t>(&result);
        std::memcpy(&words[1], &state, sizeof state);
        words[11] = reinterpret_cast<uint32_t>(panel.data());
        words[12] = reinterpret_cast<uint32_t>(sound.data());

        FrameResult frame = CallWithHostFrame(library.Function("Elapse"), words);
        EXPECT_EQ(frame.StackBefore - frame.StackAfter, 0u) << "bytes left on the stack";
        EXPECT_EQ(frame.ReturnedPointer, words[0]);
        EXPECT_EQ(result.ConstantSpeed, 0);
        if (std::string(variable) == "SFATS_PASS_THROUGH_MODULE") {
            EXPECT_EQ(Describe(result), Describe(AtsHandles{0, 3, 1, 0}));
        }
        module.Dispose();
    }
}
#endif
