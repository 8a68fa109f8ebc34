// The floating-point state around the module's code, in-process: the module's
// own SSE state inside a FloatingPointScope and its own x87 state inside an
// X87Scope, each leaving the other unit as the caller set it, and exactly the
// caller's state afterwards, also when the x87 arithmetic inside raised flags.
#include <gtest/gtest.h>

#include "platform/floating_point_scope.hpp"
#include "support/host_floating_point.hpp"

#ifdef SFATS_TEST_HOST_FLOATING_POINT
using platform::FloatingPointScope;
using platform::X87Scope;
using test_support::FloatingPointState;
using test_support::HostFloatingPoint;
using test_support::ReadFloatingPointState;

namespace {
// x87 arithmetic (long double) that raises the inexact, overflow and zero-divide flags.
void RaiseX87Flags() {
    volatile long double one = 1.0L, three = 3.0L, huge = 1e4900L, zero = 0.0L;
    volatile long double third = one / three;
    volatile long double overflow = huge * huge;
    volatile long double infinite = one / zero;
    (void)third;
    (void)overflow;
    (void)infinite;
}

// SSE arithmetic that raises the inexact, overflow and zero-divide flags.
void RaiseSseFlags() {
    volatile double one = 1.0, three = 3.0, huge = 1e300, zero = 0.0;
    volatile double third = one / three;
    volatile double overflow = huge * huge;
    volatile double infinite = one / zero;
    (void)third;
    (void)overflow;
    (void)infinite;
}

struct HostState {
    const char* Name;
    uint16_t ControlWord, StatusFlags;
    uint32_t Mxcsr;
};

// Flags only under masked exceptions, as a host that does not trap leaves them.
const HostState HostStates[] = {
    {"the usual state", X87Scope::ModuleControlWord, 0x0000, FloatingPointScope::ModuleMxcsr},
    {"24-bit precision, toward zero, with flags", 0x0C7F, 0x0020, 0x7F80 | 0x0021},
    {"exceptions unmasked, no flags", 0x0372, 0x0000, 0x1980},
    {"every exception unmasked", 0x0340, 0x0000, 0x0000},
    {"flags of every kind", 0x027F, 0x003F, 0x9FC0 | 0x003F},
};
}  // namespace

TEST(FloatingPointScope, RunsWithItsOwnSseStateLeavesTheX87AloneAndGivesTheCallersBack) {
    for (const HostState& c : HostStates) {
        SCOPED_TRACE(c.Name);
        FloatingPointState inside, after, host;
        {
            HostFloatingPoint hostState(c.ControlWord, c.StatusFlags, c.Mxcsr);
            host = ReadFloatingPointState();
            {
                FloatingPointScope scope;
                inside = ReadFloatingPointState();
                RaiseSseFlags();  // traps here if the scope left an SSE exception unmasked
            }
            after = ReadFloatingPointState();
        }
        EXPECT_EQ(inside.Mxcsr, FloatingPointScope::ModuleMxcsr);
        EXPECT_EQ(inside.ControlWord, host.ControlWord);
        EXPECT_EQ(inside.StatusFlags, host.StatusFlags);
        EXPECT_EQ(after.Describe(), host.Describe());
    }
}

TEST(X87Scope, RunsWithItsOwnControlWordKeepsTheCallersFlagsAndGivesItsStateBack) {
    for (const HostState& c : HostStates) {
        SCOPED_TRACE(c.Name);
        FloatingPointState inside, after, host;
        {
            HostFloatingPoint hostState(c.ControlWord, c.StatusFlags, c.Mxcsr);
            host = ReadFloatingPointState();
            {
                X87Scope scope;
                inside = ReadFloatingPointState();
                RaiseX87Flags();  // traps here if the scope left an x87 exception unmasked
            }
            after = ReadFloatingPointState();
        }
        EXPECT_EQ(inside.ControlWord, X87Scope::ModuleControlWord);
        EXPECT_EQ(inside.StatusFlags, host.StatusFlags) << "the caller's sticky flags stay, untouched";
        EXPECT_EQ(inside.Mxcsr, host.Mxcsr);
        EXPECT_EQ(after.Describe(), host.Describe());
    }
}

// A caller that left an exception pending under its unmasked exception would
// trap at the scope's first x87 instruction; the scope takes it away inside
// and gives it back.
TEST(X87Scope, TakesAPendingExceptionAwayInsideAndGivesItBack) {
    FloatingPointState inside, after, host;
    {
        HostFloatingPoint hostState(0x037E, 0x0081, FloatingPointScope::ModuleMxcsr);
        host = ReadFloatingPointState();
        {
            X87Scope scope;
            inside = ReadFloatingPointState();
            RaiseX87Flags();
        }
        after = ReadFloatingPointState();
    }
    EXPECT_EQ(host.StatusFlags, 0x0081);
    EXPECT_EQ(inside.ControlWord, X87Scope::ModuleControlWord);
    EXPECT_EQ(inside.StatusFlags, 0);
    EXPECT_EQ(after.Describe(), host.Describe());
}
#endif
