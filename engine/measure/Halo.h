#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

class FitsImage;

// A position in a picture's data plane: row and column, 0-based with pixel centres at integer values.
struct PixelPosition {
    double Row = 0;
    double Column = 0;

    bool operator==(const PixelPosition&) const = default;
    std::string ToString() const;
};

// The halo measures of one frame, each absent when it could not be made.
struct HaloMeasure {
    std::optional<double> Spread; // outer over inner halo excess around the brightest stars (0.001)
    std::optional<double> Glow;   // the largest inner halo excess, data units (0.1)

    bool operator==(const HaloMeasure&) const = default;
    std::string ToString() const;
};

// The light that the brightest stars spread into wide rings around themselves: dew or frost on the optics, thin
// cloud, scattering. Rings are fixed in arcseconds (inner 55-91", outer 137-274", sky 411-548"), so the measure means
// the same at every pixel scale. Each ring's level is the constant term of a fit over 8 sector medians, which
// removes a straight sky gradient across the ring and ignores the stars inside it. Stateless.
struct Halo {
    // The spread and the glow around up to 3 of the brightest stars. Nothing when the noise is not above 0, when the
    // outer ring is below 12 pixels or when twice its radius exceeds the picture's smaller side; a missing or
    // non-positive pixel scale counts as 0.91 arcseconds per pixel. Throws std::invalid_argument when the picture's
    // data plane does not hold width x height samples.
    static HaloMeasure Measure(const FitsImage& image, double skyLevel, double noise,
                               std::optional<double> pixelScaleArcsec);

    // The cores of up to 3 bright stars, brightest 16 x 16 block first: blocks whose mean stands at least 200 noise
    // units above the sky, each refined by Centroid, a core skipped when an already chosen one is closer than the
    // separation in both row and column.
    static std::vector<PixelPosition> BrightestStars(const FitsImage& image, double skyLevel, double noise,
                                                     double minSeparationPx);

    // The centre of the bright core near a point: the brightest pixel within 48 pixels, flooded through 8-connected
    // pixels of at least 0.9 of its value (at most 4,000), and the plain mean of their rows and columns.
    static PixelPosition Centroid(const FitsImage& image, int row, int column);

    // The sky level of the ring innerRadius ... outerRadius around a point, with any straight gradient across the
    // ring removed; NaN when most of the ring lies outside the picture or fewer than 5 of its 8 sectors are usable.
    // Every second pixel of the ring's square is visited, so the rings are meant to be of the picture's size.
    static double RingLevel(const FitsImage& image, double row, double column, double innerRadiusPx,
                            double outerRadiusPx);

    // The solution of a 3 x 3 system (matrix row-major) by Cramer's rule; none when |determinant| < 1e-9.
    static std::optional<std::array<double, 3>> Solve3(const std::array<double, 9>& matrix,
                                                       const std::array<double, 3>& rhs);
};

} // namespace halvorn
