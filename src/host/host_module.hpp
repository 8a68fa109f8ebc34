#pragma once
// A module loaded by path and driven through its 16 exports, exactly as a host
// program drives it (dlopen / LoadLibraryW, functions found by name). One
// member function per row of ATS_HOST_INTERFACE.
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/ats_host_interface.h"
#include "runtime/ats_records.hpp"

namespace platform {
class DynamicLibrary;
}

class HostModule {
public:
    // Throws std::runtime_error naming the path and the reason when the file
    // cannot be loaded or lacks one of the 16 exports.
    explicit HostModule(const std::string& path);
    // Unloads the module (without calling Dispose).
    ~HostModule();
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

#define ATS_DECLARE_CALL(ordinal, Name, Result, Parameters, Arguments) Result Name Parameters;
    ATS_HOST_INTERFACE(ATS_DECLARE_CALL)
#undef ATS_DECLARE_CALL

private:
    struct Exports;
    std::unique_ptr<platform::DynamicLibrary> _library;
    std::unique_ptr<Exports> _exports;
};
