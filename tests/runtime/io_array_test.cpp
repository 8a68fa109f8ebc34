/*
 * Checks views over memory that the host owns: access by index with bounds, and on top of it a
 * table from names to indices. Writes go straight to the bound memory, so the tests look at the
 * host array as well as at the view. A bad index raises an exception, which IndexErrorOf turns
 * into text, while an unknown name reads zero and drops writes. The names belong to the view and
 * not to the memory, so SetSource can exchange the arrays beneath them.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ats_error.hpp"
#include "runtime/ats_io_array.hpp"

namespace {
const std::string Prefix = "Unmanaged array index is out of range: ";

// The message of the index error raised by action, or "" when none is raised.
std::string IndexErrorOf(const std::function<void()>& action) {
    // Only the index error is caught; an exception of another type escapes and fails the test
    // instead of passing as a message.
    try {
        action();
    } catch (const IndexOutOfRangeError& error) {
        return error.what();
    }
    // Empty text can stand for no error because a real message starts with Prefix.
    return {};
}
}  // namespace

TEST(AtsIoArray, ElementAccessIsCheckedAgainstTheBoundLength) {
    std::array<int32_t, 257> host{};
    host[256] = 99;  // just past the view
    AtsIoArray view;
    EXPECT_EQ(view.Length(), -1);

    struct Case {
        int32_t index;
        bool bound;
        bool valid;
    };
    // Unbound means length -1, and index 0 must fail there too. An unsigned comparison with that
    // length would see a huge number and let the index through.
    const Case cases[] = {{0, false, false},  {-1, false, false}, {0, true, true},          {255, true, true},
                          {256, true, false}, {-1, true, false},  {INT32_MIN, true, false}, {INT32_MAX, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.bound ? " bound" : " unbound"));
        if (c.bound)
            view.SetSource(host.data(), 256);
        else
            view.SetSource(nullptr, -1);
        if (c.valid) {
            // The value depends on the index, 255 giving 1255, so a write to the wrong element
            // shows.
            view.Set(c.index, c.index + 1000);
            EXPECT_EQ(host[static_cast<size_t>(c.index)], c.index + 1000);
            EXPECT_EQ(view.Get(c.index), c.index + 1000);
        } else {
            EXPECT_NE(IndexErrorOf([&] { view.Get(c.index); }), "");
            EXPECT_NE(IndexErrorOf([&] { view.Set(c.index, 1); }), "");
        }
    }
    // The guard element is unchanged, so the refused write to index 256 did not touch memory
    // before the error.
    EXPECT_EQ(host[256], 99);
}

TEST(AtsIoArray, IndexErrorNamesTheHostBaseDirectory) {
    AtsIoArray view;
    std::string message = IndexErrorOf([&] { view.Get(0); });
    // Searching backwards from position 0 can match only at the start, so this tests for a leading
    // Prefix.
    ASSERT_EQ(message.rfind(Prefix, 0), 0u) << message;
    std::string directory = message.substr(Prefix.size());
    ASSERT_FALSE(directory.empty());
    EXPECT_TRUE(directory.back() == '/' || directory.back() == '\\') << directory;
    // The directory of the running executable: this test program lies in it.
    auto program = std::filesystem::u8path(directory) / "runtime_tests";
    EXPECT_TRUE(std::filesystem::exists(program) || std::filesystem::exists(program.string() + ".exe")) << directory;
}

TEST(AtsNamedIoArray, UnknownNamesReadZeroAndDropWrites) {
    std::array<int32_t, 256> host{};
    // With 5 everywhere, a read that returned 0 cannot have come from the array, and a stray write
    // would stand out.
    host.fill(5);
    AtsNamedIoArray view;
    EXPECT_EQ(view.Get("Missing"), 0);  // also while unbound
    view.Set("Missing", 1);
    view.SetSource(host.data(), 256);
    EXPECT_EQ(view.Get("Missing"), 0);
    view.Set("Missing", 1);
    for (int32_t value : host) EXPECT_EQ(value, 5);
}

TEST(AtsNamedIoArray, AddRules) {
    std::array<int32_t, 256> host{};
    AtsNamedIoArray view(host.data(), 256);
    view.Add("First");
    view.Add("Second");
    view.Add("Third", 0);  // index already named: ignored
    view.Add("First", 9);  // name already registered: the first mapping stays
    view.Add("Fixed", 3);
    // 0, 1 and 3 are taken, so this one gets 2.
    view.Add("Fourth");       // lowest free index, skipping the fixed one
    view.Add("Beyond", 300);  // accepted although past the length
    // Beyond at 300 does not push the search forward: with 0 to 3 taken, the next free index is 4.
    view.Add("Fifth");

    struct Expect {
        const char* name;
        std::optional<int32_t> index;
    };
    for (const Expect& e : {Expect{"First", 0}, Expect{"Second", 1}, Expect{"Third", std::nullopt}, Expect{"Fixed", 3},
                            Expect{"Fourth", 2}, Expect{"Beyond", 300}, Expect{"Fifth", 4}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(view.IndexOf(e.name), e.index);
    }

    // The ignored Add left this name unknown, so the write is dropped even though index 0 exists
    // under First.
    view.Set("Third", 7);
    EXPECT_EQ(host[0], 0);
    EXPECT_EQ(view.Get("Third"), 0);
    view.Set("Second", 7);
    EXPECT_EQ(host[1], 7);
    EXPECT_EQ(view.Get("Second"), 7);
    // A name fixed past the length is an index error on use, through the checked access.
    EXPECT_NE(IndexErrorOf([&] { view.Get("Beyond"); }), "");
    EXPECT_NE(IndexErrorOf([&] { view.Set("Beyond", 1); }), "");
}

TEST(AtsNamedIoArray, AddWithoutIndexFindsNoRoomWhenFullOrUnbound) {
    AtsNamedIoArray unbound;
    // Without a binding there is no length to search for a free index, so the name is not
    // registered at all.
    unbound.Add("Name");
    EXPECT_TRUE(unbound.ArrayTable().empty());
    unbound.Add("Fixed", 4);  // a fixed index needs no binding
    EXPECT_EQ(unbound.IndexOf("Fixed"), 4);

    std::array<int32_t, 256> host{};
    AtsNamedIoArray view(host.data(), 256);
    for (int i = 0; i < 256; ++i) view.Add("n" + std::to_string(i));
    ASSERT_EQ(view.ArrayTable().size(), 256u);
    EXPECT_EQ(view.IndexOf("n255"), 255);
    // A copy of the whole table, so a change to any existing entry would show as well as an added
    // one.
    auto before = view.ArrayTable();
    view.Add("Extra");
    EXPECT_EQ(view.ArrayTable(), before);
    EXPECT_EQ(view.Get("Extra"), 0);
}

TEST(AtsNamedIoArray, RebindingKeepsTheNames) {
    std::array<int32_t, 256> first{};
    std::array<int32_t, 256> second{};
    AtsNamedIoArray view(first.data(), 256);
    view.Add("Lamp", 10);
    view.Set("Lamp", 1);
    view.SetSource(second.data(), 256);
    view.Set("Lamp", 2);
    // The old array keeps its 1: after rebinding, the same name writes only to the new memory.
    EXPECT_EQ(first[10], 1);
    EXPECT_EQ(second[10], 2);
}
