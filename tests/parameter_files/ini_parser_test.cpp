/*
 * Feeds small texts to the parser and checks each stage of reading them: cleaning one line,
 * walking the lines, building sections with their pairs, and reporting a line event for each line.
 * Section and key names are compared in lower case without tabs and spaces, while a value keeps
 * its case and its trailing blanks. Lookups and number conversions come last in that path, and
 * their errors name the file, the section and the key. The read function is passed in, so no test
 * touches the disk.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "parameter_files/ats_parser.hpp"
#include "platform/ats_error.hpp"
#include "support/test_support.hpp"

// Reaches the parser's private line cleaning.
struct AtsParserAccess {
    static std::string Trim(std::string_view line) {
        std::string cleaned;
        AtsParser::Trim(line, cleaned);
        return cleaned;
    }
};

using test_support::MessageOf;
using test_support::Utf8;

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;
}  // namespace

TEST(AtsParser, LineCleaning) {
    struct Case {
        std::string line;
        std::string cleaned;
    };
    // A comment sign cuts the line wherever it stands, even inside a path. Up to the first "="
    // tabs and spaces vanish; after it only the leading white space does. In "k = \t1\t2" the key
    // loses its blank, the value loses " \t" and the inner tab stays. A line without "=" is
    // treated as key text throughout, so "0 , 1" closes up while "a=1, 2" keeps its blank.
    const std::vector<Case> cases = {
        {"[ Main Section ]", "[MainSection]"},
        {"Key Name = Some Value  ; note", "KeyName=Some Value  "},
        {"a=b=c", "a=b=c"},
        {"a=", "a="},
        {"=x", "=x"},
        {"# remark", ""},
        {"; remark", ""},
        {"| remark", ""},
        {"path=C:\\dir#1\\file", "path=C:\\dir"},
        {"k = \t1\t2", "k=1\t2"},
        {" \t \t", ""},
        {"0 , 1", "0,1"},
        {"a=1, 2", "a=1, 2"},
        {"key=a|b", "key=a"},
        {Utf8(u8"k=\u3000\u00A0値 x "), Utf8(u8"k=値 x ")},      // leading white space of all kinds
        {Utf8(u8"キー\u3000名 = v"), Utf8(u8"キー\u3000名=v")},  // only tab and space leave the key
        {Utf8(u8"語\u3000語"), Utf8(u8"語\u3000語")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(AtsParserAccess::Trim(c.line), c.cleaned);
    }
}

TEST(AtsParser, LineWalk) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"final line break adds no line", "a\r\n", {"a"}},
        {"last line without break", "a\nb", {"a", "b"}},
        {"CR, LF and CR LF", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "b"}},
        {"blank and comment lines skipped", "\n\n  \n#x\nk=v\n", {"k=v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        // The callback receives a view, so the text is copied at once instead of relying on how
        // long the view stays valid.
        AtsParser::Parse(c.body, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(AtsParser, IniSectionsAndPairs) {
    // Pairs before the first header and after "[]" belong to no named section and are dropped.
    // "lone word" has no "=" and is ignored, while "=x" is a pair with an empty key. An empty
    // section such as [Empty] still exists.
    const std::string body =
        "orphan=dropped\n"
        "[ Main Section ]\n"
        "Key Name = Some Value  ; note\n"
        "a=b=c\n"
        "empty=\n"
        "=x\n"
        "lone word\n"
        "path=C:\\dir#1\\file\n"
        "[ATS]\r\n"
        "k = \t1\t2\r\n"
        "[Empty]\n"
        "[]\n"
        "afterEmptyHeader=dropped\n";
    AtsIni ini = AtsParser::ParseIni(body, "dir\\file.ini");
    EXPECT_EQ(ini.Path(), "dir\\file.ini");
    EXPECT_EQ(ini.FileName(), "file.ini");

    std::vector<std::string> names;
    for (const auto& [name, section] : ini.SectionDictionary()) names.emplace_back(name);
    // Sections come out in alphabetical order, not in the order of the text; the pairs of a
    // section, checked below, keep their written order.
    EXPECT_EQ(names, (std::vector<std::string>{"ats", "empty", "mainsection"}));

    const AtsIni::Section main = ini["MAINSECTION"];
    EXPECT_EQ(main.Name(), "mainsection");
    EXPECT_EQ(main.FileName(), "file.ini");
    EXPECT_EQ(main.GetPairArray(),
              (Pairs{{"keyname", "Some Value  "}, {"a", "b=c"}, {"empty", ""}, {"", "x"}, {"path", "C:\\dir"}}));
    EXPECT_EQ(main["KEYNAME"], "Some Value  ");
    EXPECT_EQ(main.GetAsString("keyName"), "Some Value  ");
    EXPECT_EQ(ini["ats"]["K"], "1\t2");
    EXPECT_TRUE(ini["empty"].GetPairArray().empty());
    EXPECT_FALSE(ini.Find("orphan"));
}

TEST(AtsParser, IniLookupErrors) {
    AtsIni ini = AtsParser::ParseIni("[Empty]\n[S]\nk=1\n", "C:\\x\\PluginParameters.txt");
    // The requested name is lowered but keeps its blank in the message, whereas the parser removes
    // blanks from a header.
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { ini["Other Name"]; }),
              "PluginParameters.txt: The section '[other name]' does not exist.");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { ini["s"]["MISSING"]; }),
              "PluginParameters.txt: The key 'missing' does not exist in section '[s]'.");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { ini["empty"].GetAsInt("k"); }),
              "PluginParameters.txt: The key 'k' does not exist in section '[empty]'.");

    // Without a path the file name is empty, so the messages start with the bare colon.
    AtsIni noPath = AtsParser::ParseIni("[s]\n");
    EXPECT_EQ(noPath.Path(), "");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { noPath["t"]; }), ": The section '[t]' does not exist.");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { noPath["s"]["k"]; }), ": The key 'k' does not exist in section '[s]'.");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { AtsParser::ParseIni("")["s"]; }),
              ": The section '[s]' does not exist.");
}

TEST(AtsParser, IniRepeatedNamesFailTheParse) {
    struct Case {
        const char* name;
        const char* body;
        const char* message;
    };
    // Names are compared after cleaning and lowering, so "[Ats]" and "[ ats ]" collide. Pairs
    // outside any named section are dropped from the result but still checked for repeats, under
    // the name "[]". In "[|]" the comment sign leaves only "[", which is an empty header too.
    const std::vector<Case> cases = {
        {"sections differing in case and blanks", "[Ats]\n[ ats ]\n",
         "f.ini: The section '[ats]' occurs more than once."},
        {"a section repeated later", "[a]\n[]\n[A]\n", "f.ini: The section '[a]' occurs more than once."},
        {"keys differing in case", "[s]\nKey=1\nkey = 2\n",
         "f.ini: The key 'key' occurs more than once in section '[s]'."},
        {"keys before the first header", "k=1\nk=2\n[s]\n",
         "f.ini: The key 'k' occurs more than once in section '[]'."},
        {"keys after an empty header", "[|]\nk=1\nk=2\n", "f.ini: The key 'k' occurs more than once in section '[]'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf<InvalidArgumentError>([&] { AtsParser::ParseIni(c.body, "f.ini"); }), c.message);
    }
}

TEST(AtsParser, IniThroughReadFunction) {
    std::map<std::string, std::string> files = {{"a.ini", "[s]\nk=v\n"}};
    std::vector<std::string> asked;
    auto read = [&](const std::string& path) {
        asked.push_back(path);
        auto found = files.find(path);
        if (found == files.end()) throw FileNotFoundError("missing " + path);
        return found->second;
    };
    AtsIni ini = AtsParser::ParseIni(std::string("a.ini"), read);
    EXPECT_EQ(ini.Path(), "a.ini");
    EXPECT_EQ(ini["S"]["K"], "v");
    EXPECT_EQ(MessageOf<FileNotFoundError>([&] { AtsParser::ParseIni(std::string("b.ini"), read); }), "missing b.ini");
    // Each parse asks for its path exactly once and unchanged, and the reader's own exception
    // passes through as thrown.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.ini", "b.ini"}));
}

TEST(AtsParser, SectionNumbers) {
    // The value of "i" is "-42 " after cleaning, so the conversion must tolerate the trailing
    // blank, yet "1x" is refused as a whole and not read as 1. 2147483648 is one more than a
    // 32-bit integer holds, and 1e39 exceeds the largest float, about 3.4e38; both count as
    // overflow, not as bad format.
    AtsIni ini = AtsParser::ParseIni("[s]\ni= -42 \nf=25\nbad=1x\nbig=2147483648\nhuge=1e39\n", "p.txt");
    const auto& s = ini["s"];
    EXPECT_EQ(s.GetAsInt("I"), -42);
    EXPECT_FLOAT_EQ(s.GetAsFloat("f"), 25.0f);
    EXPECT_EQ(MessageOf<FormatError>([&] { s.GetAsInt("bad"); }),
              "p.txt: The key 'bad' in section '[s]': The value '1x' is not a whole number.");
    EXPECT_EQ(MessageOf<OverflowError>([&] { s.GetAsInt("big"); }),
              "p.txt: The key 'big' in section '[s]': The value '2147483648' is outside the range of a 32-bit whole "
              "number.");
    EXPECT_EQ(MessageOf<OverflowError>([&] { s.GetAsFloat("huge"); }),
              "p.txt: The key 'huge' in section '[s]': The value '1e39' is outside the range of a single-precision "
              "number.");
}

TEST(AtsParametricBase, FileNameIsTheLastComponent) {
    struct Case {
        const char* path;
        const char* fileName;
    };
    // A backslash, a slash and a drive colon all end the directory part, so a path that ends in a
    // separator has an empty file name.
    const std::vector<Case> cases = {
        {"", ""},      {"a.txt", "a.txt"}, {"C:\\d\\a.txt", "a.txt"}, {"/d/a.txt", "a.txt"}, {"C:a.txt", "a.txt"},
        {"d/e\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AtsParser::ParseIni("", c.path).FileName(), c.fileName);
    }
}

// The INI events: one per line, blank and comment lines too, each with its
// number, its text as written and as cleaned, and what the parser makes of it.
TEST(AtsParser, IniLineEventsTellWhatEachLineIs) {
    const std::string body =
        "k0 = before\r\n"
        "[ Main | x ]\r\n"
        "\r\n"
        "Key A = v  w ; note\r\n"
        "no pair here\r"
        "  # only a comment\n"
        "[a = b]\n"
        "=empty key";
    struct Event {
        int32_t number;
        AtsIniLine::Kind what;
        std::string raw, cleaned, section, key, value;
        bool operator==(const Event&) const = default;
    };
    using Kind = AtsIniLine::Kind;
    // Numbering starts at the 3 passed to ReadIni and counts blank lines too. A header event
    // already carries its own new section name, and "[ Main | x ]" is one although the comment
    // sign removes its closing bracket. The first pair is reported with an empty section, while
    // ParseIni would drop it.
    const std::vector<Event> expected = {
        {3, Kind::Pair, "k0 = before", "k0=before", "", "k0", "before"},
        {4, Kind::Header, "[ Main | x ]", "[Main", "main", "", ""},
        {5, Kind::Empty, "", "", "main", "", ""},
        {6, Kind::Pair, "Key A = v  w ; note", "KeyA=v  w ", "main", "keya", "v  w "},
        {7, Kind::Other, "no pair here", "nopairhere", "main", "", ""},
        {8, Kind::Empty, "  # only a comment", "", "main", "", ""},
        {9, Kind::Header, "[a = b]", "[a=b]", "a=b", "", ""},  // a header, whatever follows the "["
        {10, Kind::Pair, "=empty key", "=empty key", "a=b", "", "empty key"},
    };
    std::vector<Event> events;
    AtsParser::ReadIni(body, 3, [&](const AtsIniLine& line) {
        events.push_back({line.Line.Number, line.What, std::string(line.Line.Raw), std::string(line.Line.Cleaned),
                          std::string(line.Section), std::string(line.Key), std::string(line.Value)});
    });
    // A wrong count has to stop the test here, because the loop below indexes events by the
    // expected size.
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].raw);
        EXPECT_EQ(events[i], expected[i]);
    }
}
