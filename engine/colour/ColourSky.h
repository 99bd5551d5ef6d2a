#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace halvorn {

// One channel's sky: its level in the plane's units and its noise as a standard deviation. (0, 0) means the sky
// could not be measured.
struct ChannelSky {
    double Level = 0;
    double Sigma = 0;

    bool operator==(const ChannelSky&) const = default;
    std::string ToString() const;
};

// The robust sky statistics of the colour combination. A value counts as data when it is above 0 and finite. The
// clipping works on index windows of one sorted array, so nothing is copied or sorted twice.
namespace ColourSky {

// The sky of a plane of width x height from the darkest cells (but the very darkest) of an 8 x 8 grid inside a 5 %
// margin, or from a thinned sample of the whole plane when it is small or has too few usable cells.
ChannelSky MeasureSky(std::span<const float> plane, int width, int height);

// The level and sigma of ascending samples, clipped 3.2 sigma below and 2.2 sigma above the median (stars and
// nebulosity lie above the sky) for at most 12 passes; the figures of the last window measured. (0, 0) for none.
std::pair<double, double> ClipSortedSky(std::span<const float> sorted);

// The first index in [first, end) whose sample is at least the value; end when none.
std::size_t FirstAtLeast(std::span<const float> sorted, float value, std::size_t first, std::size_t end);

// The k-th smallest distance from the centre among sorted[first..last], k = max(1, count / 2): the samples nearest
// the centre are walked outwards from its place, the nearer side first (the left on a tie).
double MedianAbsoluteDeviation(std::span<const float> sorted, std::size_t first, std::size_t last, double centre);

// The noise of the combined colour: the robust spread of the luma at valid-mask pixels of about 200,000 of them; 0
// without any.
double Spread(std::span<const float> red, std::span<const float> green, std::span<const float> blue,
              std::span<const std::uint8_t> mask, int width, int height);

} // namespace ColourSky
} // namespace halvorn
