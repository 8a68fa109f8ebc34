/*
 * Checks how AtsStorage::ReadText turns a file's bytes into UTF-8 text without its header line,
 * and which errors and log lines it gives when it cannot. The tests write exact bytes into a
 * temporary folder that serves as the module directory, then mostly read them back by relative
 * name and compare the whole result, so the folder must exist before the read. Byte-order mark,
 * header line and named encoding are tested alone and against each other. The last tests deal with
 * opening: shared and locked files, pipes, devices and the size limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parameter_files/ats_storage.hpp"
#include "platform/ats_error.hpp"
#include "platform/file_system.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using test_support::LogCapture;
using test_support::NativeSeparator;
using test_support::TemporaryFolder;
using test_support::Utf8;

namespace {
// Splits each code unit with shifts, so the byte order does not depend on the machine: 表, U+8868,
// gives 68 88 in little-endian order and 88 68 in big-endian order. No byte-order mark is added,
// so callers put it in front. Surrogates are not checked, which lets a test write a lone one.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Writes four bytes for each code point, lowest first, or highest first when bigEndian makes the
// shift count down from 24: 𝄞, U+1D11E, becomes 1E D1 01 00 or 00 01 D1 1E.
std::string Utf32(std::u32string_view text, bool bigEndian) {
    std::string bytes;
    for (char32_t c : text)
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>(c >> (8 * (bigEndian ? 3 - k : k)));
    return bytes;
}

// "Version 1.0:shift_jis", then [SfAts], 表示=白色灯 and Path=表\停止.csv, in
// Shift_JIS with CR LF. 表 is 95 5C: its second byte is the backslash code.
const std::string ShiftJisFile =
    "Version 1.0:shift_jis\r\n[SfAts]\r\n\x95\x5C\x8E\xA6=\x94\x92\x90\x46\x93\x94\r\n"
    "Path=\x95\x5C\x5C\x92\xE2\x8E\x7E.csv\r\n";
// The text expected from ShiftJisFile. In 95 5C 5C the first 5C belongs to 表 and only the second
// is a backslash, so a reader that handled backslashes before decoding would break the character.
const std::string ShiftJisBody = Utf8(u8"[SfAts]\r\n表示=白色灯\r\nPath=表\\停止.csv\r\n");
}  // namespace

// The cases show the rule by its edges: letter case does not matter and the word may stand inside
// another, as in "conversion list", but "version" or "bvets" alone makes no header. The encoding
// name runs from the first colon to the next comma, so "1.0:a:b" names "a:b" and "1.0,x:ascii,y"
// names "ascii".
TEST(AtsStorage, HeaderLinesAndTheirEncodings) {
    struct Case {
        const char* firstLine;
        bool isHeader;
        const char* unknownEncoding;  // the name the read fails on, or null
    };
    const std::vector<Case> cases = {
        {"Version 2.1", true, nullptr},
        {"VERSION 1.0:ascii,extra", true, nullptr},
        {"version 1.0: ascii", true, nullptr},
        {"version 1.0:a:b", true, "a:b"},
        {"version 1.0:", true, ""},
        {"version", false, nullptr},
        {"Version:2", false, nullptr},
        {"bvets", false, nullptr},
        {"BVETS 2", true, nullptr},
        {"xbvetsx", true, nullptr},
        {"; conversion list", true, nullptr},
        {"version 1.0, encoding:ascii", true, nullptr},
        {"version 1.0,x:ascii,y", true, nullptr},
        {"version 1.0:no-such-encoding", true, "no-such-encoding"},
        {"k=v", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
        std::string file = std::string(c.firstLine) + "\r\nbody=1\r\n";
        std::string path = folder.Write("file.txt", file);
        if (c.unknownEncoding != nullptr) {
            try {
                AtsStorage::ReadText("file.txt");
                ADD_FAILURE() << "no error";
            } catch (const InvalidArgumentError& error) {
                EXPECT_EQ(std::string(error.what()), "AtsStorage: The encoding '" + std::string(c.unknownEncoding) +
                                                         "' named in the header line is not known: " + path);
            }
            continue;
        }
        EXPECT_EQ(AtsStorage::ReadText("file.txt"), c.isHeader ? "body=1\r\n" : file);
    }
}

TEST(AtsStorage, RelativeAndRootedPaths) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    std::string path = folder.Write("PluginParameters.txt", "a=1\n");
    LogCapture log;
    EXPECT_EQ(AtsStorage::ReadText("PluginParameters.txt"), "a=1\n");
    std::string joined = folder.Directory() + NativeSeparator + "PluginParameters.txt";
    // back() looks at the last Information line only, so lines logged before it do not matter
    // here; the rooted read below compares the whole list and allows no other Information line.
    EXPECT_EQ(log.Texts(LogLevelType::Information).back(), "AtsStorage: ReadText: Load: " + joined);

    log.Clear();
    EXPECT_EQ(AtsStorage::ReadText(path), "a=1\n");
    EXPECT_EQ(log.Texts(LogLevelType::Information), std::vector<std::string>{"AtsStorage: ReadText: Load: " + path});

    // A path written on Windows, with backslashes, reads on every system.
    folder.Write("tables/stop pattern.csv", "0,1\n");
    log.Clear();
    EXPECT_EQ(AtsStorage::ReadText("tables\\stop pattern.csv"), "0,1\n");
    std::string nested = folder.Directory() + NativeSeparator + "tables" + NativeSeparator + "stop pattern.csv";
    EXPECT_EQ(log.Texts(LogLevelType::Information).back(), "AtsStorage: ReadText: Load: " + nested);
}

TEST(AtsStorage, NamesOutsideAscii) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write(Utf8(u8"日本語/パラメータ.txt"), "k=v\n");
    EXPECT_EQ(AtsStorage::ReadText(Utf8(u8"日本語/パラメータ.txt")), "k=v\n");
}

TEST(AtsStorage, MissingFileIsReportedWithoutReading) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("folder/inside.txt", "x");
    for (const char* name : {"missing.txt", "folder"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        try {
            AtsStorage::ReadText(name);
            ADD_FAILURE() << "no error";
        } catch (const FileNotFoundError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "AtsStorage: The file does not exist: " + folder.Directory() + NativeSeparator + name);
        }
        // Nothing is read: no Information line; a folder gets a Warning line that says what it is.
        std::vector<std::string> expected;
        if (std::string(name) == "folder")
            expected.push_back("AtsStorage: " + folder.Directory() + NativeSeparator + name +
                               " is a folder, not a file.");
        // For the missing name the list stays empty, so this also proves that a plain missing file
        // logs no warning.
        EXPECT_EQ(log.Texts(LogLevelType::Warning), expected);
        for (const auto& line : log.Texts(LogLevelType::Information))
            EXPECT_EQ(line.find("AtsStorage"), std::string::npos) << line;
    }
}

TEST(AtsStorage, TextIsReturnedWithItsLineBreaks) {
    struct Case {
        const char* name;
        std::string file;
        std::string text;
    };
    // Only the first line break ends a header. E3 81 starts a three-byte character that z cuts
    // short, so it gives one U+FFFD, while ED cannot be followed by A0, so ED A0 80 gives three.
    // The literals are split after bytes such as FF because a hex escape takes in every hex digit
    // that follows it, and the letter b is one.
    const std::vector<Case> cases = {
        {"empty file", "", ""},
        {"only a byte-order mark", "\xEF\xBB\xBF", ""},
        {"only a header", "Version 2.1", ""},
        {"only a header and its line break", "Version 2.1\r\n", ""},
        {"header ended by CR alone", "version 1\ra\rb\n", "a\rb\n"},
        {"header ended by LF", "version 1\n\r\nb", "\r\nb"},
        {"mixed line breaks kept", "a\r\nb\rc\nd\r\n", "a\r\nb\rc\nd\r\n"},
        {"empty first line is no header", "\nversion 1.0\nx", "\nversion 1.0\nx"},
        {"no final line break", "version 1.0\nlast", "last"},
        {"invalid UTF-8",
         "a\xFF"
         "b\xC3",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"truncated sequence is one replacement",
         "\xE3\x81"
         "z",
         "\xEF\xBF\xBD"
         "z"},
        {"encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 mark wins over the header", "\xEF\xBB\xBFversion 1.0:shift_jis\n\xE8\xA1\xA8", "\xE8\xA1\xA8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
        folder.Write("file.txt", c.file);
        EXPECT_EQ(AtsStorage::ReadText("file.txt"), c.text);
    }
}

TEST(AtsStorage, ByteOrderMarks) {
    // Both texts name shift_jis in the header line although they are stored as UTF-16 or UTF-32,
    // so a right result proves that the mark decides; the header line is still removed. 𝄞 lies
    // above U+FFFF and takes a surrogate pair in UTF-16, D834 DD1E, which must come back as one
    // character.
    const std::u16string text16 = u"version 1.0:shift_jis\r\n表示=白色灯\r\n𝄞=1\r\n";
    const std::u32string text32 = U"version 1.0:shift_jis\r\n表示=白色灯\r\n𝄞=1\r\n";
    const std::string body = Utf8(u8"表示=白色灯\r\n𝄞=1\r\n");
    struct Case {
        const char* name;
        std::string file;
    };
    // The UTF-32 LE mark FF FE 00 00 begins with the UTF-16 LE mark FF FE, so the two must be told
    // apart by the longer one. The length 4 is given because a string built from a plain pointer
    // would stop at the first zero byte.
    const std::vector<Case> cases = {
        {"UTF-16 LE", std::string("\xFF\xFE") + Utf16(text16, false)},
        {"UTF-16 BE", std::string("\xFE\xFF") + Utf16(text16, true)},
        {"UTF-32 LE", std::string("\xFF\xFE\x00\x00", 4) + Utf32(text32, false)},
        {"UTF-32 BE", std::string("\x00\x00\xFE\xFF", 4) + Utf32(text32, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
        folder.Write("file.txt", c.file);
        EXPECT_EQ(AtsStorage::ReadText("file.txt"), body);
    }
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    // Nine bytes: the mark, three whole units and a single 41 left over. Half a unit makes no
    // character and becomes one U+FFFD instead of being dropped.
    folder.Write("odd.txt", std::string("\xFF\xFE") + Utf16(u"a=1", false) + "\x41");
    EXPECT_EQ(AtsStorage::ReadText("odd.txt"), "a=1\xEF\xBF\xBD");
    // D800 opens a surrogate pair that x does not complete: the lone half becomes U+FFFD and x is
    // kept.
    folder.Write("lone.txt", std::string("\xFE\xFF") + Utf16(u"\xD800x", true));
    EXPECT_EQ(AtsStorage::ReadText("lone.txt"), "\xEF\xBF\xBDx");
}

// Without a mark, the name in the header chooses the decoder. Letter case and blanks around the
// name do not matter and a comma ends it, so " SHIFT_JIS ,x" still finds Shift_JIS.
TEST(AtsStorage, EncodingsNamedInTheHeader) {
    struct Case {
        const char* name;
        std::string file;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"Shift_JIS, 5C inside a character and alone", ShiftJisFile, ShiftJisBody},
        {"upper-case name with blanks", "version 1.0: SHIFT_JIS ,x\n\x95\x5C", Utf8(u8"表")},
        {"EUC-JP", "Version 1.0:euc-jp\n\xB8\xB0=\xC3\xCD\n", Utf8(u8"鍵=値\n")},
        {"UTF-8 by name", "version 1.0:utf-8\n\xE8\xA1\xA8", Utf8(u8"表")},
        {"Windows-1252", "version 1.0:windows-1252\n\xE9\x80", Utf8(u8"é€")},
        {"ISO-8859-1", "version 1.0:iso-8859-1\n\xE9", Utf8(u8"é")},
#ifndef _WIN32
        // iconv reads the name as UTF-8 and passes on a sequence past U+10FFFF: each byte is U+FFFD.
        {"a name iconv reads as UTF-8", "bvets:utf8\xA8\r\xF4\x9B\x9B\x9B",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
        folder.Write("file.txt", c.file);
        EXPECT_EQ(AtsStorage::ReadText("file.txt"), c.text);
    }
}

TEST(AtsStorage, LongFirstLines) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    std::string longLine(10000, 'x');
    folder.Write("plain.txt", longLine + "\n=1");
    EXPECT_EQ(AtsStorage::ReadText("plain.txt"), longLine + "\n=1");
    // The encoding name stands beyond the first few kilobytes.
    folder.Write("header.txt", "version " + std::string(9000, 'y') + ":shift_jis\r\n\x95\x5C");
    EXPECT_EQ(AtsStorage::ReadText("header.txt"), Utf8(u8"表"));
    // With no line break the whole file is the header line, so nothing is left to return.
    folder.Write("no-break.txt", "version " + longLine);
    EXPECT_EQ(AtsStorage::ReadText("no-break.txt"), "");
}

TEST(AtsStorage, ReadsFilesOthersHoldOpen) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    std::string path = folder.Write("open.txt", "a=1\n");
#ifdef _WIN32
    std::wstring wide = test_support::PathFromUtf8(path).wstring();
    // The writer shares reading and writing, but Windows also checks the other way round: the read
    // succeeds only if its own opening shares write access with this writer.
    HANDLE writer = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(AtsStorage::ReadText("open.txt"), "a=1\n");
    CloseHandle(writer);
#else
    std::ofstream writer(path, std::ios::app);
    // Without the flush the new line could still lie in the stream's buffer, and the read would
    // see a=1 alone.
    writer << "b=2\n" << std::flush;
    EXPECT_EQ(AtsStorage::ReadText("open.txt"), "a=1\nb=2\n");
#endif
}

TEST(AtsStorage, UnreadableFileRaisesAccessError) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    std::string path = folder.Write("locked.txt", "a=1\n");
#ifdef _WIN32
    // Held without sharing by another program.
    std::wstring wide = test_support::PathFromUtf8(path).wstring();
    HANDLE locker = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locker, INVALID_HANDLE_VALUE);
    // Closes the handle on every way out of the test. release is declared after folder and so
    // destroyed before it; an open handle would keep the file from being deleted.
    struct Release {
        HANDLE handle;
        ~Release() { CloseHandle(handle); }
    } release{locker};
#else
    if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not deny reading";
    chmod(path.c_str(), 0);
#endif
    try {
        AtsStorage::ReadText("locked.txt");
        ADD_FAILURE() << "no error";
    } catch (const FileAccessError& error) {
        // rfind from position 0 matches only at the very start, so this is a prefix test; the
        // reason after the last colon may differ between systems.
        EXPECT_EQ(std::string(error.what()).rfind("AtsStorage: The file cannot be read: " + path + ": ", 0), 0u)
            << error.what();
    }
}

// Every file is read from one opening, which must be a file on disk: a device
// or a pipe in its place fails at once instead of waiting for data.
TEST(AtsStorage, RefusesWhatIsNoFileOnDisk) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
#ifdef _WIN32
    const std::string device = "COM1";
#else
    const std::string device = folder.Path("fifo");
    // Opening a pipe for reading normally blocks until a writer opens it, and here none does: a
    // plain blocking open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
#endif
    EXPECT_EQ(test_support::MessageOf<platform::FileSystemError>([&] { platform::ReadOnlyFile file(device); }),
              "Not a file on disk (a device, a pipe or a folder).");
}

TEST(AtsStorage, FilesBeyondTheSizeLimitAreRefused) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    std::string atLimit = folder.Write("at-limit.txt", "a=1\n");
    std::filesystem::resize_file(test_support::PathFromUtf8(atLimit), platform::MaximumFileSize);
    // The limit itself is still allowed. The size comes back unchanged because a=1 is no header
    // and each zero byte that resize_file added is valid UTF-8.
    EXPECT_EQ(AtsStorage::ReadText("at-limit.txt").size(), platform::MaximumFileSize);

    std::string beyond = folder.Write("beyond.txt", "a=1\n");
    std::filesystem::resize_file(test_support::PathFromUtf8(beyond), platform::MaximumFileSize + 1);
    // The message has the numbers written out: 16777216 is 16 * 1024 * 1024, and the file is one
    // byte longer. A change of MaximumFileSize has to be repeated in this text.
    EXPECT_EQ(test_support::MessageOf<FileAccessError>([&] { AtsStorage::ReadText("beyond.txt"); }),
              "AtsStorage: The file cannot be read: " + beyond +
                  ": The file holds 16777217 bytes, more than the limit of 16777216 bytes.");
}
