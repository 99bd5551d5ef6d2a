/*
 * Copies one side of a stamp stroke back into a layer's planes, row by row, once the rectangle is
 * known to fit, and compares and prints patches. Undo and redo take the same path and differ only
 * in the array passed as source.
 */
#include "edit/StampPatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace halvorn {

void StampPatch::Apply(Planes& planes, int width, const Planes& source) const {
    // One past the last element the rectangle touches: a 3 x 3 patch at X = Y = 9 in a picture 100
    // wide gives 11 * 100 + 12 = 1112.
    const std::size_t rowEnd = static_cast<std::size_t>(Y + Height - 1) * width + X + Width;
    if (X < 0 || Y < 0 || Width < 0 || Height < 0 || X + Width > width || source.size() != planes.size()) {
        throw std::invalid_argument("The patch does not fit the picture.");
    }
    for (std::size_t p = 0; p < planes.size(); ++p) {
        if ((Height > 0 && planes[p].size() < rowEnd) || source[p].size() < static_cast<std::size_t>(Width) * Height) {
            throw std::invalid_argument("The patch does not fit the picture.");
        }
        for (int k = 0; k < Height; ++k) {
            std::copy_n(source[p].begin() + static_cast<std::ptrdiff_t>(k) * Width, Width,
                        planes[p].begin() + static_cast<std::ptrdiff_t>(Y + k) * width + X);
        }
    }
}

bool StampPatch::operator==(const StampPatch& other) const {
    return X == other.X && Y == other.Y && Width == other.Width && Height == other.Height && Before == other.Before &&
           After == other.After;
}

std::string StampPatch::ToString() const {
    return fmt::format("StampPatch {{ X = {}, Y = {}, Width = {}, Height = {}, Before = Single[][], After = "
                       "Single[][] }}",
                       X, Y, Width, Height);
}

} // namespace halvorn
