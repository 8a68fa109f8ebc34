#pragma once
// The floating-point control state around the module's code. A host, or another
// module in its process, may unmask floating-point exceptions or change the
// rounding and precision; the module's arithmetic must neither trap nor give
// other results then, and the caller must get its state back exactly.
//
// Every build computes on SSE (x86-64, and the 32-bit builds with -mfpmath=sse),
// so a FloatingPointScope sets only the SSE control and status register (MXCSR):
// every exception masked, round to nearest, no flush to zero, and the caller's
// MXCSR, its flags included, back on the way out. It leaves the x87 alone: the
// module's own code does no x87 arithmetic, and what the 32-bit ABI moves
// through the x87 stack (a float or double result) is loaded and stored
// exactly, whatever the caller's precision and rounding.
//
// The C runtime's x87 code is another matter: on the 32-bit builds its math
// functions and number conversions compute on the x87, so a call into them runs
// inside an X87Scope (every x87 exception masked, 64-bit precision, round to
// nearest). The caller's sticky x87 flags stay as they are; only flags raised
// inside are taken away again on the way out, so a caller with flags costs no
// more than one without.
#include <cstdint>

#if !(defined(__i386__) || defined(__x86_64__))
#include <cfenv>
#endif

namespace platform {
#if defined(__i386__) || defined(__x86_64__)
class FloatingPointScope {
public:
    // All six exceptions masked, round to nearest, no flush to zero, no flags.
    static constexpr uint32_t ModuleMxcsr = 0x1F80;

    FloatingPointScope() noexcept {
        asm volatile("stmxcsr %0" : "=m"(_mxcsr));
        asm volatile("ldmxcsr %0" : : "m"(ModuleMxcsr) : "memory");
    }
    ~FloatingPointScope() { asm volatile("ldmxcsr %0" : : "m"(_mxcsr) : "memory"); }

    FloatingPointScope(const FloatingPointScope&) = delete;
    FloatingPointScope& operator=(const FloatingPointScope&) = delete;

private:
    uint32_t _mxcsr;
};

class X87Scope {
public:
    // All six exceptions masked, 64-bit precision, round to nearest.
    static constexpr uint16_t ModuleControlWord = 0x037F;

    X87Scope() noexcept {
        asm volatile("fnstcw %0" : "=m"(_controlWord));
        asm volatile("fnstsw %0" : "=a"(_statusWord));
        // An exception the caller left pending would trap at the next x87
        // instruction here; it is taken away and given back on the way out.
        if ((_statusWord & SummaryFlag) != 0) asm volatile("fnclex" ::: "memory");
        if (_controlWord != ModuleControlWord) LoadControlWord(ModuleControlWord);
    }

    ~X87Scope() {
        uint16_t status;
        asm volatile("fnstsw %0" : "=a"(status) : : "memory");
        if (((status ^ _statusWord) & (ExceptionFlags | SummaryFlag)) != 0) RestoreFlags();
        if (_controlWord != ModuleControlWord) LoadControlWord(_controlWord);
    }

    X87Scope(const X87Scope&) = delete;
    X87Scope& operator=(const X87Scope&) = delete;

private:
    // The six exception flags and the exception summary of the x87 status word.
    static constexpr uint16_t ExceptionFlags = 0x003F;
    static constexpr uint16_t SummaryFlag = 0x0080;

    static void LoadControlWord(uint16_t controlWord) { asm volatile("fldcw %0" : : "m"(controlWord) : "memory"); }

    // The caller's flags instead of those raised inside: cleared when it had
    // none, otherwise written into the stored environment.
    void RestoreFlags() const {
        if ((_statusWord & (ExceptionFlags | SummaryFlag)) == 0) {
            asm volatile("fnclex" ::: "memory");
            return;
        }
        // The 28-byte environment: control word, status word, tag word, pointers (each in 32 bits).
        uint16_t environment[14];
        asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
        constexpr uint16_t flags = ExceptionFlags | SummaryFlag;
        environment[2] = static_cast<uint16_t>((environment[2] & ~flags) | (_statusWord & flags));
        asm volatile("fldenv %0" : : "m"(environment) : "memory");
    }

    uint16_t _controlWord;
    uint16_t _statusWord;
};
#else
// Elsewhere the C library's environment functions do the same, x87 or not.
class FloatingPointScope {
public:
    FloatingPointScope() noexcept {
        std::feholdexcept(&_environment);
        std::fesetround(FE_TONEAREST);
    }
    ~FloatingPointScope() { std::fesetenv(&_environment); }

    FloatingPointScope(const FloatingPointScope&) = delete;
    FloatingPointScope& operator=(const FloatingPointScope&) = delete;

private:
    std::fenv_t _environment;
};

class X87Scope {
public:
    X87Scope() noexcept = default;
    X87Scope(const X87Scope&) = delete;
    X87Scope& operator=(const X87Scope&) = delete;
};
#endif
}  // namespace platform
