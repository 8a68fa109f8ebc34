/*
 * Checks the keyed store AtsBus and the entries it hands out. An entry holds a boolean, an
 * integer, a double and an optional text side by side, once as current value and once as default;
 * declaring a key fills one slot of both and leaves the rest at false, zero or no text. The tests
 * then write through the entries that lookup returns and compare whole records, so a change in a
 * neighbouring slot shows as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ats_bus.hpp"
#include "platform/ats_error.hpp"

namespace {
// Takes all four slots, so that each expected record also states what the untouched ones must
// hold.
ValueData Data(bool b, int32_t i, double d, std::optional<std::string> s) {
    ValueData data;
    data.BoolValue = b;
    data.Int32Value = i;
    data.Fp64Value = d;
    data.StringValue = std::move(s);
    return data;
}

// Writes all four slots so that a later reset or an untouched slot shows.
void Scribble(ValueSet& entry) {
    entry.SetAsBoolean(true);
    entry.SetAsInt32(-77);
    entry.SetAsFp64(-7.5);
    entry.SetAsString("scribbled");
}

using Declare = std::function<bool(AtsBus&, const std::string&)>;
// One signature for all declarations lets the tests loop over them and pair them freely. The
// defaults true, 42, 2.5 and "text" differ from a blank slot, so a declaration that stored nothing
// would show.
const Declare AddBoolean = [](AtsBus& bus, const std::string& key) { return bus.AddBoolean(key, true); };
const Declare AddInt32 = [](AtsBus& bus, const std::string& key) { return bus.AddInt32(key, 42); };
const Declare AddFp64 = [](AtsBus& bus, const std::string& key) { return bus.AddFp64(key, 2.5); };
const Declare AddString = [](AtsBus& bus, const std::string& key) { return bus.AddString(key, "text"); };
const Declare AddEmptyString = [](AtsBus& bus, const std::string& key) { return bus.AddString(key, ""); };
const Declare AddNoString = [](AtsBus& bus, const std::string& key) { return bus.AddString(key, std::nullopt); };
}  // namespace

TEST(AtsBus, DeclarationFillsOnlyItsSlot) {
    struct Case {
        const char* name;
        Declare declare;
        ValueData expected;
    };
    const std::vector<Case> cases = {
        {"boolean", AddBoolean, Data(true, 0, 0.0, std::nullopt)},
        {"int32", AddInt32, Data(false, 42, 0.0, std::nullopt)},
        {"fp64", AddFp64, Data(false, 0, 2.5, std::nullopt)},
        {"text", AddString, Data(false, 0, 0.0, "text")},
        {"empty text", AddEmptyString, Data(false, 0, 0.0, "")},
        {"no text", AddNoString, Data(false, 0, 0.0, std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtsBus bus;
        ASSERT_TRUE(c.declare(bus, "Key"));
        const ValueSet& entry = bus.Item("Key");
        EXPECT_EQ(entry.Value(), c.expected);
        EXPECT_EQ(entry.DefaultValue(), c.expected);
        EXPECT_EQ(entry.AsBoolean(), c.expected.BoolValue);
        EXPECT_EQ(entry.AsInt32(), c.expected.Int32Value);
        EXPECT_EQ(entry.AsFp64(), c.expected.Fp64Value);
        EXPECT_EQ(entry.AsString(), c.expected.StringValue);
    }
}

TEST(AtsBus, EmptyTextIsNotNoText) {
    AtsBus bus;
    bus.AddString("Empty", "");
    bus.AddString("None", std::nullopt);
    EXPECT_TRUE(bus["Empty"].AsString().has_value());
    EXPECT_FALSE(bus["None"].AsString().has_value());
    // Whole records must keep the difference too, so comparing them treats no text and empty text
    // as unequal.
    EXPECT_NE(bus["Empty"].Value(), bus["None"].Value());
}

TEST(AtsBus, RedeclarationReturnsFalseAndTouchesNothing) {
    const std::vector<std::pair<const char*, Declare>> declarations = {
        {"boolean", AddBoolean},        {"int32", AddInt32},      {"fp64", AddFp64}, {"text", AddString},
        {"empty text", AddEmptyString}, {"no text", AddNoString},
    };
    // Runs all 36 ordered pairs, the same declaration twice included: a key is taken whatever type
    // it was first declared with.
    for (const auto& [firstName, first] : declarations) {
        for (const auto& [againName, again] : declarations) {
            SCOPED_TRACE(std::string(firstName) + " then " + againName);
            AtsBus bus;
            ASSERT_TRUE(first(bus, "Key"));
            ValueSet& entry = bus["Key"];
            // Moves the current value away from the default; without this, a second declaration
            // that reset the entry could pass unnoticed.
            Scribble(entry);
            const ValueData value = entry.Value();
            const ValueData defaultValue = entry.DefaultValue();

            EXPECT_FALSE(again(bus, "Key"));
            EXPECT_EQ(&bus["Key"], &entry);
            EXPECT_EQ(entry.Value(), value);
            EXPECT_EQ(entry.DefaultValue(), defaultValue);
        }
    }
}

TEST(AtsBus, KeysAreExact) {
    AtsBus bus;
    EXPECT_TRUE(bus.AddInt32("Speed", 1));
    EXPECT_TRUE(bus.AddInt32("speed", 2));
    EXPECT_TRUE(bus.AddInt32(" Speed", 3));
    EXPECT_TRUE(bus.AddInt32("", 4));
    EXPECT_EQ(bus["Speed"].AsInt32(), 1);
    EXPECT_EQ(bus["speed"].AsInt32(), 2);
    EXPECT_EQ(bus[" Speed"].AsInt32(), 3);
    EXPECT_EQ(bus[""].AsInt32(), 4);
    // A key with an embedded NUL is its own key, not its prefix.
    EXPECT_TRUE(bus.AddInt32(std::string_view("Speed\0x", 7), 5));
    // The length 7 above covers the five letters, the NUL and the x. Built from the literal alone,
    // the view would end at the NUL and name the existing key, and the declaration would return
    // false.
    EXPECT_EQ(bus["Speed"].AsInt32(), 1);
}

TEST(AtsBus, MissingKeyRaisesKeyNotFound) {
    struct Case {
        const char* name;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"other case", "speed"}, {"prefix", "Spee"}, {"padded", "Speed "}, {"empty", ""}, {"unicode", "速度"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtsBus bus;
        bus.AddFp64("Speed", 1.0);
        // Through a const reference the const overload of Item is chosen, which must raise the
        // same error.
        const AtsBus& constBus = bus;
        for (auto lookup : {std::function<void()>([&] { bus.Item(c.key); }), std::function<void()>([&] { bus[c.key]; }),
                            std::function<void()>([&] { constBus.Item(c.key); })}) {
            try {
                lookup();
                // Reached only when the lookup returns normally. An error of another type passes
                // the catch below and fails the test as well.
                ADD_FAILURE() << "no error";
            } catch (const KeyNotFoundError& error) {
                EXPECT_EQ(std::string(error.what()), "AtsBus: The key does not exist: " + c.key);
            }
        }
        EXPECT_EQ(bus["Speed"].AsFp64(), 1.0);
        EXPECT_TRUE(bus.AddFp64(c.key, 2.0));  // the failed lookup added nothing
    }
}

TEST(AtsBus, LookupReturnsTheStoredEntry) {
    AtsBus bus;
    bus.AddFp64("Kept", 0.0);
    // The address is held across 1000 further declarations: storage that moved its entries while
    // growing would leave it dangling.
    ValueSet* kept = &bus["Kept"];
    for (int i = 0; i < 1000; ++i) bus.AddInt32("Key" + std::to_string(i), i);

    kept->SetAsFp64(3.25);
    EXPECT_EQ(&bus["Kept"], kept);
    EXPECT_EQ(bus.Item("Kept").AsFp64(), 3.25);
    bus["Key500"].SetAsString("written");
    EXPECT_EQ(bus["Key500"].AsString(), "written");
    EXPECT_EQ(bus["Key500"].AsInt32(), 500);
}

TEST(AtsBus, Fp32AndFp64ShareOneSlot) {
    AtsBus bus;
    bus.AddInt32("Key", 9);
    ValueSet& entry = bus["Key"];

    entry.SetAsFp32(0.1f);
    // 0.1f widens to about 0.1000000015, so a value written in single precision comes back with
    // its rounding error and not as the double 0.1.
    EXPECT_EQ(entry.AsFp64(), static_cast<double>(0.1f));
    EXPECT_NE(entry.AsFp64(), 0.1);

    entry.SetAsFp64(0.1);
    EXPECT_EQ(entry.AsFp64(), 0.1);
    EXPECT_EQ(entry.AsFp32(), 0.1f);

    entry.SetAsFp64(1e300);  // beyond single precision
    // The largest finite float is about 3.4e38, so the narrowed reading is infinite while the slot
    // keeps the full double.
    EXPECT_TRUE(std::isinf(entry.AsFp32()));
    EXPECT_EQ(entry.AsFp64(), 1e300);

    EXPECT_EQ(entry.AsInt32(), 9);
    EXPECT_EQ(entry.DefaultValue().Fp64Value, 0.0);
}

TEST(AtsBus, ResetRestoresEveryEntryWholly) {
    AtsBus bus;
    bus.Reset();  // empty: nothing to do

    bus.AddInt32("Int", 42);
    bus.AddString("Text", "default");
    bus.AddBoolean("Flag", false);
    Scribble(bus["Int"]);
    Scribble(bus["Text"]);

    bus["Int"].ResetToDefaultValue();
    EXPECT_EQ(bus["Int"].Value(), Data(false, 42, 0.0, std::nullopt));
    EXPECT_EQ(bus["Text"].AsString(), "scribbled");  // entries are independent

    bus["Flag"].SetDefaultValue(Data(true, 1, 1.0, "new default"));
    // A new default leaves the current value alone; it takes effect at the next reset.
    EXPECT_EQ(bus["Flag"].Value(), Data(false, 0, 0.0, std::nullopt));

    ValueSet* text = &bus["Text"];
    bus.Reset();
    // The reset works on the entries in place, so pointers taken before it stay valid.
    EXPECT_EQ(&bus["Text"], text);
    EXPECT_EQ(bus["Int"].Value(), Data(false, 42, 0.0, std::nullopt));
    EXPECT_EQ(bus["Text"].Value(), Data(false, 0, 0.0, "default"));
    EXPECT_EQ(bus["Flag"].Value(), Data(true, 1, 1.0, "new default"));
}

TEST(AtsBus, WholeRecordWritesReplaceAllSlots) {
    AtsBus bus;
    bus.AddString("Key", "default");
    ValueSet& entry = bus["Key"];
    // This record has no text, so the declared text must vanish from the current value and survive
    // in the default only.
    entry.SetValue(Data(true, 5, 6.5, std::nullopt));
    EXPECT_EQ(entry.Value(), Data(true, 5, 6.5, std::nullopt));
    EXPECT_EQ(entry.DefaultValue(), Data(false, 0, 0.0, "default"));

    ValueData copy = entry.Value();
    copy.Int32Value = 99;  // a copy is not the entry
    EXPECT_EQ(entry.AsInt32(), 5);
}
