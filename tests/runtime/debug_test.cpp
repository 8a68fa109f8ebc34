/*
 * Drives the static logger through its level filter, its per-level receivers and its joining of
 * parts into text. The output level and the receivers are static state shared by the whole
 * program, so each test opens with a LevelGuard that puts them back on exit. Where the text
 * matters, a LogCapture collects the messages; the other tests set receivers by hand to see which
 * of them run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ats_debug.hpp"
#include "support/test_support.hpp"

namespace {
// A log part that counts how often it is turned into text.
struct CountedPart {
    int* conversions;
    // The operator is const, so the count lives outside and goes up through the pointer; copies of
    // a part share one count.
    operator std::string_view() const {
        ++*conversions;
        return "part";
    }
};

struct LevelGuard {
    ~LevelGuard() {
        AtsDebug::OutputLogLevel = LogLevelType::Information;
        AtsDebug::SetReceiver(AtsDebug::Receiver{});
    }
};

constexpr LogLevelType Levels[] = {LogLevelType::Information, LogLevelType::Warning, LogLevelType::Error,
                                   LogLevelType::Verbose};
}  // namespace

TEST(AtsDebug, AMessagePassesWhenTheOutputLevelIsAtMostItsLevel) {
    LevelGuard guard;
    test_support::LogCapture capture;
    for (LogLevelType output : Levels) {
        for (LogLevelType level : Levels) {
            SCOPED_TRACE(std::to_string(static_cast<int>(output)) + " / " + std::to_string(static_cast<int>(level)));
            capture.Clear();
            AtsDebug::OutputLogLevel = output;
            AtsDebug::Log("message", level);
            // The enum's numbers decide, not severity: with Verbose as the output level even an
            // error is dropped, which the formatting test below relies on.
            bool passes = static_cast<int>(output) <= static_cast<int>(level);
            EXPECT_EQ(capture.Lines().size(), passes ? 1u : 0u);
            if (passes) {
                EXPECT_EQ(capture.Lines()[0].first, level);
            }
        }
    }
}

TEST(AtsDebug, EachLevelGoesToItsOwnReceiverAndIsDroppedWithoutOne) {
    LevelGuard guard;
    std::vector<std::string> warnings;
    AtsDebug::SetReceiver(LogLevelType::Warning,
                          [&](LogLevelType, std::string_view text) { warnings.emplace_back(text); });
    AtsDebug::LogInfo("info");
    AtsDebug::LogWarning("warning");
    AtsDebug::LogError("error");
    AtsDebug::LogVerbose("verbose");
    EXPECT_EQ(warnings, std::vector<std::string>{"warning"});
    // Not a level: never passes, never reaches a receiver.
    EXPECT_FALSE(AtsDebug::Passes(static_cast<LogLevelType>(4)));
}

TEST(AtsDebug, NothingIsFormattedUnlessAReceiverTakesTheMessage) {
    LevelGuard guard;
    int conversions = 0;
    CountedPart part{&conversions};

    AtsDebug::LogInfo("a ", part, 1.5);  // no receiver at all
    AtsDebug::SetReceiver(LogLevelType::Error, [](LogLevelType, std::string_view) {});
    AtsDebug::LogInfo("a ", part);  // a receiver, but for another level
    AtsDebug::OutputLogLevel = LogLevelType::Verbose;
    AtsDebug::LogError("a ", part);  // receiver, but the level does not pass
    EXPECT_EQ(conversions, 0);

    AtsDebug::OutputLogLevel = LogLevelType::Information;
    AtsDebug::LogError("a ", part);
    // Exactly one conversion: joining that measured the part first and copied it afterwards would
    // count 2.
    EXPECT_EQ(conversions, 1);
}

TEST(AtsDebug, PartsAreJoinedInShortestDecimalForm) {
    LevelGuard guard;
    test_support::LogCapture capture;
    // The float must be printed as a float; widened to double, 0.1f would come out as
    // 0.10000000149011612.
    AtsDebug::LogInfo("x=", 1.5, " y=", 0.1f, " n=", -42, " ", true, " ", std::string("text"));
    ASSERT_EQ(capture.Texts().size(), 1u);
    EXPECT_EQ(capture.Texts()[0], "x=1.5 y=0.1 n=-42 true text");
}

TEST(AtsDebug, VerySmallAndLargeNumbersStayInOrdinaryDecimalForm) {
    LevelGuard guard;
    test_support::LogCapture capture;
    AtsDebug::LogInfo(0.00001f, " ", 1e21, " ", -2.5e-7, " ", 1e300);
    ASSERT_EQ(capture.Texts().size(), 1u);
    // The four numbers are cut at 7 + 1 + 22 + 1 + 11 + 1 + 4 = 47 characters. No double is
    // exactly 1e300, so only its first four digits are compared.
    EXPECT_EQ(capture.Texts()[0].substr(0, 47), "0.00001 1000000000000000000000 -0.00000025 1000");
    EXPECT_EQ(capture.Texts()[0].find('e'), std::string::npos);
}
