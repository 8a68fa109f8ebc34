#pragma once
// The floating-point control state a host may leave when it calls the module,
// set and read directly on the processor (x86 and x86-64), so that tests can
// unmask exceptions, change rounding and precision, and then see whether the
// module gave that state back untouched.
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#define SFATS_TEST_HOST_FLOATING_POINT 1

namespace test_support {
struct FloatingPointState {
    uint16_t ControlWord = 0;  // x87
    uint16_t StatusFlags = 0;  // x87: the six exception flags and the summary
    uint16_t TagWord = 0;      // x87: 0xFFFF while the register stack is empty
    uint32_t Mxcsr = 0;        // SSE: masks, rounding, flush to zero, flags

    bool operator==(const FloatingPointState&) const = default;
    std::string Describe() const {
        char text[80];
        std::snprintf(text, sizeof text, "x87 control %04X flags %04X tags %04X, MXCSR %08X", ControlWord, StatusFlags,
                      TagWord, Mxcsr);
        return text;
    }
};

// The 28-byte x87 environment; fnstenv masks every exception, so it is loaded back at once.
inline FloatingPointState ReadFloatingPointState() {
    uint16_t environment[14];
    uint32_t mxcsr;
    asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(environment) : : "memory");
    asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    return FloatingPointState{environment[0], static_cast<uint16_t>(environment[2] & 0x00BF), environment[4], mxcsr};
}

// Sets the x87 control word and flags and the MXCSR as a host would. Flags
// under an unmasked x87 exception would trap at the next x87 instruction, so
// the caller gives flags only with the matching exceptions masked.
inline void WriteFloatingPointState(uint16_t controlWord, uint16_t statusFlags, uint32_t mxcsr) {
    uint16_t environment[14];
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment[0] = controlWord;
    environment[2] = static_cast<uint16_t>((environment[2] & ~0x00BF) | (statusFlags & 0x00BF));
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// A host's state for the scope's life; the test program's own state afterwards.
class HostFloatingPoint {
public:
    HostFloatingPoint(uint16_t controlWord, uint16_t statusFlags, uint32_t mxcsr) : _own(ReadFloatingPointState()) {
        WriteFloatingPointState(controlWord, statusFlags, mxcsr);
    }
    ~HostFloatingPoint() { WriteFloatingPointState(_own.ControlWord, _own.StatusFlags, _own.Mxcsr); }
    HostFloatingPoint(const HostFloatingPoint&) = delete;
    HostFloatingPoint& operator=(const HostFloatingPoint&) = delete;

private:
    FloatingPointState _own;
};
}  // namespace test_support
#endif
