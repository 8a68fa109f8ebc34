// The built 32-bit DLL against the host's calling convention, through frames the
// test builds itself, independent of what the compiler does for its own calls:
// every export removes exactly its argument bytes (stdcall), Elapse returns the
// hidden result pointer in eax, the callee-saved registers and a clear direction
// flag survive every call, and a whole session gives the same frames at every
// 4-byte alignment of the stack.
#include "module_fixture.hpp"

#if defined(_WIN32) && defined(__i386__)
#include <cstring>
#include <vector>

#include "platform/dynamic_library.hpp"

using namespace module_test;

namespace {
// One call as a host makes it. The assembly below reads and writes these
// fields at fixed offsets.
struct HostCall {
    void* Function;               // 0
    const uint32_t* Words;        // 4: the arguments, first one first
    uint32_t Count;               // 8
    uint32_t Misalign;            // 12: bytes below a 16-byte boundary before the arguments are pushed
    uint32_t StackBefore;         // 16: esp at the call
    uint32_t StackAfter;          // 20: esp after the return
    uint32_t Eax;                 // 24
    uint32_t Ebx, Esi, Edi, Ebp;  // 28, 32, 36, 40: after the return
    uint32_t Flags;               // 44: eflags after the return
};
static_assert(offsetof(HostCall, Flags) == 44);

constexpr uint32_t EbxValue = 0x1B1B1B1B, EsiValue = 0x5E5E5E5E, EdiValue = 0xD1D1D1D1, EbpValue = 0xB9B9B9B9;
constexpr uint32_t DirectionFlag = 0x400;
}  // namespace

// void SfatsCallAsHost(HostCall*): cdecl. Keeps its own registers and stack
// pointer in static storage, since the callee may leave the stack anywhere.
asm(R"(
    .data
    .balign 4
SfatsHostCallRecord: .long 0
SfatsHostCallStack: .long 0
    .text
    .globl _SfatsCallAsHost
_SfatsCallAsHost:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %eax
    movl %eax, SfatsHostCallRecord
    movl %esp, SfatsHostCallStack
    andl $-16, %esp
    subl 12(%eax), %esp
    movl 8(%eax), %ecx
    movl 4(%eax), %esi
1:
    testl %ecx, %ecx
    jz 2f
    pushl -4(%esi,%ecx,4)
    decl %ecx
    jmp 1b
2:
    movl %esp, 16(%eax)
    movl (%eax), %edx
    movl $0x1B1B1B1B, %ebx
    movl $0x5E5E5E5E, %esi
    movl $0xD1D1D1D1, %edi
    movl $0xB9B9B9B9, %ebp
    call *%edx
    movl SfatsHostCallRecord, %ecx
    movl %esp, 20(%ecx)
    movl %eax, 24(%ecx)
    movl %ebx, 28(%ecx)
    movl %esi, 32(%ecx)
    movl %edi, 36(%ecx)
    movl %ebp, 40(%ecx)
    pushfl
    popl 44(%ecx)
    movl SfatsHostCallStack, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
extern "C" void SfatsCallAsHost(HostCall* call);

namespace {
// The exports of one loaded module, called only through host-built frames.
class AbiHost {
public:
    explicit AbiHost(const std::string& path) : _library(path) {}

    uint32_t Misalign = 0;
    std::vector<std::string> Faults;  // every call that broke the convention
    std::vector<int32_t> Transcript;  // what every frame returned and left in the arrays
    std::array<int32_t, 256> Panel{};
    std::array<int32_t, 256> Sound{};

    uint32_t Call(const char* name, std::vector<uint32_t> words) {
        HostCall call{};
        call.Function = _library.Function(name);
        call.Words = words.data();
        call.Count = static_cast<uint32_t>(words.size());
        call.Misalign = Misalign;
        SfatsCallAsHost(&call);
        std::string where = std::string(name) + " at misalignment " + std::to_string(Misalign) + ": ";
        uint32_t popped = call.StackAfter - call.StackBefore;
        if (popped != 4 * call.Count)
            Faults.push_back(where + "removed " + std::to_string(popped) + " bytes, not " +
                             std::to_string(4 * call.Count));
        if (call.Ebx != EbxValue || call.Esi != EsiValue || call.Edi != EdiValue || call.Ebp != EbpValue)
            Faults.push_back(where + "a callee-saved register changed");
        if ((call.Flags & DirectionFlag) != 0) Faults.push_back(where + "the direction flag is set");
        return call.Eax;
    }

    void Frame(double location, int32_t time) {
        AtsVehicleState state{};
        state.Location = location;
        state.Time = time;
        AtsHandles result{-1, -1, -1, -1};
        std::vector<uint32_t> words(13);
        words[0] = reinterpret_cast<uint32_t>(&result);
        std::memcpy(&words[1], &state, sizeof state);
        words[11] = reinterpret_cast<uint32_t>(Panel.data());
        words[12] = reinterpret_cast<uint32_t>(Sound.data());
        uint32_t eax = Call("Elapse", words);
        if (eax != words[0]) Faults.push_back("Elapse did not return the hidden result pointer in eax");
        Transcript.insert(Transcript.end(), {result.Brake, result.Power, result.Reverser, result.ConstantSpeed});
        Transcript.insert(Transcript.end(), Panel.begin(), Panel.end());
        Transcript.insert(Transcript.end(), Sound.begin(), Sound.end());
    }

private:
    platform::DynamicLibrary _library;
};

uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
uint32_t Word(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}
}  // namespace

namespace {
// A session through all 16 exports: the start-up, a warning acknowledged, the
// chime stopped, stop-pattern checks, a stop and its reset.
void RunSession(AbiHost& host, bool cycleAlignment) {
    uint32_t start = host.Misalign;
    auto next = [&] {
        if (cycleAlignment) host.Misalign = (host.Misalign + 4) % 16;
    };
    auto call = [&](const char* name, std::vector<uint32_t> words = {}) {
        uint32_t eax = host.Call(name, std::move(words));
        next();
        return eax;
    };
    if (call("GetPluginVersion") != 131072) host.Faults.push_back("GetPluginVersion did not return 131072 in eax");
    call("Load");
    call("SetVehicleSpec", {Word(8), Word(5), Word(1), Word(6), Word(10)});
    call("Initialize", {Word(0)});
    call("SetReverser", {Word(1)});
    call("SetPower", {Word(3)});
    host.Panel[241] = host.Panel[242] = 1;  // lines E4 and A4 live
    double location = 502.9166;
    int32_t time = 3600017;
    auto frames = [&](int count, double speed) {
        for (int i = 0; i < count; ++i) {
            int32_t step = 37 + 11 * (i % 3);
            time += step;
            location += speed / 3600.0 * step;
            host.Frame(location, time);
            next();
        }
    };
    frames(60, 20.0);                                                // the start-up
    call("SetBeaconData", {Word(0), Word(0), Word(0.0f), Word(0)});  // long-range: the warning
    frames(5, 20.0);
    call("KeyDown", {Word(0)});  // acknowledged
    frames(3, 20.0);
    call("KeyUp", {Word(0)});
    call("KeyDown", {Word(1)});  // chime stop
    frames(2, 20.0);
    call("KeyUp", {Word(1)});
    call("HornBlow", {Word(0)});
    call("DoorOpen");
    call("DoorClose");
    call("SetSignal", {Word(2)});
    call("SetBeaconData", {Word(50), Word(0), Word(100.0f), Word(0)});  // stop pattern: 35 km/h allowed
    frames(2, 36.0);
    call("SetBeaconData", {Word(50), Word(0), Word(100.0f), Word(0)});  // now too fast: stop
    frames(3, 36.0);
    call("SetBrake", {Word(9)});
    call("KeyDown", {Word(3)});  // reset
    frames(2, 0.0);
    call("KeyUp", {Word(3)});
    call("SetBrake", {Word(0)});
    frames(2, 0.0);
    call("Dispose");
    host.Misalign = start;
}
}  // namespace

TEST(StdcallAbi, EveryExportKeepsTheHostsConventionAtEveryStackAlignment) {
    for (const char* variable : ModuleVariables) {
        SCOPED_TRACE(variable);
        std::string path = ModulePath(variable);
        std::vector<int32_t> first;
        for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
            SCOPED_TRACE(testing::Message() << "stack " << misalign << " bytes below a 16-byte boundary");
            AbiHost host(path);
            host.Misalign = misalign;
            RunSession(host, false);
            EXPECT_TRUE(host.Faults.empty()) << testing::PrintToString(host.Faults);
            if (first.empty()) {
                first = host.Transcript;
            } else {
                EXPECT_TRUE(host.Transcript == first) << "the frames differ from those at misalignment 0";
            }
        }
        // The alignment changing from call to call within one session.
        AbiHost host(path);
        RunSession(host, true);
        EXPECT_TRUE(host.Faults.empty()) << testing::PrintToString(host.Faults);
        EXPECT_TRUE(host.Transcript == first) << "the frames differ when the alignment changes between calls";
    }
}
#endif
