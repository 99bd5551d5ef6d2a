/*
 * Two index walks build the order: five frames with reference 2 give 2, 3, 4, 1, 0.
 */
#include "registration/ProcessingOrder.h"

#include <algorithm>

namespace halvorn {

std::vector<int> ProcessingOrder(int count, int reference) {
    std::vector<int> order;
    if (count <= 0) {
        return order;
    }
    // Clamping needs at least one frame, which the early return ensures.
    reference = std::clamp(reference, 0, count - 1);
    order.reserve(static_cast<std::size_t>(count));
    for (int i = reference; i < count; ++i) {
        order.push_back(i);
    }
    for (int i = reference - 1; i >= 0; --i) {
        order.push_back(i);
    }
    return order;
}

} // namespace halvorn
