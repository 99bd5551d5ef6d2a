/*
 * Recasts the engine's colour-filter answers as the fixed-size arrays used here.
 */
#include "BayerLayout.h"

namespace tarnwick {
namespace {

constexpr std::size_t CellRow = 2;

} // namespace

std::array<int, 4> GreenPositions(const BayerLayout& layout) {
    const auto cell = halvorn::Debayer::Cell::Of(layout, CellRow);
    // An index in the two-wide cell splits into row by division and column by remainder: index 1
    // is row 0, column 1.
    return {static_cast<int>(cell.FirstGreen / CellRow), static_cast<int>(cell.FirstGreen % CellRow),
            static_cast<int>(cell.SecondGreen / CellRow), static_cast<int>(cell.SecondGreen % CellRow)};
}

std::array<PlaneOffset, 3> PlaneOffsets(const std::optional<BayerLayout>& layout, bool superPixel) {
    if (!layout) {
        return {};
    }
    // The engine's flag has the opposite sense, hence the negation.
    const auto offsets = halvorn::Debayer::PlaneOffsets(layout, !superPixel);
    return {offsets.at(0), offsets.at(1), offsets.at(2)};
}

} // namespace tarnwick
