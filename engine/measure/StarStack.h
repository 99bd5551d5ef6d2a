#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace halvorn {

// A stacked star profile: cut-outs around bright stars, each scaled so that its peak pixel is 1 and its sky 0,
// combined element by element. Values holds (2 HalfSize + 1)^2 values row-major; the value at offset (x, y) from the
// centre (x along a row, y along the rows in stored order) is element (y + HalfSize) (2 HalfSize + 1) + x + HalfSize.
struct StarStack {
    std::vector<float> Values; // fractions of a star's peak above its sky
    int HalfSize = 0;          // largest offset from the centre, pixels

    int Side() const { return 2 * HalfSize + 1; }

    // Whether Values holds Side() x Side() values for a half size of at least 0: the measures check it before
    // indexing a stack they were handed.
    bool IsComplete() const {
        return HalfSize >= 0 && Values.size() == static_cast<std::size_t>(Side()) * static_cast<std::size_t>(Side());
    }

    // The value at an offset; both offsets must lie within -HalfSize ... HalfSize.
    float At(int x, int y) const {
        return Values[static_cast<std::size_t>(y + HalfSize) * static_cast<std::size_t>(Side()) +
                      static_cast<std::size_t>(x + HalfSize)];
    }

    // Element-wise equality in which NaN equals NaN, so a stack equals its own copy.
    bool operator==(const StarStack& other) const;
    std::string ToString() const;
};

} // namespace halvorn
