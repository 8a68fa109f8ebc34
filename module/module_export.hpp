#pragma once
// How a module's entry points are declared: exported by name, with the host's
// calling convention (stdcall on 32-bit Windows). Attributes cannot be passed
// around by a function, so these two stay macros. On Windows the .def file
// names the exports; "used" keeps them through link-time optimisation, which
// does not see that the .def file asks for them (without it the export table
// of a release build points at nothing).
#if defined(_WIN32)
#define ATS_EXPORT __attribute__((used))
#define ATS_CALL __stdcall
#else
#define ATS_EXPORT __attribute__((visibility("default")))
#define ATS_CALL
#endif
