// The key tables of docs/configuration.md against the shipped module: the keys
// it asks for at Load, and the built-in numbers of its tables, so that the
// reference names every key the module reads, with its default, and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/module_behaviours.hpp"
#include "platform/locale.hpp"
#include "protection/beacon_translator.hpp"
#include "protection/element_types.hpp"
#include "protection/type_st_controller.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_log_file.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

namespace {
// The cells of a Markdown table row, trimmed; empty for a line that is no row.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|') return cells;
    std::stringstream stream(line.substr(1));
    for (std::string cell; std::getline(stream, cell, '|');) {
        size_t first = cell.find_first_not_of(' ');
        size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

std::string Unquoted(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') return cell.substr(1, cell.size() - 2);
    return "";
}

struct Reference {
    std::map<std::string, std::string> Defaults;  // key -> the Default column of the key tables
    std::vector<std::string> BeaconKinds;         // first column of the table of beacon behaviour, in order
};

// Reads every table headed "| Key | Default | ..." and the table headed "| Kind | ...".
Reference ReadReference(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    Reference reference;
    enum class Table { None, Keys, Kinds } table = Table::None;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells = Cells(line);
        if (cells.empty()) {
            table = Table::None;
        } else if (cells.size() >= 2 && cells[0] == "Key" && cells[1] == "Default") {
            table = Table::Keys;
        } else if (cells[0] == "Kind") {
            table = Table::Kinds;
        } else if (std::string name = Unquoted(cells[0]); !name.empty()) {
            if (table == Table::Keys) {
                EXPECT_FALSE(reference.Defaults.count(name)) << name << " is listed twice";
                reference.Defaults[name] = cells[1];
            } else if (table == Table::Kinds) {
                reference.BeaconKinds.push_back(name);
            }
        }
    }
    return reference;
}

TEST(ConfigurationReference, ListsEveryKeyTheModuleReadsWithItsDefault) {
    Reference reference = ReadReference(test_support::EnvironmentValue("SFATS_DOCS") + "/configuration.md");

    std::map<std::string, std::string> expected;
    for (const AtsConstantsTable* table : {&PanelTypes::Table, &SoundTypes::Table, &BeaconTypes::Table})
        for (const AtsConstant& constant : table->Constants)
            expected[std::string(constant.Name)] = std::to_string(constant.Value);
    expected[std::string(TypeSTController::StopPatternTablePathKey)] = "none (required)";
    expected[std::string(AtsLogFile::PathKey)] = "none (no log file)";
    expected[std::string(AtsLogFile::LevelKey)] = "Error";

    EXPECT_EQ(reference.Defaults, expected);

    // What the shipped module's behaviours ask for at Load, in its default section.
    std::set<std::string> asked;
    {
        test_support::TemporaryFolder folder(test_support::TemporaryFolder::Use::ModuleDirectory);
        folder.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = table.txt\n");
        folder.Write("table.txt", "0,0\n100,40\n");
        AtsCore::Load(ModuleBehaviours());
        ASSERT_FALSE(AtsCore::IsFailSafe());
        for (const auto& key : AtsSimulationEnvironment::Instance()->PluginParameters().RequestedKeys()) {
            EXPECT_EQ(key.Section, "sfats.dll") << key.Key;
            asked.insert(key.Key);
        }
        AtsCore::Dispose();
    }
    std::set<std::string> documented;
    for (const auto& [key, value] : reference.Defaults) documented.insert(platform::ToLowerUser(key));
    EXPECT_EQ(documented, asked);

    std::vector<std::string> kinds;
    for (const AtsConstant& constant : BeaconTypes::Constants) kinds.emplace_back(constant.Name);
    EXPECT_EQ(reference.BeaconKinds, kinds) << "the table of what each beacon kind does";
}
}  // namespace
