/*
 * Pins the exact text of quoted strings, compact numbers and nested values. The string and number
 * cases run from tables, with SCOPED_TRACE naming the row that fails, while chained calls build up
 * one writer whose whole text is then compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tools/report/json_writer.hpp"

using namespace report;

TEST(JsonWriter, StringsAreEscapedForJsonAndForAScriptElement) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Json;
    };
    // The control character literal is split because \x01b would read as one longer hex escape.
    // Escaping the less-than sign alone is enough to break up a closing tag.
    const Case cases[] = {
        {"plain", "bell on", "\"bell on\""},
        {"quotes and backslashes", "a \"b\" c:\\d", "\"a \\\"b\\\" c:\\\\d\""},
        {"line breaks and tabs", "a\nb\r\tc", "\"a\\nb\\r\\tc\""},
        {"other control characters",
         std::string("a\x01"
                     "b\x1f",
                     4),
         "\"a\\u0001b\\u001f\""},
        {"the end of a script element", "x</script><!--", "\"x\\u003c/script>\\u003c!--\""},
        {"UTF-8 passes unchanged", "定義.txt", "\"定義.txt\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(JsonQuoted(c.Text), c.Json);
    }
}

TEST(JsonWriter, NumbersInFixedNotation) {
    struct Case {
        double Value;
        int Decimals;
        const char* Text;
    };
    // Trailing zeros go, and -0.001 rounds to 0 without keeping its minus sign.
    const Case cases[] = {
        {12.5, 2, "12.5"},    {12.0, 2, "12"},        {-0.001, 2, "0"},  {0.0, 3, "0"},
        {-3.456, 2, "-3.46"}, {1e9, 1, "1000000000"}, {613.5, 0, "614"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CompactNumber(c.Value, c.Decimals), c.Text);
    }
    // JSON has no NaN or infinity, so both become null.
    JsonWriter json;
    json.BeginArray().Number(std::nan(""), 2).Number(std::numeric_limits<double>::infinity(), 2).EndArray();
    EXPECT_EQ(json.Text(), "[null,null]");
}

TEST(JsonWriter, CommasBetweenValuesAndMembers) {
    // A comma must also follow an empty container, as between {} and [].
    JsonWriter json;
    json.BeginObject()
        .Key("a")
        .Integer(-1)
        .Key("b")
        .BeginArray()
        .Bool(true)
        .Null()
        .BeginObject()
        .EndObject()
        .BeginArray()
        .EndArray()
        .EndArray()
        .Key("c")
        .String("x")
        .EndObject();
    EXPECT_EQ(json.Text(), "{\"a\":-1,\"b\":[true,null,{},[]],\"c\":\"x\"}");
}
