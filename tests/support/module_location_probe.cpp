// A small shared library for the module location tests: asks AtsModule, from
// inside a loaded library, where its file lies, and collects the log lines of
// that first use.
#include <cstring>
#include <string>

#include "base/ats_debug.hpp"
#include "base/ats_module.hpp"

#ifdef _WIN32
#define PROBE_EXPORT __declspec(dllexport)
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif

// Writes, one per line: the log lines, then ModulePathWithFileName, ModuleName
// and ModuleDirectoryPath. Returns the length needed.
extern "C" PROBE_EXPORT int ProbeModuleLocation(char* buffer, int size) {
    std::string text;
    AtsDebug::SetReceiver([&](LogLevelType, std::string_view line) { (text += line) += '\n'; });
    std::string path = AtsModule::ModulePathWithFileName();
    std::string name = AtsModule::ModuleName();
    std::string directory = AtsModule::ModuleDirectoryPath();
    AtsDebug::SetReceiver(AtsDebug::Receiver{});
    text += path + '\n' + name + '\n' + directory + '\n';
    if (static_cast<int>(text.size()) < size) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}
