/*
 * Builds a cell grid from an array after checking its size, and compares and prints grids.
 */
#include "measure/Grid.h"

#include "common/SameValue.h"

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace halvorn {

Grid Grid::FromArray(std::vector<float> values, int rows, int cols) {
    // Signs are tested on their own because -2 x -3 would match 6 values; the product is taken in
    // 64 bits because 65536 x 65536 overflows an int.
    if (rows < 0 || cols < 0 ||
        static_cast<std::int64_t>(rows) * static_cast<std::int64_t>(cols) != static_cast<std::int64_t>(values.size())) {
        throw std::invalid_argument(
            fmt::format("A grid of {} x {} cells cannot be made from {} values", rows, cols, values.size()));
    }
    return Grid{.Values = std::move(values), .Rows = rows, .Cols = cols};
}

bool Grid::operator==(const Grid& other) const {
    return Rows == other.Rows && Cols == other.Cols && SameValue(Values, other.Values);
}

std::string Grid::ToString() const {
    return fmt::format("Grid(Rows={} Cols={})", Rows, Cols);
}

} // namespace halvorn
