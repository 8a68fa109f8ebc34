#pragma once
// The scenario language as tables of entries: the sections, the settings of
// each section, the items of [line], [driver] and [panel], the forms of an
// expectation and what it checks. A new setting, item or expectation is one
// entry; the messages that list the choices are made from the tables.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/simulator/scenario.hpp"
#include "tools/simulator/scenario_words.hpp"

namespace simulator::scenario_text {

// What reading a scenario file gathers: the scenario and where its parts were written.
struct ScenarioDraft {
    Scenario Result;
    std::string FileName;                            // how messages name the file
    std::map<std::string, int> SectionLines;         // "train": the line of its header
    std::map<std::string, SourceLine> SettingLines;  // "train.acceleration": where it was set (not "run.end")
    std::map<std::string, int> LabelLines;           // "signal": the line of the item it labels
    bool HasEndTime = false;

    bool Has(const std::string& section, const std::string& key) const {
        return SettingLines.count(section + "." + key) > 0;
    }
    // The section's header line for messages about what it lacks (line 0 when absent).
    SourceLine SectionSource(const std::string& name) const;
};

// Which lines of a section are settings ("name = value"); the others are items.
enum class SettingForm {
    Every,
    EqualsSignNotAt,  // a line with '=' that does not start with "at"
    NotAt,            // a line that does not start with "at"
    None,
};

using ItemReader = void (*)(const std::string& content, const SourceLine& source, ScenarioDraft& draft);

struct SectionEntry {
    const char* Name;
    SettingForm Settings;
    ItemReader Item;                                   // nullptr: settings only
    std::vector<ScheduledAction> Scenario::*Labelled;  // items that may carry a label, or nullptr
    const char* UnknownSetting;                        // the message for an unknown key; nullptr: the list of keys
};

const std::vector<SectionEntry>& Sections();

// The lines of [expect] (scenario_expectation_grammar.cpp).
void ReadExpectation(const std::string& content, const SourceLine& source, ScenarioDraft& draft);

// A panel element number from 0 to 255: of a [panel] item or setting, or of an expectation.
int32_t ElementNumber(Words& words);

// Reads the value of "<key> = <value>" in a section; fails on an unknown key
// and on a key given a second time.
void ReadSetting(const SectionEntry& section, const std::string& key, Words& value, ScenarioDraft& draft);

}  // namespace simulator::scenario_text
