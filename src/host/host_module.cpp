/*
 * Expands ATS_HOST_INTERFACE into a pointer table, the lookups that fill it and the calls that
 * forward through it, so the three stay in step row by row. The constructor fills every pointer
 * before a call can be made.
 */
#include "host/host_module.hpp"

#include <stdexcept>

#include "platform/dynamic_library.hpp"

struct HostModule::Exports {
#define ATS_DECLARE_POINTER(ordinal, Name, Result, Parameters, Arguments) Result(ATS_CALL* Name) Parameters;
    ATS_HOST_INTERFACE(ATS_DECLARE_POINTER)
#undef ATS_DECLARE_POINTER
};

namespace {
template <class Function>
void Find(const platform::DynamicLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.Function(name));
}
}  // namespace

HostModule::HostModule(const std::string& path)
    : _library(std::make_unique<platform::DynamicLibrary>(path)), _exports(std::make_unique<Exports>()) {
#define ATS_FIND_EXPORT(ordinal, Name, Result, Parameters, Arguments) Find(*_library, #Name, _exports->Name);
    ATS_HOST_INTERFACE(ATS_FIND_EXPORT)
#undef ATS_FIND_EXPORT
}

// Defined here because unique_ptr needs the complete types to delete them. Members go in reverse
// order: the pointers first, then the library they point into.
HostModule::~HostModule() = default;

#define ATS_DEFINE_CALL(ordinal, Name, Result, Parameters, Arguments) \
    Result HostModule::Name Parameters { return _exports->Name Arguments; }
ATS_HOST_INTERFACE(ATS_DEFINE_CALL)
#undef ATS_DEFINE_CALL
