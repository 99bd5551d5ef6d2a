/*
 * Computes a repeatable three-plane picture by arithmetic on the pixel index, with no random
 * generator, and writes it as FITS with or without WCS cards.
 */
#include "support/PlacedStack.h"

#include "pictures/FitsWriter.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <vector>

namespace halvorn::testing {

void WritePlacedStack(const std::filesystem::path& path, int width, int height, bool withWcs) {
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<FloatBuffer> planes(3, FloatBuffer(size));
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < size; ++i) {
            // A sky with a little pattern noise and a faint star every few thousand pixels.
            const std::size_t hash = (i * 2654435761U + c * 97) % 4093;
            // hash runs from 0 to 4092, so the sky lies between 0.05 and about 0.0592, and a hash
            // of 0 lifts its pixel to about 0.65.
            planes[c][i] = 0.05F + 0.01F * static_cast<float>(hash % 13) / 13 + (hash == 0 ? 0.6F : 0.0F);
        }
        // Needs a picture of at least 12 pixels.
        planes[c][10] = -1;
        planes[c][11] = std::numeric_limits<float>::quiet_NaN();
    }
    FitsWriter::Cards cards;
    if (withWcs) {
        constexpr double DegreesPerPixel = 10.0 / 3600;
        // FITS counts pixels from 1, so the middle of 100 columns is 50.5. CD1_1 is negative
        // because right ascension grows as the column number falls.
        cards = {{"CTYPE1", "RA---TAN"},
                 {"CTYPE2", "DEC--TAN"},
                 {"CRVAL1", "187.0"},
                 {"CRVAL2", "12.7"},
                 {"CRPIX1", fmt::format("{}", width / 2.0 + 0.5)},
                 {"CRPIX2", fmt::format("{}", height / 2.0 + 0.5)},
                 {"CD1_1", fmt::format("{}", -DegreesPerPixel)},
                 {"CD1_2", "0"},
                 {"CD2_1", "0"},
                 {"CD2_2", fmt::format("{}", DegreesPerPixel)}};
    }
    FitsWriter::WritePlanes(path, planes, width, height, &cards);
}

} // namespace halvorn::testing
