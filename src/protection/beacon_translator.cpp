/*
 * Routes each beacon to the handlers whose row holds its type number. Setup builds the rows from
 * the constants, with numbers from the plugin parameters or the defaults, and must run before
 * Dispatch, which handles nothing on an empty map.
 */
#include "protection/beacon_translator.hpp"

#include <optional>
#include <string>

#include "base/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

void BeaconTranslator::SetupBeaconTranslationMap(const BeaconReceivedAction& receivedBeaconAction) {
    // Rows are appended without clearing, so a second setup would make each handler run twice per
    // beacon.
    for (const auto& constant : BeaconTypes::Constants)
        AddBeaconTypeIndex(_beaconMap, constant.Value, constant.Name, receivedBeaconAction);
}

void BeaconTranslator::AddBeaconTypeIndex(std::vector<BeaconTable>& beaconMap, int32_t beaconTypeIndex,
                                          std::string_view keyName, const BeaconReceivedAction& receivedAction) {
    const auto& parameters = AtsSimulationEnvironment::Instance()->PluginParameters();
    int32_t beaconIndex = beaconTypeIndex;
    std::optional<std::string> value = parameters.FindParameter(keyName);
    if (!value)
        AtsDebug::LogInfo("BeaconTranslator: Using default index: Beacon.", keyName, ": ", beaconTypeIndex);
    else if (!value->empty())
        beaconIndex = parameters.ParseIndex(keyName, *value);
    // The row keeps the kind beside the moved number: with Short moved to 7, a beacon of type 7
    // arrives with BeaconTypeIndex 1.
    beaconMap.push_back(BeaconTable{beaconTypeIndex, beaconIndex, receivedAction});
}

bool BeaconTranslator::Dispatch(const AtsBeaconData& beaconData) const {
    bool handled = false;
    for (const auto& row : _beaconMap) {
        if (row.BeaconIndex != beaconData.Type) continue;
        row.ReceivedAction(row, beaconData);
        handled = true;
    }
    return handled;
}
