#include <gtest/gtest.h>

#include <array>

#include "runtime/ats_error.hpp"
#include "runtime/ats_io_array.hpp"

TEST(AtsNamedIoArray, IndexBoundsAndNames) {
    std::array<int32_t, 256> host{};
    AtsNamedIoArray view;
    EXPECT_EQ(view.Length(), -1);
    EXPECT_THROW(view.Get(0), IndexOutOfRangeError);
    EXPECT_EQ(view.Get("Unregistered"), 0);

    view.SetSource(host.data(), 256);
    view.Set(255, 7);
    EXPECT_EQ(host[255], 7);
    EXPECT_THROW(view.Get(256), IndexOutOfRangeError);
    EXPECT_THROW(view.Set(-1, 1), IndexOutOfRangeError);

    view.Add("First");
    view.Add("Second");
    view.Add("Third", 0);
    EXPECT_EQ(view.IndexOf("First"), 0);
    EXPECT_EQ(view.IndexOf("Second"), 1);
    EXPECT_FALSE(view.IndexOf("Third"));
}
