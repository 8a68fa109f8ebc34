// The reader, the parsers and the checker on cases of the differential corpus,
// compared with the dumps kept in tests/fixtures/golden (one per case): every
// line event of every text file, the INI data or table parsed from it (or the
// parser's error), and the checker's findings for the case folder.
//
// SFATS_UPDATE_GOLDEN=1 writes the dumps instead of comparing (see docs/development.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/module_behaviours.hpp"
#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "support/test_support.hpp"
#include "tools/simulator/configuration_check.hpp"

namespace fs = std::filesystem;
using simulator::Finding;

namespace {
// Control characters and the quote as escapes, everything else as it stands.
std::string Shown(std::string_view text) {
    static const char* const Hex = "0123456789ABCDEF";
    std::string shown = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

void DumpLine(std::ostream& out, const AtsLine& line, std::string_view what) {
    out << line.Number << ' ' << what << "\n    raw " << Shown(line.Raw) << "\n    cleaned " << Shown(line.Cleaned)
        << "\n";
}

void DumpIni(std::ostream& out, const AtsStorage::Body& body) {
    out << "-- lines as INI\n";
    AtsParser::ReadIni(body.Text, body.FirstLine, [&](const AtsIniLine& line) {
        switch (line.What) {
            case AtsIniLine::Kind::Empty: return DumpLine(out, line.Line, "empty");
            case AtsIniLine::Kind::Other:
                return DumpLine(out, line.Line, "other in [" + std::string(line.Section) + "]");
            case AtsIniLine::Kind::Header:
                return DumpLine(out, line.Line, "header [" + std::string(line.Section) + "]");
            case AtsIniLine::Kind::Pair:
                return DumpLine(
                    out, line.Line,
                    "pair [" + std::string(line.Section) + "] " + Shown(line.Key) + " = " + Shown(line.Value));
        }
    });
    out << "-- parsed as INI\n";
    try {
        AtsIni ini = AtsParser::ParseIni(body.Text, "PluginParameters.txt");
        for (const auto& [name, section] : ini.SectionDictionary()) {
            out << "[" << name << "]\n";
            for (const auto& [key, value] : section.PairDictionary())
                out << "    " << Shown(key) << " = " << Shown(value) << "\n";
        }
    } catch (const std::exception& error) {
        out << "error: " << error.what() << "\n";
    }
}

void DumpTable(std::ostream& out, const AtsStorage::Body& body, const std::string& name) {
    out << "-- lines as table\n";
    AtsParser::ReadTable(body.Text, body.FirstLine, [&](const AtsTableLine& line) {
        switch (line.What) {
            case AtsTableLine::Kind::Empty: return DumpLine(out, line.Line, "empty");
            case AtsTableLine::Kind::NoKey: return DumpLine(out, line.Line, "no key");
            case AtsTableLine::Kind::Row: {
                std::string row = "row " + Shown(line.Key) + " cells";
                line.Cells.ForEach([&](size_t, std::string_view cell) { row += " " + Shown(cell); });
                return DumpLine(out, line.Line, row);
            }
        }
    });
    out << "-- parsed as table\n";
    try {
        AtsTable table = AtsParser::ParseTable(body.Text, name, body.FirstLine);
        for (int32_t index = 0; index < table.Length(); ++index) {
            AtsTable::Track track = table[index];
            out << "track " << index << "\n";
            for (int32_t i = 0; i < track.Length(); ++i)
                out << "    line " << track.Line(i) << ": " << Shown(track[i].first) << " = " << Shown(track[i].second)
                    << "\n";
        }
    } catch (const std::exception& error) {
        out << "error: " << error.what() << "\n";
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// The dump of one case folder; paths relative to it, with "/".
std::string Dump(const fs::path& folder) {
    std::ostringstream out;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string name = test_support::Utf8(file.lexically_relative(folder).generic_u8string());
        out << "== " << name << "\n";
        AtsStorage::Body body;
        try {
            body = AtsStorage::ReadBody(test_support::Utf8Of(file));
        } catch (const std::exception& error) {
            out << "error: " << error.what() << "\n";
            continue;
        }
        if (name == "PluginParameters.txt")
            DumpIni(out, body);
        else
            DumpTable(out, body, name);
    }
    out << "== findings of the check\n";
    simulator::ModuleConfiguration configuration = simulator::CheckModuleFolder(folder, ModuleBehaviours());
    for (const Finding& finding : configuration.Findings)
        out << (finding.Severity == Finding::Level::Error ? "error: " : "warning: ") << finding.Line() << "\n";
    // The folder as messages may spell it: as given, or made absolute (with a drive on Windows), in
    // either separator.
    std::string text = out.str();
    for (std::string root : {test_support::Utf8Of(fs::absolute(folder)), test_support::Utf8Of(folder)}) {
        for (int separators = 0; separators < 2; ++separators) {
            if (separators == 1) std::replace(root.begin(), root.end(), '/', '\\');
            ReplaceAll(text, root + "/", "");
            ReplaceAll(text, root + "\\", "");
        }
    }
    return text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(LineEventsGolden, CorpusCasesMatchTheirDumps) {
    // Cases that read the same on every system (see tests/differential/known_differences.txt).
    const char8_t* const cases[] = {
        u8"module-checked-lines",     // a line of each kind that the checker tells of
        u8"module-ascii-comment",     // a header line, comments that hide keys
        u8"module-moved-elements",    // sections and keys in other letter cases, a comment after a value
        u8"module-utf16-header",      // UTF-16 text with a header line: lines counted from 2
        u8"module-unknown-encoding",  // a parameter file that the reader refuses
        u8"module-missing-table",     // a finding of the Load, at the key's line
        u8"module-path-backslash",    // a "\\" in a value
        u8"module-path-gbk",          // a header line naming GBK
        u8"module-日本語",            // text outside ASCII
    };
    const fs::path fixtures = fs::path(test_support::EnvironmentValue("SFATS_FIXTURES"));
    const fs::path corpus = fixtures.parent_path() / "differential" / "corpus";
    const bool update = test_support::EnvironmentValue("SFATS_UPDATE_GOLDEN") == "1";
    for (const char8_t* name : cases) {
        SCOPED_TRACE(test_support::Utf8(name));
        std::string dump = Dump(corpus / name);
        fs::path golden = fixtures / "golden" / (std::u8string(name) + u8".txt");
        if (update) {
            fs::create_directories(golden.parent_path());
            std::ofstream(golden, std::ios::binary) << dump;
            continue;
        }
        EXPECT_EQ(dump, ReadFile(golden)) << "SFATS_UPDATE_GOLDEN=1 writes the new dump over the kept one";
    }
}
