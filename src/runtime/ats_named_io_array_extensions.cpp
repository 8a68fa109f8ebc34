/*
 * Walks the constants table once, takes each element number from the plugin parameters or the
 * table, and registers the name on the array through Add.
 */
#include "runtime/ats_named_io_array_extensions.hpp"

#include <string>

#include "base/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

namespace AtsNamedIoArrayExtensions {
std::vector<int32_t> SetNameAndIndexFromPluginParameters(AtsNamedIoArray& self,
                                                         const AtsConstantsTable& indexObjectType) {
    const auto& parameters = AtsSimulationEnvironment::Instance()->PluginParameters();
    std::vector<int32_t> indices;
    indices.reserve(indexObjectType.Constants.size());
    for (const auto& constant : indexObjectType.Constants) {
        int32_t index = constant.Value;
        std::optional<std::string> value = parameters.FindParameter(constant.Name);
        // A key that is present but empty takes neither branch: the built-in number stays, without
        // the info line.
        if (!value)
            AtsDebug::LogInfo("AtsNamedIoArray: Using default index: ", indexObjectType.Name, ".", constant.Name, ": ",
                              constant.Value);
        else if (!value->empty())
            index = parameters.ParseIndex(constant.Name, *value);
        self.Add(constant.Name, index);
        // Recorded even when Add has dropped the name, so the result keeps one entry per constant.
        indices.push_back(index);
    }
    return indices;
}
}  // namespace AtsNamedIoArrayExtensions
