// The floating-point state around the module's code, in-process: the module's
// own state inside the scope, and exactly the caller's state afterwards, also
// when the module's x87 arithmetic raised flags of its own.
#include <gtest/gtest.h>

#include "platform/floating_point_scope.hpp"
#include "support/host_floating_point.hpp"

#ifdef SFATS_TEST_HOST_FLOATING_POINT
using platform::FloatingPointScope;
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
}  // namespace

TEST(FloatingPointScope, RunsWithItsOwnStateAndGivesTheCallersBack) {
    struct Case {
        const char* Name;
        uint16_t ControlWord, StatusFlags;
        uint32_t Mxcsr;
    };
    const Case cases[] = {
        {"the usual state", FloatingPointScope::ModuleControlWord, 0x0000, FloatingPointScope::ModuleMxcsr},
        {"24-bit precision, toward zero, with flags", 0x0C7F, 0x0020, 0x7F80 | 0x0021},
        {"exceptions unmasked, no flags", 0x0372, 0x0000, 0x1980},
        {"flags of every kind", 0x027F, 0x003F, 0x9FC0 | 0x003F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FloatingPointState inside, after, host;
        {
            HostFloatingPoint hostState(c.ControlWord, c.StatusFlags, c.Mxcsr);
            host = ReadFloatingPointState();
            {
                FloatingPointScope scope;
                inside = ReadFloatingPointState();
                RaiseX87Flags();  // traps here if the scope left an exception unmasked
            }
            after = ReadFloatingPointState();
        }
        EXPECT_EQ(inside.ControlWord, FloatingPointScope::ModuleControlWord);
        EXPECT_EQ(inside.StatusFlags, 0);
        EXPECT_EQ(inside.Mxcsr, FloatingPointScope::ModuleMxcsr);
        EXPECT_EQ(after.Describe(), host.Describe());
    }
}
#endif
