/*
 * Finishes a ScenarioDraft once its settings are read: CompleteScenario checks what must be
 * present, fills in defaults, turns the emergency placeholder into a real notch and sorts the
 * items. The vehicle comes first because the train lists and handle positions are measured against
 * its notches. Problems go to Fail with the source line to blame, and the code after each call
 * relies on Fail not returning.
 */
#include "tools/simulator/scenario_defaults.hpp"

#include <algorithm>
#include <set>

namespace simulator::scenario_text {
namespace {

// A [train] list that needs one value per notch of the vehicle.
void RequireOnePerNotch(const ScenarioDraft& draft, const std::string& key, const std::vector<double>& values,
                        int32_t notches, const std::string& notch) {
    // Settings are filed as section, dot, key, for example "train.acceleration". A missing key is
    // blamed on the section, a wrong count on the line itself.
    auto line = draft.SettingLines.find("train." + key);
    if (line == draft.SettingLines.end())
        Fail(draft.SectionSource("train"),
             "[train] needs '" + key + " = ' with one value in km/h/s per " + notch + " notch");
    if (values.size() != static_cast<size_t>(notches))
        Fail(line->second, "expected " + std::to_string(notches) + " " + key + "s (one per " + notch +
                               " notch of [vehicle]), found " + std::to_string(values.size()));
}

// The elements the scenario names, each once and in ascending order.
void CollectWatchedElements(Scenario& scenario) {
    // The sets drop duplicates and sort: elements 92, 31, 92 end up as 31, 92.
    std::set<int32_t> panel, sound;
    for (const auto& expectation : scenario.Expectations) {
        // The train movement kinds have no condition to look into.
        if (!expectation.Check) continue;
        if (expectation.Check->What == Condition::Subject::PanelElement) panel.insert(expectation.Check->Element);
        if (expectation.Check->What == Condition::Subject::SoundElement) sound.insert(expectation.Check->Element);
    }
    for (const auto& item : scenario.Panel) {
        // Throws std::bad_variant_access for any other action, so scenario.Panel may hold
        // PanelActions only.
        const auto& action = std::get<PanelAction>(item.What);
        // Items for the lines A4 and E4 carry no element number of their own, so they are not
        // collected.
        if (action.Which == PanelAction::Target::Element) panel.insert(action.Element);
    }
    scenario.WatchedPanel.assign(panel.begin(), panel.end());
    scenario.WatchedSound.assign(sound.begin(), sound.end());
}

void PlaceHandles(Scenario& scenario) {
    const AtsVehicleSpec& vehicle = scenario.Vehicle;
    for (auto& item : scenario.Driver) {
        auto* handle = std::get_if<HandleAction>(&item.What);
        if (handle == nullptr) continue;
        // Must come before the range checks, which need the real position. With 8 brake notches it
        // becomes 9; a brake position of 9 then passes and 10 fails.
        if (handle->Position == EmergencyPosition) handle->Position = vehicle.BrakeNotches + 1;
        if (handle->Which == HandleAction::Handle::Power && handle->Position > vehicle.PowerNotches)
            Fail(item.Source, "the vehicle has " + std::to_string(vehicle.PowerNotches) + " power notches");
        if (handle->Which == HandleAction::Handle::Brake && handle->Position > vehicle.BrakeNotches + 1)
            Fail(item.Source, "the vehicle has " + std::to_string(vehicle.BrakeNotches) +
                                  " brake notches and the emergency position " +
                                  std::to_string(vehicle.BrakeNotches + 1));
    }
}

}  // namespace

void CompleteScenario(ScenarioDraft& draft) {
    Scenario& scenario = draft.Result;
    AtsVehicleSpec& vehicle = scenario.Vehicle;
    CollectWatchedElements(scenario);

    if (!draft.SectionLines.count("vehicle")) Fail(draft.SectionSource(""), "the scenario has no [vehicle] section");
    for (const char* key : {"brake notches", "power notches"})
        if (!draft.Has("vehicle", key))
            Fail(draft.SectionSource("vehicle"), std::string("[vehicle] needs '") + key + " = <number>'");
    // Needs the presence check above, as at() throws for a key that is not there.
    if (vehicle.BrakeNotches < 1)
        Fail(draft.SettingLines.at("vehicle.brake notches"), "a vehicle needs at least 1 brake notch");
    // Asks whether the setting was written, not whether it is 0, so a written 0 is kept. The
    // default of the B67 notch is the highest service notch, 8 of 8.
    if (!draft.Has("vehicle", "ats notch")) vehicle.AtsNotch = 1;
    if (!draft.Has("vehicle", "b67 notch")) vehicle.B67Notch = vehicle.BrakeNotches;
    if (!draft.Has("vehicle", "cars")) vehicle.Cars = 1;

    if (!draft.SectionLines.count("train")) Fail(draft.SectionSource(""), "the scenario has no [train] section");
    RequireOnePerNotch(draft, "acceleration", scenario.Train.Acceleration, vehicle.PowerNotches, "power");
    RequireOnePerNotch(draft, "deceleration", scenario.Train.Deceleration, vehicle.BrakeNotches, "brake");
    if (!draft.Has("train", "emergency deceleration"))
        Fail(draft.SectionSource("train"), "[train] needs 'emergency deceleration = <km/h/s>'");

    // A flag, because EndTime is 0 by default and could not tell a missing setting from a written
    // 0.
    if (!draft.HasEndTime) Fail(draft.SectionSource("run"), "[run] needs 'end = <time>', for example 'end = 60 s'");

    PlaceHandles(scenario);
    // Items at the same moment keep their order in the file.
    auto byTrigger = [](const ScheduledAction& a, const ScheduledAction& b) {
        // Seconds and metres cannot be compared, so timed items come first as a block: 30 s, 10 m,
        // 5 s becomes 5 s, 30 s, 10 m.
        if (a.At.Type != b.At.Type) return a.At.Type < b.At.Type;
        return a.At.Value < b.At.Value;
    };
    std::stable_sort(scenario.Line.begin(), scenario.Line.end(), byTrigger);
    std::stable_sort(scenario.Driver.begin(), scenario.Driver.end(), byTrigger);
    std::stable_sort(scenario.Panel.begin(), scenario.Panel.end(), byTrigger);
}

}  // namespace simulator::scenario_text
