#pragma once

#include <QImage>

namespace halvorn::app {

// Resamples a 4-byte-per-pixel picture with the Mitchell-Netravali cubic (B = C = 1/3), separably. When shrinking,
// the filter widens by the shrink factor so that every source pixel contributes and fine detail does not alias.
// The fourth byte of each pixel is resampled like the others.
class MitchellResize {
public:
    MitchellResize() = delete;

    // The picture at width x height (both at least 1), in the source's format. The source must be a 32-bit format.
    static QImage Resize(const QImage& source, int width, int height);

    // The filter's weight at a distance of x source pixels (support -2..2).
    static double Weight(double x);
};

} // namespace halvorn::app
