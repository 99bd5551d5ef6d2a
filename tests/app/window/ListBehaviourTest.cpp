#include "window/ListBehaviour.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::app {
namespace {

TEST(ListBehaviour, StepsStopAtTheEndsAndStartFromTheNearEnd) {
    // The rows are only compared by address.
    auto* a = reinterpret_cast<FrameRow*>(0x10);
    auto* b = reinterpret_cast<FrameRow*>(0x20);
    auto* c = reinterpret_cast<FrameRow*>(0x30);
    const std::vector<FrameRow*> rows{a, b, c};
    EXPECT_EQ(ListBehaviour::Step(rows, a, 1), b);
    EXPECT_EQ(ListBehaviour::Step(rows, c, 1), c);
    EXPECT_EQ(ListBehaviour::Step(rows, a, -1), a);
    EXPECT_EQ(ListBehaviour::Step(rows, nullptr, 1), a);
    EXPECT_EQ(ListBehaviour::Step(rows, nullptr, -1), c);
    EXPECT_EQ(ListBehaviour::Step({}, nullptr, 1), nullptr);
}

} // namespace
} // namespace halvorn::app
