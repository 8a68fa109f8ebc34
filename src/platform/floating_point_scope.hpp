#pragma once
// The floating-point control state around every entry point. A host, or another
// module in its process, may unmask floating-point exceptions or change the
// rounding and precision; the module's arithmetic must neither trap nor give
// other results then. A FloatingPointScope saves the caller's state, runs the
// module with its own (every exception masked, no pending flags, round to
// nearest, full precision, denormals kept) and gives the caller its state back,
// sticky flags included, on the way out. It costs a few instructions on the
// usual path; only when the module's own x87 arithmetic changed the x87 flags
// and the caller had flags of its own does it rewrite the x87 environment.
#include <cstdint>

#if !(defined(__i386__) || defined(__x86_64__))
#include <cfenv>
#endif

namespace platform {
class FloatingPointScope {
public:
#if defined(__i386__) || defined(__x86_64__)
    // x87: all six exceptions masked, 64-bit precision, round to nearest.
    static constexpr uint16_t ModuleControlWord = 0x037F;
    // SSE: all six exceptions masked, round to nearest, no flush to zero, no flags.
    static constexpr uint32_t ModuleMxcsr = 0x1F80;

    FloatingPointScope() noexcept {
        // The status word goes into a register (fnstsw %ax) and the module's
        // MXCSR is loaded from the constant: fewer stores and loads each call.
        asm volatile("fnstcw %0" : "=m"(_controlWord));
        asm volatile("fnstsw %0" : "=a"(_statusWord));
        asm volatile("stmxcsr %0" : "=m"(_mxcsr));
        if ((_statusWord & ExceptionFlags) != 0) asm volatile("fnclex" ::: "memory");
        if (_controlWord != ModuleControlWord) LoadControlWord(ModuleControlWord);
        asm volatile("ldmxcsr %0" : : "m"(ModuleMxcsr) : "memory");
    }

    ~FloatingPointScope() {
        uint16_t status;
        asm volatile("fnstsw %0" : "=a"(status) : : "memory");
        if (((status ^ _statusWord) & ExceptionFlags) != 0) RestoreX87Flags();
        if (_controlWord != ModuleControlWord) LoadControlWord(_controlWord);
        asm volatile("ldmxcsr %0" : : "m"(_mxcsr) : "memory");
    }

private:
    // The six exception flags and the exception summary of the x87 status word.
    static constexpr uint16_t ExceptionFlags = 0x003F;
    static constexpr uint16_t SummaryFlags = 0x0080;

    static void LoadControlWord(uint16_t controlWord) { asm volatile("fldcw %0" : : "m"(controlWord) : "memory"); }

    // The caller's x87 flags instead of the module's: cleared when it had none,
    // otherwise written back into the stored environment.
    void RestoreX87Flags() const {
        if ((_statusWord & ExceptionFlags) == 0) {
            asm volatile("fnclex" ::: "memory");
            return;
        }
        // The 28-byte environment: control word, status word, tag word, pointers (each in 32 bits).
        uint16_t environment[14];
        asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
        uint16_t keep = static_cast<uint16_t>(~(ExceptionFlags | SummaryFlags));
        environment[2] = static_cast<uint16_t>((environment[2] & keep) |
                                               (_statusWord & (ExceptionFlags | SummaryFlags)));
        asm volatile("fldenv %0" : : "m"(environment) : "memory");
    }

    uint16_t _controlWord;
    uint16_t _statusWord;
    uint32_t _mxcsr;
#else
    FloatingPointScope() noexcept {
        std::feholdexcept(&_environment);
        std::fesetround(FE_TONEAREST);
    }
    ~FloatingPointScope() { std::fesetenv(&_environment); }

private:
    std::fenv_t _environment;
#endif

public:
    FloatingPointScope(const FloatingPointScope&) = delete;
    FloatingPointScope& operator=(const FloatingPointScope&) = delete;
};
}  // namespace platform
