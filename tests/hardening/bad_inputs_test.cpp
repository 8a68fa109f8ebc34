// Bad settings files and what the user gets for each: the module loads, and
// when it cannot run, every frame applies the emergency brake without
// traction and the log holds one Error line naming the cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hardening/module_session.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace hardening_test;

namespace {
// The ASCII text in another Unicode form, with its byte-order mark.
std::string Utf16Le(std::string_view text) {
    // The byte-order mark U+FEFF with its low byte first.
    std::string out = "\xFF\xFE";
    // Each ASCII character becomes its own byte followed by a zero byte, so "A" gives 41 00. This
    // holds for ASCII only: a byte of a UTF-8 sequence would turn into a character of its own.
    for (char c : text) out += {c, '\0'};
    return out;
}
std::string Utf16Be(std::string_view text) {
    // The same mark with its high byte first; the zero byte now precedes each character, so "A"
    // gives 00 41.
    std::string out = "\xFE\xFF";
    for (char c : text) out += {'\0', c};
    return out;
}
std::string Utf32Le(std::string_view text) {
    // The length is given because the mark contains zero bytes, at which a string built from a
    // plain literal would end. The first two bytes equal the UTF-16 little-endian mark, so a
    // reader has to look at all four to tell the two apart.
    std::string out("\xFF\xFE\0\0", 4);
    for (char c : text) out += std::string{c, '\0', '\0', '\0'};
    return out;
}
std::string Utf32Be(std::string_view text) {
    // Without the length this string would be empty, since the mark begins with a zero byte.
    std::string out("\0\0\xFE\xFF", 4);
    // Four bytes for each character, the value in the last one: "A" gives 00 00 00 41.
    for (char c : text) out += std::string{'\0', '\0', '\0', c};
    return out;
}

// The extra lines are appended at the end, so keys among them belong to the section that
// GoodParameters ends in, until they open one of their own.
std::string Parameters(std::string_view extraLines) { return std::string(GoodParameters) + std::string(extraLines); }

// A file of the scratch directory: its bytes, or a directory of that name, or nothing.
struct File {
    enum class Kind { Text, Directory, Absent };
    Kind Kind = Kind::Text;
    // Written exactly as given, with no conversion of line ends or encoding in the rows' texts;
    // Place looks at it only for the kind Text.
    std::string Bytes;
};
File Text(std::string bytes) { return File{File::Kind::Text, std::move(bytes)}; }
// Defined above the table of cases on purpose: objects of one source file are initialised in the
// order of their definition, and the rows copy these two.
const File Directory{File::Kind::Directory, {}};
const File Absent{File::Kind::Absent, {}};

// Removes whatever bears the name first. Absent therefore needs no branch of its own, and a folder
// can take the place of a file.
void Place(const ScratchDirectory& directory, const std::string& name, const File& file) {
    directory.Remove(name);
    if (file.Kind == File::Kind::Text) directory.Write(name, file.Bytes);
    if (file.Kind == File::Kind::Directory) std::filesystem::create_directory(directory.Path() / name);
}

// {P}, {T} and {D/} stand for the paths of the parameter file, the table and the
// directory with its trailing separator.
std::string Expand(std::string text, const ScratchDirectory& directory) {
    // The paths are known only once the scratch directory exists, which is why the rows carry
    // placeholders. PathOf with an empty name gives the folder with its trailing separator, so
    // "{D/}t" needs no other.
    const std::pair<std::string, std::string> names[] = {{"{P}", directory.PathOf("PluginParameters.txt")},
                                                         {"{T}", directory.PathOf("stop_pattern.txt")},
                                                         {"{D/}", directory.PathOf("")}};
    // Each search starts at the beginning again, until the placeholder is gone. A value must
    // therefore not contain its own placeholder, or the loop would not end.
    for (const auto& [placeholder, value] : names)
        for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, placeholder.size(), value);
    return text;
}

// One row of the table: two files to place and what the log must then hold. Place and Expand turn
// it into real files and real paths when the test runs.
struct BadInput {
    const char* Name;
    // Stored as PluginParameters.txt, the table below as stop_pattern.txt.
    File ParameterFile;
    File Table;
    // The Error line after "AtsCore: Load: "; empty when the module runs normally.
    std::string Error;
    // The Warning lines the module writes as well, in order.
    std::vector<std::string> Warnings = {};
};

// One path component of 5000 characters, which alone is more than the 4096 bytes of PATH_MAX.
const std::string LongName(5000, 'n');
// Lines for a path beyond PATH_MAX (4096 bytes) that Windows allows (up to 32767 UTF-16 units).
std::vector<std::string> BeyondPathMax(std::vector<std::string> lines) {
#ifdef _WIN32
    // On Windows a path with 5000 characters more is still within the limit, so the file is simply
    // missing and no warning about its length is expected.
    lines.clear();
#endif
    return lines;
}
// 300000 characters, beyond PATH_MAX and the 32767 UTF-16 units of Windows.
const std::string ManyParents = [] {
    // 100000 times "../" makes both a very long path and a very large number of components to
    // resolve.
    std::string parents;
    for (int i = 0; i < 100000; ++i) parents += "../";
    return parents;
}();

// A row without an Error text must run normally, and one without Warnings must give none. Messages
// quote sections and keys in lower case. Two sizes are chosen to the byte: the filler of 16777217
// less the size of GoodTable makes a file one byte over the limit, while "0", 16777214 commas and
// a line feed make exactly 16777216 bytes, so that file is read and the limit of values per row is
// what stops it. A value of a megabyte is quoted with its first 64 characters and an ellipsis, the
// bytes E2 80 A6.
const std::vector<BadInput> BadInputs = {
    // Missing and unreadable files
    {"no parameter file",
     Absent,
     Text(std::string(GoodTable)),
     "PluginParameters.txt: The section '[sfats.dll]' does not exist.",
     {"Continue running: AtsStorage: The file does not exist: {P}"}},
    // What stands in a file's place but is none reads as missing; a Warning line first says what it is.
    {"a directory in place of the parameter file",
     Directory,
     Text(std::string(GoodTable)),
     "PluginParameters.txt: The section '[sfats.dll]' does not exist.",
     {"AtsStorage: {P} is a folder, not a file.", "Continue running: AtsStorage: The file does not exist: {P}"}},
    {"no stop-pattern table", Text(std::string(GoodParameters)), Absent, "AtsStorage: The file does not exist: {T}"},
    {"a directory in place of the table",
     Text(std::string(GoodParameters)),
     Directory,
     "AtsStorage: The file does not exist: {T}",
     {"AtsStorage: {T} is a folder, not a file."}},
    {"no table path", Text("[SfAts.dll]\nLong = 0\n"), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'ststoppatterntablepath' does not exist in section '[sfats.dll]'."},
    {"an empty table path",
     Text("[SfAts.dll]\nStStopPatternTablePath =\n"),
     Text(std::string(GoodTable)),
     "AtsStorage: The file does not exist: {D/}",
     {"AtsStorage: {D/} is a folder, not a file."}},
    {"the default section under another name", Text("[SfAts]\nStStopPatternTablePath = stop_pattern.txt\n"),
     Text(std::string(GoodTable)), "PluginParameters.txt: The section '[sfats.dll]' does not exist."},
    {"a table path far too long for the file system", Text("[SfAts.dll]\nStStopPatternTablePath = " + LongName + "\n"),
     Text(std::string(GoodTable)), "AtsStorage: The file does not exist: {D/}" + LongName,
     BeyondPathMax({"AtsStorage: {D/}" + LongName + " is longer than the system allows for a path."})},
    // Refused before the system is asked, which would take minutes over so many components.
    {"a table path beyond every system's limit",
     Text("[SfAts.dll]\nStStopPatternTablePath = " + ManyParents + "t\n"),
     Text(std::string(GoodTable)),
     "AtsStorage: The file does not exist: {D/}" + ManyParents + "t",
     {"AtsStorage: {D/}" + ManyParents + "t is longer than the system allows for a path."}},

    // Paths by Windows rules on every system
    {"a table path with blanks before a comment",
     Text("[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt   ; the table\n"), Text(std::string(GoodTable)), ""},
    {"a table path in other letter case", Text("[SfAts.dll]\nStStopPatternTablePath = Stop_Pattern.TXT\n"),
     Text(std::string(GoodTable)), ""},
    {"a table path with trailing dots", Text("[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt..\n"),
     Text(std::string(GoodTable)), ""},
    {"a table beyond the size limit", Text(std::string(GoodParameters)),
     Text(std::string(GoodTable) + std::string(16 * 1024 * 1024 + 1 - GoodTable.size(), '\n')),
     "AtsStorage: The file cannot be read: {T}: The file holds 16777217 bytes, more than the limit of 16777216 "
     "bytes."},

    // Encodings and byte-order marks
    {"bytes beyond ASCII in a file declared ASCII do not make lines",
     Text("Version 1.0:ascii\n" + Parameters("; Caf\xE9 menu \x8AWhiteLamp = 999\n")), Text(std::string(GoodTable)),
     ""},
    {"a UTF-16 file with its mark and a header naming utf-16",
     Text(Utf16Le("Version 1.0:utf-16\n" + std::string(GoodParameters))),
     Text(Utf16Le("Version 1.0:UTF-16\n" + std::string(GoodTable))), ""},
    {"an encoding the system does not know", Text("Version 1.0:no-such-encoding\n" + std::string(GoodParameters)),
     Text(std::string(GoodTable)),
     "AtsStorage: The encoding 'no-such-encoding' named in the header line is not known: {P}"},
    {"an empty encoding name", Text("version 1.0:\n" + std::string(GoodParameters)), Text(std::string(GoodTable)),
     "AtsStorage: The encoding '' named in the header line is not known: {P}"},
    {"an encoding of the table the system does not know", Text(std::string(GoodParameters)),
     Text("Version 1.0:klingon\n" + std::string(GoodTable)),
     "AtsStorage: The encoding 'klingon' named in the header line is not known: {T}"},
    {"a known encoding in the header", Text("Version 1.0:shift_jis\n" + std::string(GoodParameters)),
     Text(std::string(GoodTable)), ""},
    {"UTF-8 byte-order mark", Text("\xEF\xBB\xBF" + std::string(GoodParameters)),
     Text("\xEF\xBB\xBF" + std::string(GoodTable)), ""},
    {"UTF-16 little-endian", Text(Utf16Le(GoodParameters)), Text(Utf16Le(GoodTable)), ""},
    {"UTF-16 big-endian", Text(Utf16Be(GoodParameters)), Text(Utf16Be(GoodTable)), ""},
    {"UTF-32 little-endian", Text(Utf32Le(GoodParameters)), Text(Utf32Le(GoodTable)), ""},
    {"UTF-32 big-endian", Text(Utf32Be(GoodParameters)), Text(Utf32Be(GoodTable)), ""},
    {"a UTF-16 mark before 8-bit text", Text("\xFF\xFE" + std::string(GoodParameters)), Text(std::string(GoodTable)),
     "PluginParameters.txt: The section '[sfats.dll]' does not exist."},
    {"a mark that overrides the header's encoding",
     Text("\xEF\xBB\xBFVersion 1.0:no-such-encoding\n" + std::string(GoodParameters)), Text(std::string(GoodTable)),
     "AtsStorage: The encoding 'no-such-encoding' named in the header line is not known: {P}"},
    {"invalid UTF-8 in comments and unused keys", Text(Parameters("; \xC3\x28 \xFF\xFE\nUnused\x80 = \xED\xA0\x80\n")),
     Text("# \xF8\x88\x80\x80\x80\n" + std::string(GoodTable)), ""},
    {"invalid UTF-8 in the table path", Text("[SfAts.dll]\nStStopPatternTablePath = stop\xFF.txt\n"),
     Text(std::string(GoodTable)), "AtsStorage: The file does not exist: {D/}stop\xEF\xBF\xBD.txt"},

    // Repeated sections and keys
    {"a repeated section", Text(Parameters("[ sfats.DLL ]\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The section '[sfats.dll]' occurs more than once."},
    {"a repeated key", Text(Parameters("ststoppatterntablepath = other.txt\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'ststoppatterntablepath' occurs more than once in section '[sfats.dll]'."},
    {"a repeated key in another section", Text(Parameters("[Other]\na = 1\nA = 2\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'a' occurs more than once in section '[other]'."},

    // Numbers
    {"an element number that is not a number", Text(Parameters("WhiteLamp = lamp\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'whitelamp' in section '[sfats.dll]': The value 'lamp' is not a whole number."},
    {"an element number with a fraction", Text(Parameters("Bell = 1.5\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'bell' in section '[sfats.dll]': The value '1.5' is not a whole number."},
    {"an element number beyond 32 bits", Text(Parameters("RedLamp = 2147483648\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'redlamp' in section '[sfats.dll]': The value '2147483648' is outside the range "
     "of a 32-bit whole number."},
    {"an element number beyond the panel", Text(Parameters("WhiteLamp = 256\n")), Text(std::string(GoodTable)),
     "SfAts: The element number of PanelTypes.WhiteLamp is out of range (0 to 255): 256"},
    {"a negative element number", Text(Parameters("ChimeLeft = -1\n")), Text(std::string(GoodTable)),
     "SfAts: The element number of SoundTypes.ChimeLeft is out of range (0 to 255): -1"},
    {"a beacon number that is not a number", Text(Parameters("Long = S\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'long' in section '[sfats.dll]': The value 'S' is not a whole number."},
    {"a beacon number with a fraction", Text(Parameters("Short = 1.5\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'short' in section '[sfats.dll]': The value '1.5' is not a whole number."},
    {"a beacon number beyond 32 bits", Text(Parameters("Long = 4294967296\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'long' in section '[sfats.dll]': The value '4294967296' is outside the range "
     "of a 32-bit whole number."},
    {"an empty element number keeps the built-in one", Text(Parameters("WhiteLamp =\n")), Text(std::string(GoodTable)),
     ""},
    {"a distance that is not a number", Text(std::string(GoodParameters)), Text("0,0\nfifty,25\n"),
     "Pattern: stop_pattern.txt: Row fifty: The value 'fifty' is not a number."},
    {"a speed that is not a number", Text(std::string(GoodParameters)), Text("0,0\n50,fast\n"),
     "Pattern: stop_pattern.txt: Row 50, track 0: The value 'fast' is not a number."},
    {"a speed that is not-a-number", Text(std::string(GoodParameters)), Text("0,0\n50,NaN\n"),
     "Pattern: stop_pattern.txt: Row 50, track 0: The value 'NaN' is not a number."},
    {"a speed of a later track", Text(std::string(GoodParameters)), Text("0,0,0\n50,25,x\n"),
     "Pattern: stop_pattern.txt: Row 50, track 1: The value 'x' is not a number."},
    {"a speed beyond double precision", Text(std::string(GoodParameters)), Text("0,0\n50,1e400\n"),
     "Pattern: stop_pattern.txt: Row 50, track 0: The value '1e400' is outside the range of a double-precision "
     "number."},

    // Empty tables
    {"an empty table", Text(std::string(GoodParameters)), Text(""),
     "AtsParser: The table has no rows: stop_pattern.txt"},
    {"a table of comments and blank lines", Text(std::string(GoodParameters)), Text("# distance, speed\n\n  \n,5\n"),
     "AtsParser: The table has no rows: stop_pattern.txt"},
    {"a table with a header line only", Text(std::string(GoodParameters)), Text("Version 1.0\n"),
     "AtsParser: The table has no rows: stop_pattern.txt"},
    {"a table without speeds", Text(std::string(GoodParameters)), Text("0\n50\n100\n"),
     "Pattern: stop_pattern.txt: The table has no speed column."},
    {"a table whose first track is empty", Text(std::string(GoodParameters)), Text("0,,0\n50,,25\n"),
     "Pattern: stop_pattern.txt: Track 0 has no points."},

    // Elements on one number, tables whose distances do not ascend
    {"the white lamp on line E4", Text(Parameters("WhiteLamp = 241\n")), Text(std::string(GoodTable)),
     "SfAts: PluginParameters.txt: The panel elements 'WhiteLamp' and 'LineE4' are both on element 241; each needs a "
     "number of its own."},
    {"line E4 on line A4", Text(Parameters("LineE4 = 242\n")), Text(std::string(GoodTable)),
     "SfAts: PluginParameters.txt: The panel elements 'LineE4' and 'LineA4' are both on element 242; each needs a "
     "number of its own."},
    {"the bell and the right stroke moved onto one number", Text(Parameters("Bell = 40\nChimeRight = 40\n")),
     Text(std::string(GoodTable)),
     "SfAts: PluginParameters.txt: The sound elements 'Bell' and 'ChimeRight' are both on element 40; each needs a "
     "number of its own."},
    {"beacon kinds on one number", Text(Parameters("Long = 1\n")), Text(std::string(GoodTable)), ""},
    {"a table written far to near", Text(std::string(GoodParameters)), Text("800,110\n400,80\n0,0\n"),
     "Pattern: stop_pattern.txt:2: the distance 400 follows 800; the distances must ascend from row to row."},
    {"a distance written twice", Text(std::string(GoodParameters)), Text("0,0\n50,25\n50.0,30\n"),
     "Pattern: stop_pattern.txt:3: the distance 50.0 follows 50; the distances must ascend from row to row."},
    {"rows out of order after a header, a comment and a blank line", Text(std::string(GoodParameters)),
     Text("Version 1.0\r\n; distances in m\r\n300,50\r\n\r\n200,40\r\n"),
     "Pattern: stop_pattern.txt:5: the distance 200 follows 300; the distances must ascend from row to row."},

    // Very long lines
    {"a comment line of a megabyte", Text(Parameters("; " + std::string(1 << 20, 'c') + "\n")),
     Text(std::string(GoodTable)), ""},
    {"a value of a megabyte", Text(Parameters("Unused = " + std::string(1 << 20, 'v') + "\n")),
     Text(std::string(GoodTable)), ""},
    {"an element number of a megabyte, quoted cut short",
     Text(Parameters("WhiteLamp = " + std::string(1 << 20, '9') + "x\n")), Text(std::string(GoodTable)),
     "PluginParameters.txt: The key 'whitelamp' in section '[sfats.dll]': The value '" + std::string(64, '9') +
         "\xE2\x80\xA6' is not a whole number."},
    {"a table row of sixteen million commas", Text(std::string(GoodParameters)),
     Text("0" + std::string(16 * 1024 * 1024 - 2, ',') + "\n"),
     "AtsParser: A row has more than 1048576 values: stop_pattern.txt"},
    // The key is stored and read once, not once per cell: 100 GB otherwise.
    {"a key of a megabyte in a row of 100000 speeds", Text(std::string(GoodParameters)), Text([] {
         // 300 digits before the point keep the distance below 1e300, inside the range of a
         // double, so only the length of the key is unusual. The digits after the point make up
         // the megabyte.
         std::string row = std::string(300, '9') + "." + std::string(1 << 20, '9');
         // 100000 speeds stay below the 1048576 values allowed in a row, and the whole file, about
         // 1.3 million bytes, below the size limit.
         for (int i = 0; i < 100000; ++i) row += ",25";
         return row + "\n";
     }()),
     ""},
    {"a table row of 100000 speeds", Text(std::string(GoodParameters)), Text([] {
         // The first row opens 100000 tracks at distance 0.
         std::string row = "0";
         for (int i = 0; i < 100000; ++i) row += ",25";
         // The second row has a speed for track 0 only, so every later track is left with a single
         // point; the module must still load and run.
         return row + "\n50,25\n";
     }()),
     ""},
};

// Starts the session itself, so the files must be in place and the caller must not have started
// it. Warnings are left to the caller, since they differ from case to case.
void ExpectFailSafe(ModuleSession& session, const std::string& error) {
    session.Start();
    // Several frames, because the fail-safe state has to act while the module runs and not just be
    // set by Load.
    AtsHandles handles = session.Frames(3);
    EXPECT_TRUE(AtsCore::IsFailSafe());
    // The whole list is compared, so a second Error line fails as well as a wrong text.
    EXPECT_EQ(session.Log().Texts(LogLevelType::Error), std::vector<std::string>{"AtsCore: Load: " + error});
    // One step above the highest service notch is the emergency brake.
    EXPECT_EQ(handles.Brake, ModuleSession::Spec.BrakeNotches + 1);
    EXPECT_EQ(handles.Power, 0);
}

// A device or pipe named as the table makes Load fail at once, with the brake.
TEST(BadInputs, DevicesInPlaceOfTheTable) {
#ifdef _WIN32
    // Windows reserves these names for devices in every folder, so the relative path in the
    // settings leads to the device although the scratch directory holds no such file.
    for (const char* device : {"COM1", "AUX"}) {
        SCOPED_TRACE(device);
        ScratchDirectory directory;
        directory.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = " + std::string(device) + "\n");
        ModuleSession session(directory);
        // Here the path counts as present but unreadable, and the Error line itself gives the
        // reason; on the other systems the file counts as missing and a Warning line gives it.
        ExpectFailSafe(session, "AtsStorage: The file cannot be read: " + directory.PathOf(device) +
                                    ": Not a file on disk (a device, a pipe or a folder).");
    }
#else
    ScratchDirectory directory;
    directory.Write("PluginParameters.txt", std::string(GoodParameters));
    // Opening a pipe for reading waits until someone writes to it, and nobody does here, so a
    // reader that opened it would hang the test. ASSERT stops at once if the pipe cannot be made;
    // otherwise the plain missing file would give the same Error line.
    ASSERT_EQ(mkfifo(directory.PathOf("stop_pattern.txt").c_str(), 0600), 0);
    ModuleSession session(directory);
    ExpectFailSafe(session, "AtsStorage: The file does not exist: " + directory.PathOf("stop_pattern.txt"));
    // This line is what tells the pipe from a table that is simply not there.
    EXPECT_EQ(session.Log().Texts(LogLevelType::Warning),
              std::vector<std::string>{"AtsStorage: " + directory.PathOf("stop_pattern.txt") +
                                       " is not a file on disk (a device, a pipe or a socket)."});
#endif
}

#ifndef _WIN32
// A pipe or a device in the parameter file's place reads as no parameter file,
// with the reason first; so does a device named as the table.
TEST(BadInputs, PipesAndDevicesReadAsMissingWithTheReason) {
    // The ending that both blocks expect after the path.
    const std::string notOnDisk = " is not a file on disk (a device, a pipe or a socket).";
    {
        // Each block has a scratch directory and a session of its own. The session is declared
        // last and so destroyed first, while its files still exist, and the first session is gone
        // before the second begins.
        ScratchDirectory directory;
        // The table is good, so the parameter file alone can be the cause of the failure.
        directory.Write("stop_pattern.txt", std::string(GoodTable));
        ASSERT_EQ(mkfifo(directory.PathOf("PluginParameters.txt").c_str(), 0600), 0);
        ModuleSession session(directory);
        // A missing parameter file does not stop Load by itself; the error comes when the default
        // section is looked for and not found.
        ExpectFailSafe(session, "PluginParameters.txt: The section '[sfats.dll]' does not exist.");
        std::string parameters = directory.PathOf("PluginParameters.txt");
        // The order counts: first what stands in the file's place, then that the module goes on
        // without it. The extra parentheses keep the macro from splitting the list at its commas.
        EXPECT_EQ(session.Log().Texts(LogLevelType::Warning),
                  (std::vector<std::string>{"AtsStorage: " + parameters + notOnDisk,
                                            "Continue running: AtsStorage: The file does not exist: " + parameters}));
    }
    {
        ScratchDirectory directory;
        // An absolute path is taken as it is and not joined to the module's folder, as the Error
        // line shows. /dev/zero delivers bytes without end, so a reader that opened it and read to
        // the end would not come back.
        directory.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = /dev/zero\n");
        ModuleSession session(directory);
        ExpectFailSafe(session, "AtsStorage: The file does not exist: /dev/zero");
        // One line only: the table is required, so there is no "Continue running" message as for
        // the parameter file.
        EXPECT_EQ(session.Log().Texts(LogLevelType::Warning),
                  std::vector<std::string>{"AtsStorage: /dev/zero" + notOnDisk});
    }
}
#endif

// Runs every row in a fresh directory and session, so no file or log line of one row reaches the
// next.
TEST(BadInputs, EachGivesTheUserItsError) {
    for (const auto& input : BadInputs) {
        // Adds the row's name to each failure message, as the checks below are the same lines for
        // all rows.
        SCOPED_TRACE(input.Name);
        ScratchDirectory directory;
        // Both files must be in place before the session starts, because Load reads them.
        Place(directory, "PluginParameters.txt", input.ParameterFile);
        Place(directory, "stop_pattern.txt", input.Table);
        ModuleSession session(directory);
        session.Start();
        AtsHandles handles = session.Frames(3);
        // Taken after the frames, so an Error line written while running is found too and not only
        // those from Load.
        auto errors = session.Log().Texts(LogLevelType::Error);
        // An empty Error marks an input that looks odd but has to work.
        if (input.Error.empty()) {
            EXPECT_FALSE(AtsCore::IsFailSafe());
            // The message after << is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(handles.Brake, 0);
            // Together with the brake at 0 this shows that traction gets through; a fail-safe
            // module would give 0 here and the emergency brake above.
            EXPECT_EQ(handles.Power, 3);
        } else {
            EXPECT_TRUE(AtsCore::IsFailSafe());
            // ASSERT, because the next line reads the first element. When it fails it leaves the
            // whole test, so the rows after this one are not run.
            ASSERT_EQ(errors.size(), 1u);
            // The row holds only the part after the prefix, with placeholders that are filled in
            // for this directory.
            EXPECT_EQ(errors[0], "AtsCore: Load: " + Expand(input.Error, directory));
            EXPECT_EQ(handles.Brake, ModuleSession::Spec.BrakeNotches + 1);
            EXPECT_EQ(handles.Power, 0);
        }
        // Checked for every row, including those that run normally.
        std::vector<std::string> expected;
        for (const auto& warning : input.Warnings) expected.push_back(Expand(warning, directory));
        // The complete list in its order: a row that names no warnings fails when the module
        // writes one.
        EXPECT_EQ(session.Log().Texts(LogLevelType::Warning), expected);
    }
}
}  // namespace
