#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameter_files/ats_parser.hpp"
#include "platform/ats_error.hpp"
#include "support/test_support.hpp"

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs PairsOf(const AtsTable::Track& track) {
    Pairs pairs;
    for (const auto& [key, value] : track.Pairs()) pairs.emplace_back(key, value);
    return pairs;
}

std::vector<Pairs> TracksOf(const AtsTable& table) {
    std::vector<Pairs> tracks;
    for (const auto& track : table.Tracks()) tracks.push_back(PairsOf(track));
    return tracks;
}
}  // namespace

TEST(AtsParser, TableTracks) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<Pairs> tracks;
    };
    const std::vector<Case> cases = {
        {"worked table", "0,1,2\n10,3\n20,,5\n", {{{"0", "1"}, {"10", "3"}}, {{"0", "2"}, {"20", "5"}}}},
        {"blanks vanish, comments go", "0 , 1 ; note\n\t5,\t6\n", {{{"0", "1"}, {"5", "6"}}}},
        {"lines beginning with a comma skipped", ",1,2\n,\n7,8\n", {{{"7", "8"}}}},
        {"keys keep their case", "A,1\na,2\n", {{{"A", "1"}, {"a", "2"}}}},
        {"key/value cleaning for a line with =", "a=1, 2\n", {{{"a=1", " 2"}}}},
        {"only keys", "1\n2\n", {}},
        {"an empty value still counts", "1\n2,\n", {{}}},
        {"longest row sets the count", "1,a\n2,b,c,d\n", {{{"1", "a"}, {"2", "b"}}, {{"2", "c"}}, {{"2", "d"}}}},
        {"trailing empty field", "1,a,\n", {{{"1", "a"}}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtsTable table = AtsParser::ParseTable(c.body, "t.csv");
        EXPECT_EQ(TracksOf(table), c.tracks);
        EXPECT_EQ(table.Length(), static_cast<int32_t>(c.tracks.size()));
    }
}

TEST(AtsParser, TableMergesRepeatedKeys) {
    struct Case {
        const char* stored;
        const char* repeated;
        std::vector<std::string> values;  // of key k, track by track
    };
    const std::vector<Case> cases = {
        {"k,a,,c", "k,x,y", {"a", "y"}},
        {"k,,b", "k,x,y,z", {"x", "b"}},
        {"k,1", "k,,2", {"1"}},
        {"k", "k,1,2", {}},
        // Further rows merge in file order, also with other keys between them.
        {"k,a,,c", "j,1\nk,,b,z\nk,x,y", {"a", "b"}},
        {"k,,,", "k,,2,\nj\nk,1,3,3", {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " then " + c.repeated);
        // A wide row of another key keeps every track present; its key comes first.
        std::string body = std::string("w,0,0,0,0\n") + c.stored + "\n" + c.repeated + "\n";
        AtsTable table = AtsParser::ParseTable(body);
        std::vector<std::string> values;
        for (const auto& track : table.Tracks())
            for (const auto& [key, value] : track.Pairs())
                if (key == "k") values.emplace_back(value);
        EXPECT_EQ(values, c.values);
        for (const auto& track : table.Tracks()) {
            if (track.Length() > 1) {
                EXPECT_EQ(track[0].first, "w") << "a merged key keeps its place after the first key";
            }
        }
    }
}

// Each pair names the file's line where its key's row first stands: lines end
// at CR, LF or CR LF, comment and blank lines count, and a merged row keeps
// the line of its first row.
TEST(AtsParser, TablePairsKeepTheLineOfTheirRow) {
    struct Case {
        const char* name;
        const char* body;
        int32_t firstLine;
        std::vector<std::vector<int32_t>> lines;  // track by track
    };
    const std::vector<Case> cases = {
        {"one per line", "0,1\n10,2\n20,3\n", 1, {{1, 2, 3}}},
        {"comments and blank lines count", "# far\n\n0,1\n;\n10,2\n", 1, {{3, 5}}},
        {"CR, LF and CR LF each end a line", "0,1\r10,2\r\n\r\n20,3\n30,4", 1, {{1, 2, 4, 5}}},
        {"after a header line", "0,1\n10,2\n", 2, {{2, 3}}},
        {"merged row keeps its first line", "0,,5\n10,2\n0,1,6\n", 1, {{1, 2}, {1}}},
        {"empty cells leave their row out", "0,1,\n10,,2\n", 1, {{1}, {2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtsTable table = AtsParser::ParseTable(c.body, "t.csv", c.firstLine);
        std::vector<std::vector<int32_t>> lines;
        for (const auto& track : table.Tracks()) {
            std::vector<int32_t>& of = lines.emplace_back();
            for (int32_t i = 0; i < track.Length(); ++i) of.push_back(track.Line(i));
        }
        EXPECT_EQ(lines, c.lines);
    }
    EXPECT_THROW(AtsParser::ParseTable("0,1\n")[0].Line(1), IndexOutOfRangeError);
    EXPECT_EQ(AtsTable::Track(Pairs{{"k", "1"}}).Line(0), 0);
}

// Tracks share the table's text: a copied track outlives its table, and a
// track built from pairs holds its own.
TEST(AtsParser, TracksOutliveTheirTable) {
    AtsTable::Track kept;
    {
        AtsTable table = AtsParser::ParseTable(std::string(5000, '9') + ",1,2\n");
        kept = table[1];
    }
    ASSERT_EQ(kept.Length(), 1);
    EXPECT_EQ(kept[0].first, std::string(5000, '9'));
    EXPECT_EQ(kept[0].second, "2");
    // Values given by other code may hold what a parsed one cannot.
    AtsTable copied(std::vector<AtsTable::Track>{kept, AtsTable::Track(Pairs{{"a", "b,c\nd"}, {"e", ""}})}, "t.csv");
    EXPECT_EQ(TracksOf(copied), (std::vector<Pairs>{{{std::string(5000, '9'), "2"}}, {{"a", "b,c\nd"}, {"e", ""}}}));
}

TEST(AtsParser, TableErrors) {
    for (const char* body : {"", "# only a comment\n\n", ",1,2\n, \n"}) {
        SCOPED_TRACE(body);
        try {
            AtsParser::ParseTable(body, "dir/t.csv");
            ADD_FAILURE() << "no error";
        } catch (const InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), "AtsParser: The table has no rows: dir/t.csv");
        }
    }
    EXPECT_THROW(AtsParser::ParseTable(""), InvalidOperationError);

    AtsTable table = AtsParser::ParseTable("0,1\n10,3\n");
    EXPECT_THROW(table[1], IndexOutOfRangeError);
    EXPECT_THROW(table[-1], IndexOutOfRangeError);
    const AtsTable::Track track = table[0];
    EXPECT_EQ(track[1], (AtsTable::Track::Pair{"10", "3"}));
    EXPECT_THROW(track[2], IndexOutOfRangeError);
    EXPECT_THROW(track[-1], IndexOutOfRangeError);
    EXPECT_EQ(track["10"], "3");
    EXPECT_THROW(track["20"], InvalidOperationError);

    // Pairs are replaceable, so a track may hold a key twice: the lookup is ambiguous.
    AtsTable::Track changed = track;
    changed.SetPairs({{"k", "1"}, {"k", "2"}});
    EXPECT_EQ(changed.Length(), 2);
    EXPECT_THROW(changed["k"], InvalidOperationError);
}

// A row makes a track of each of its values, so their number is bounded; cells
// themselves, empty ones too, take no memory of their own while parsing.
TEST(AtsParser, TableRowsHoldAtMostTheMaximumNumberOfValues) {
    std::string widest = "0" + std::string(AtsParser::MaximumTableColumns, ',') + "\n1,5\n";
    AtsTable table = AtsParser::ParseTable(widest, "t.csv");
    EXPECT_EQ(table.Length(), static_cast<int32_t>(AtsParser::MaximumTableColumns));
    EXPECT_EQ(PairsOf(table[0]), (Pairs{{"1", "5"}}));
    EXPECT_EQ(table[1].Length(), 0);

    std::string tooWide = "0" + std::string(AtsParser::MaximumTableColumns + 1, ',') + "\n";
    EXPECT_EQ(test_support::MessageOf<InvalidOperationError>([&] { AtsParser::ParseTable(tooWide, "t.csv"); }),
              "AtsParser: A row has more than 1048576 values: t.csv");
}

TEST(AtsParser, TableThroughReadFunction) {
    auto read = [](const std::string& path) -> std::string {
        if (path != "t.csv") throw FileNotFoundError("missing " + path);
        return "0,1\n";
    };
    EXPECT_EQ(AtsParser::ParseTable(std::string("t.csv"), read)[0]["0"], "1");
    EXPECT_THROW(AtsParser::ParseTable(std::string("u.csv"), read), FileNotFoundError);
}

// The table events: the key up to the first ",", the cells after it (empty
// ones too; none without a ","), and the lines the parser skips.
TEST(AtsParser, TableLineEventsSplitRowsIntoKeyAndCells) {
    struct Case {
        const char* raw;
        AtsTableLine::Kind what;
        std::string key;
        std::vector<std::string> cells;
    };
    using Kind = AtsTableLine::Kind;
    const std::vector<Case> cases = {
        {"0, 25", Kind::Row, "0", {"25"}},             // blanks go
        {"10 ,, 3,", Kind::Row, "10", {"", "3", ""}},  // empty cells count
        {"300", Kind::Row, "300", {}},                 // no "," after the key: no cells
        {"50;25", Kind::Row, "50", {}},                // ";" starts a comment
        {", 30", Kind::NoKey, "", {}},                 // no key
        {"  | x", Kind::Empty, "", {}},                // a comment alone
    };
    std::string body;
    for (const auto& c : cases) body += std::string(c.raw) + "\n";
    size_t index = 0;
    AtsParser::ReadTable(body, 2, [&](const AtsTableLine& line) {
        ASSERT_LT(index, cases.size());
        const Case& c = cases[index++];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(line.Line.Number, static_cast<int32_t>(index) + 1);
        EXPECT_EQ(line.Line.Raw, c.raw);
        EXPECT_EQ(line.What, c.what);
        EXPECT_EQ(line.Key, c.key);
        std::vector<std::string> cells;
        line.Cells.ForEach([&](size_t i, std::string_view cell) {
            EXPECT_EQ(i, cells.size());
            cells.emplace_back(cell);
        });
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(line.Cells.Count(), c.cells.size());
    });
    EXPECT_EQ(index, cases.size());
}
