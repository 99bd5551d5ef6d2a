#include "BayerLayout.h"

namespace tarnwick {

std::array<int, 4> GreenPositions(const BayerLayout& layout) {
    std::array<int, 4> greens{0, 0, 1, 1};
    bool first = true;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const bool red = row == layout.RedRow && column == layout.RedCol;
            const bool blue = row == layout.BlueRow && column == layout.BlueCol;
            if (red || blue) {
                continue;
            }
            // The first green found is the first pair; every later one overwrites the second.
            const std::size_t at = first ? 0 : 2;
            greens[at] = row;
            greens[at + 1] = column;
            first = false;
        }
    }
    return greens;
}

std::array<PlaneOffset, 3> PlaneOffsets(const std::optional<BayerLayout>& layout, bool superPixel) {
    if (!layout || !superPixel) {
        return {};
    }
    const auto towards = [](int column, int row) { return PlaneOffset{(column - 0.5) * 0.5, (row - 0.5) * 0.5}; };
    return {towards(layout->RedCol, layout->RedRow), PlaneOffset{}, towards(layout->BlueCol, layout->BlueRow)};
}

} // namespace tarnwick
