// The encodings a header line may name, and how each decodes: the same names
// and the same text on every build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_encoding.hpp"
#include "support/test_support.hpp"

using platform::CharacterSet;
using test_support::Utf8;

TEST(CharacterSet, EveryNameOfTheTableIsKnownInAnyLetterCaseAndWithBlanks) {
    for (const auto& alias : CharacterSet::Aliases()) {
        std::string name(alias.Name);
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& written : {name, upper, " \t" + name + "  "}) {
            SCOPED_TRACE(written);
            EXPECT_TRUE(CharacterSet::Find(written).has_value());
        }
    }
    for (const char* unknown : {"", "  ", "no-such-encoding", "utf-8//ignore", "a:b"})
        EXPECT_FALSE(CharacterSet::Find(unknown).has_value()) << unknown;
}

TEST(CharacterSet, BytesThatDoNotDecodeBecomeReplacementCharacters) {
    const std::string r = Utf8(u8"\uFFFD");
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        // A byte beyond ASCII keeps none of its bits: 0x8A is no line feed, 0xBB no ";".
        {"ascii", "Caf\xE9 \x8AW=\xBB\xA3\xFC\x8D", "Caf" + r + " " + r + "W=" + r + r + r + r},
        {"latin1", "\xE9\x8A\xFF", Utf8(u8"é\u008Aÿ")},
        {"windows-1252", "\x80\x81\x8A\x9F\xE9", Utf8(u8"€") + r + Utf8(u8"ŠŸé")},
        {"utf-8", "a\xC3\x28\xE2\x82", "a" + r + "(" + r},
        // UTF-16 and UTF-32 skip a whole unit that does not decode, never one byte.
        {"utf-16",
         std::string("A\0\x00\xD8"
                     "B\0\n\0",
                     8),
         "A" + r + "B\n"},
        {"utf-16be", std::string("\0A\xDC\x00\0B", 6), "A" + r + "B"},
        {"unicodeFFFE", std::string("\0A\0B\0", 5), "AB" + r},
        {"utf-32",
         std::string("A\0\0\0\xFF\xFF\xFF\x7F"
                     "B\0\0\0",
                     12),
         "A" + r + "B"},
        {"utf-32be", std::string("\0\0\0A\0\0\xD8\0\0\0\0B", 12), "A" + r + "B"},
        // Shift_JIS keeps 0x5C a backslash; a lead byte without its second byte
        // does not swallow the line feed after it.
        {"sjis", "\x95\x5C\\\x82\xA0", Utf8(u8"表\\あ")},
        {"cp932", "\x81\n=\x82", r + "\n=" + r},
        // A byte that is no character of a multi-byte encoding is never a C1 control.
        {"shift_jis", "\x80\xA0\xFD", r + r + r},
        {"euc-jp", "\xA4\xA2\xB8\xB0\xA4\n", Utf8(u8"あ鍵") + r + "\n"},
        // JIS X 0212, which Windows cannot decode, is one U+FFFD for its three bytes.
        {"euc-jp", "\x8F\xB0\xA1\xA4\xA2\x8F\n", r + Utf8(u8"あ") + r + "\n"},
        {"iso-2022-jp", "a\x1B$B$\"\x1B(Bb", Utf8(u8"aあb")},
        // ASCII after ESC ( J too; line ends stay line ends in the kanji mode;
        // an unknown escape and a byte beyond 7 bits do not decode.
        {"iso-2022-jp", "\x1B(J\\~\x1B$B$\"\r\n$\x1B(I\x31\x1BZ\x8A",
         "\\~" + Utf8(u8"あ") + "\r\n" + r + Utf8(u8"ｱ") + r + Utf8(u8"ﾚ") + r},
        // JIS X 0212 after ESC $ ( D: one U+FFFD for each two bytes, whose second
        // byte ("#" here) never starts a comment.
        {"iso-2022-jp", "a\x1B$(D\x30\x23\x22\x2F\x1B(B#b", "a" + r + r + "#b"},
        {"iso-2022-jp", "\x1B$(D\x30\n\x1B$B$\"", r + "\n" + Utf8(u8"あ")},
        // UTF-7: base64 runs with and without "-", "+-", a surrogate pair, bits
        // left over, a "+" before no base64, a byte beyond ASCII, a lone surrogate.
        {"utf-7", "+ZeVnLIqe-.txt +- a+AGE.b", Utf8(u8"日本語.txt + aa.b")},
        {"utf7", "+2D3cAA-+AG-x", Utf8(u8"🐀x")},
        {"cp65000", "a+!b\x80+2D0-z", "a!b" + r + r + "z"},
        {"gbk", "\xC4\xE3\xBA\xC3\x80", Utf8(u8"你好€")},
        // The user-defined characters of the Windows mapping are private-use
        // characters; a lead byte whose pair does not decode is one U+FFFD and
        // the byte after it is read again (a lead byte too, here with the "q").
        {"gbk", "t\xA2\xE3q.txt\xA1\x40\xFE\xFE", Utf8(u8"t\uE76Cq.txt\uE4C6\uE4C5")},
        {"gbk", "\x81\x7F\x81\x20\x81", r + "\x7F" + r + " " + r},
        {"euc-kr", "\xC9\xA1\xFE\xFE", Utf8(u8"\uE000\uE0BB")},
        {"euc-kr", "\xA2\xE8\x41\xA2\xE8\xB0\xA1", r + r + "A" + r + Utf8(u8"\u761F") + r},
        // Code page 20932: user-defined rows, and JIS X 0212 as a lead byte with a byte below 0x80.
        {"euc-jp", "\xF5\xA1\xF5\x21\xB0\x21", Utf8(u8"\uE000\uE3AC\u4E02")},
        {"euc-jp", "\x8E\x81\xA4\xA2", r + r + Utf8(u8"あ")},
        {"big5", "\xA7\x41\xA6\x6E\x80", Utf8(u8"你好") + r},
        {"euc-kr", "\xB0\xA1\xB3\xAA\x80", Utf8(u8"가나") + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<CharacterSet> characterSet = CharacterSet::Find(c.name);
        ASSERT_TRUE(characterSet.has_value());
        EXPECT_EQ(characterSet->DecodeToUtf8(c.bytes), c.text);
    }
}
