#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace halvorn {

// The [first, last) pixel range of cell i of count cells laid over the inner span (margin, margin + inner) of a
// side, kept inside the side's size: the sky statistics split a picture's inner area into such a grid.
inline std::pair<int, int> CellRange(int margin, int inner, int i, int count, int size) {
    const int first = margin + static_cast<int>(static_cast<std::int64_t>(i) * inner / count);
    const int last = margin + static_cast<int>(static_cast<std::int64_t>(i + 1) * inner / count);
    return {std::min(first, size), std::min(last, size)};
}

} // namespace halvorn
