#pragma once

#include "display/Preview.h"
#include "measure/Star.h"
#include "pictures/Debayer.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {

class FitsImage;

// The colour a preview render reads: the frame's three planes, or the super-pixels of its Bayer mosaic made as
// they are read, so that a render or a crop never writes three frame-sized planes; with each plane's sky level and
// gain. It holds the same values as Preview::TryGetColourPlanes gives, so a render from it is the same picture.
// It points into the frame and lives no longer than it.
class PreviewColour {
public:
    // The frame's colour, or none when it renders in grey. A mosaic whose gains must be measured on the stars
    // (at least 12 stars and no usable gain cards) is debayered into planes, which that measurement reads whole.
    static std::optional<PreviewColour> Prepare(const FitsImage& frame, std::span<const Star> stars);

    // Plane c (0 red, 1 green, 2 blue) at index y x Width + x.
    float At(int c, std::size_t index) const;

    // Row y of the three planes: pointers into the planes, or the row's super-pixels written into `scratch`
    // (3 x Width floats).
    std::array<const float*, 3> Row(std::size_t y, std::span<float> scratch) const;

    const std::array<double, 3>& Skies() const { return m_skies; }
    const std::array<double, 3>& Gains() const { return m_gains; }

    // The gains of the header's "XKGAINR", "XKGAING" and "XKGAINB" cards, when all three are numbers above 0.
    static std::optional<std::array<double, 3>> HeaderGains(const FitsImage& frame);

    // Red and blue gains that bring each plane's spread above its sky to green's: (red, green, blue) spreads in.
    static std::array<double, 3> SpreadGains(const std::array<double, 3>& spreads);

    // The values at indices 0, stride, 2 stride, ... of a plane, stride = max(1, length / 32000): the sample of
    // Preview::SkyMedian and Preview::UpperSpread.
    static std::vector<float> Strided(std::span<const float> plane);

    // The sky level (the upper median of the finite non-zero values) and the spread (the 90th percentile of the
    // excess over the sky, 0 with fewer than 32 values above it) of a plane's strided sample.
    static double SkyOf(std::span<const float> strided);
    static double SpreadOf(std::span<const float> strided, double sky);

private:
    PreviewColour() = default;

    std::optional<Preview::ColourPlanes> m_made;    // planes made from the mosaic, when the stars needed them
    std::array<std::span<const float>, 3> m_planes; // the planes read, when not reading the mosaic
    std::span<const float> m_mosaic;                // the mosaic read row by row, otherwise
    std::size_t m_mosaicWidth = 0;
    Debayer::Cell m_cell;
    bool m_fromMosaic = false;
    std::size_t m_width = 0; // columns of a plane
    std::array<double, 3> m_skies{};
    std::array<double, 3> m_gains{1, 1, 1};
};

} // namespace halvorn
