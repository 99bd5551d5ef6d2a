#pragma once

#include "measure/Grid.h"
#include "measure/Star.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::app {

// The byte forms in which the scan database keeps a record's stars and background grid (little-endian):
// - stars: int32 count n, then per star twelve float32 (X, Y, Flux, SigmaMajor, SigmaMinor, Ellip, Fwhm,
//   Background, WEllip, WAngle, WFwhm, ApFlux) and one byte for Saturated: 4 + 49 n bytes;
// - grid: int32 rows, int32 columns, then rows x columns float32 row by row.
class FrameBlobs {
public:
    // At most this many stars are kept: the brightest, brightest first.
    static constexpr int MaxStars = 1000;
    static constexpr int StarBytes = 49;

    // All stars in list order when there are at most MaxStars, else the MaxStars of largest flux in descending
    // order of flux (equal fluxes keep their list order, NaN counts lowest).
    static std::vector<std::uint8_t> WriteStars(std::span<const Star> stars);
    // Throws InvalidDataException for a negative count or a blob too short for its count.
    static std::vector<Star> ReadStars(std::span<const std::uint8_t> blob);

    static std::vector<std::uint8_t> WriteGrid(const Grid& grid);
    // Throws InvalidDataException for negative counts or a blob too short for them.
    static Grid ReadGrid(std::span<const std::uint8_t> blob);
};

} // namespace halvorn::app
