#pragma once
// The check command: `sfats-sim check` for the shipped module, and the checker
// program that sfats_add_module builds beside every other module
// (`<module>-check`), each with its module's registry.
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ats_behaviour.hpp"

namespace simulator {
// The module a checker is built for.
struct CheckedModule {
    std::string FileName;           // its file name for Windows ("SfAts.dll"): the default section's
    AtsBehaviourRegistry Registry;  // its behaviours, whose keys the check knows
    std::string Checker;            // the command, as its advice names it ("sfats-sim check")
};

// A command line that cannot be used; the caller shows the usage after the message.
struct CheckUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The checker of a module built under the name moduleName (a file name with or
// without extension): "MyAts-check".
std::string CheckerOf(const std::string& moduleName);

// `<module folder> [--module <module file>] [--strict] [--verbose]`: checks the
// folder for module and writes the report to out; a folder holding Recorder.txt
// as a recorder folder, with the module it names. --module naming a module of
// another name checks it as module renamed, its unread keys as warnings, and
// the report says which checker knows that module's own keys. Returns the exit status: 0, or 1 for errors (strict: also
// warnings). Throws CheckUsageError for a bad command line, std::runtime_error
// for a folder that does not exist.
int RunCheckCommand(const std::vector<std::string>& arguments, const CheckedModule& module, std::ostream& out);
}  // namespace simulator
