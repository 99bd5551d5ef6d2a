/*
 * Resizes a 32-bit picture in two passes, first along the rows and then down the columns. AxisTaps
 * works out beforehand, once per axis, which source samples feed each output position and with
 * what weights, using Weight as the filter curve. Resize applies the horizontal taps into a float
 * buffer, then the vertical taps to that buffer, and ToByte rounds only at the very end. Both
 * passes run in parallel over rows, and each row is written by one task.
 */
#include "decoders/MitchellResize.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

namespace halvorn::app {

namespace {

constexpr double B = 1.0 / 3.0;
constexpr double C = 1.0 / 3.0;
constexpr double Support = 2.0;
// Bytes per pixel, all filtered alike, so their colour order does not matter here.
constexpr int Channels = 4;

// The source samples and weights that make one output sample along one axis.
struct Taps {
    // Weights[k] belongs to source sample First + k.
    int First = 0;
    std::vector<float> Weights;
};

// For every output position along an axis of `from` source samples shrunk or stretched to `to`: the source
// samples under the (widened) filter, with weights that sum to one.
std::vector<Taps> AxisTaps(int from, int to) {
    // Halving 8 samples to 4 gives scale 2, widen 2 and reach 4. When enlarging, widen stays 1 and
    // the filter keeps its natural width.
    const double scale = static_cast<double>(from) / to;
    const double widen = std::max(1.0, scale);
    const double reach = Support * widen;
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    for (int out = 0; out < to; ++out) {
        // Pixel centres are lined up, not pixel edges: with scale 2, output 0 sits at 0.5, midway
        // between source samples 0 and 1.
        const double centre = (out + 0.5) * scale - 0.5;
        // Cut off at the picture's edges. In the example output 0 would reach from -3 to 4 and
        // keeps samples 0 to 4.
        const int first = std::max(0, static_cast<int>(std::ceil(centre - reach)));
        const int last = std::min(from - 1, static_cast<int>(std::floor(centre + reach)));
        Taps& tap = taps[static_cast<std::size_t>(out)];
        double total = 0;
        std::vector<double> weights;
        for (int in = first; in <= last; ++in) {
            weights.push_back(MitchellResize::Weight((in - centre) / widen));
            total += weights.back();
        }
        tap.First = first;
        for (const double weight : weights) {
            // Dividing by the total makes up for taps lost at an edge, so a flat area keeps its
            // level there.
            tap.Weights.push_back(static_cast<float>(total != 0 ? weight / total : 0));
        }
        if (tap.Weights.empty()) {
            // Only when the filter falls wholly outside the picture, which a centre inside it never does.
            tap.First = std::clamp(static_cast<int>(std::lround(centre)), 0, from - 1);
            tap.Weights.push_back(1.0F);
        }
    }
    return taps;
}

// The filter has negative weights, so sums can fall below 0 or rise above 255 beside sharp edges.
// They must be clamped before the cast, which is undefined for a float outside the byte's range.
std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0F, 255.0F));
}

} // namespace

// Two cubic pieces that meet at distance 1, where both give 1/18. The weight is 8/9 at 0, about
// -0.035 at 1.5, and 0 from 2 onwards.
double MitchellResize::Weight(double x) {
    const double distance = std::abs(x);
    if (distance < 1) {
        return ((12 - 9 * B - 6 * C) * distance * distance * distance + (-18 + 12 * B + 6 * C) * distance * distance +
                (6 - 2 * B)) /
               6;
    }
    if (distance < Support) {
        return ((-B - 6 * C) * distance * distance * distance + (6 * B + 30 * C) * distance * distance +
                (-12 * B - 48 * C) * distance + (8 * B + 24 * C)) /
               6;
    }
    return 0;
}

QImage MitchellResize::Resize(const QImage& source, int width, int height) {
    assert(source.depth() == 32 && width >= 1 && height >= 1);
    const int sourceWidth = source.width();
    const std::vector<Taps> across = AxisTaps(sourceWidth, width);
    const std::vector<Taps> down = AxisTaps(source.height(), height);

    // Columns first, into float rows of the output's width and the source's height.
    const auto rowLength = static_cast<std::size_t>(width) * Channels;
    // Unrounded floats, so overshoot from the first pass is not clipped before the second. Going
    // from 6000 x 4000 to 4096 x 2730 this takes 4096 * 4 * 4000 floats, about 262 MB.
    std::vector<float> narrowed(rowLength * static_cast<std::size_t>(source.height()));
    tbb::parallel_for(tbb::blocked_range<int>(0, source.height()), [&](const tbb::blocked_range<int>& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const std::uint8_t* line = source.constScanLine(row);
            float* out = narrowed.data() + static_cast<std::size_t>(row) * rowLength;
            for (int column = 0; column < width; ++column) {
                const Taps& tap = across[static_cast<std::size_t>(column)];
                float sums[Channels] = {};
                for (std::size_t k = 0; k < tap.Weights.size(); ++k) {
                    const std::uint8_t* pixel = line + (static_cast<std::size_t>(tap.First) + k) * Channels;
                    for (int channel = 0; channel < Channels; ++channel) {
                        sums[channel] += tap.Weights[k] * pixel[channel];
                    }
                }
                std::copy(sums, sums + Channels, out + static_cast<std::size_t>(column) * Channels);
            }
        }
    });

    QImage result(width, height, source.format());
    // Rows are reached through one pointer taken here: scanLine() on many threads would race inside QImage.
    std::uint8_t* const bits = result.bits();
    const auto stride = static_cast<std::size_t>(result.bytesPerLine());
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        // One row of sums per task, reused for its rows and therefore cleared before each.
        std::vector<float> sums(rowLength);
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const Taps& tap = down[static_cast<std::size_t>(row)];
            std::fill(sums.begin(), sums.end(), 0.0F);
            for (std::size_t k = 0; k < tap.Weights.size(); ++k) {
                // Whole source rows are added one after another, which walks memory in order
                // instead of jumping down a column.
                const float* in = narrowed.data() + (static_cast<std::size_t>(tap.First) + k) * rowLength;
                const float weight = tap.Weights[k];
                for (std::size_t i = 0; i < rowLength; ++i) {
                    sums[i] += weight * in[i];
                }
            }
            std::uint8_t* out = bits + static_cast<std::size_t>(row) * stride;
            std::transform(sums.begin(), sums.end(), out, ToByte);
        }
    });
    return result;
}

} // namespace halvorn::app
