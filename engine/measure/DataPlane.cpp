/*
 * Builds a non-owning view of a picture's samples once their count is checked; the image must
 * outlive it.
 */
#include "measure/DataPlane.h"

#include "pictures/FitsImage.h"

#include <stdexcept>

namespace halvorn {

DataPlane DataPlane::Of(const FitsImage& image) {
    // Tested before the sizes, so a header-only picture with nonzero Width gives an empty plane,
    // not an exception.
    if (image.Data.empty()) {
        return {};
    }
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Data.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height)) {
        throw std::invalid_argument("The picture's data plane does not hold width x height samples");
    }
    return DataPlane{.Samples = std::span<const float>(image.Data.data(), image.Data.size()),
                     .Width = image.Width,
                     .Height = image.Height};
}

} // namespace halvorn
