#pragma once
// How a module's entry points are declared: exported by name, with the host's
// calling convention (stdcall on 32-bit Windows). Attributes cannot be passed
// around by a function, so these two stay macros.
#if defined(_WIN32)
#define ATS_EXPORT
#define ATS_CALL __stdcall
#else
#define ATS_EXPORT __attribute__((visibility("default")))
#define ATS_CALL
#endif
