#include "registration/ProcessingOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn {
namespace {

// Outward from the reference, later frames first; a reference outside the list is held to its ends, and no
// frames (or a negative count) give no order rather than indices outside the list.
TEST(ProcessingOrder, OutwardFromTheReferenceWithinTheList) {
    struct Case {
        int Count;
        int Reference;
        std::vector<int> Order;
    };
    for (const Case& c :
         {Case{5, 2, {2, 3, 4, 1, 0}}, Case{5, 0, {0, 1, 2, 3, 4}}, Case{4, 3, {3, 2, 1, 0}}, Case{1, 0, {0}},
          Case{3, 7, {2, 1, 0}}, Case{3, -1, {0, 1, 2}}, Case{0, 0, {}}, Case{-2, 0, {}}}) {
        EXPECT_EQ(ProcessingOrder(c.Count, c.Reference), c.Order) << c.Count << " frames, reference " << c.Reference;
    }
}

} // namespace
} // namespace halvorn
