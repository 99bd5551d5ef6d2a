// The level below which the deconvolution takes no pixel. A Richardson-Lucy iteration moves a star's wings into its
// core and, carried on, past the sky: the dark ring round every star. The lowest a pixel may go is the lowest the
// smoothed picture comes within half a star width of it: the sky beside a star, the outer wing on a star's inner
// wing, so that the profile falls from the core to the sky and never dips below it.
#include "process/Deconvolution.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace halvorn::Deconvolution {

namespace {

constexpr double FwhmPerSigma = 2.3548;
// The luminance is smoothed by at least this Gaussian, pixels, before its minimum is taken: the minimum of single
// noisy pixels would lie some two noise levels under the sky, that of the smoothed picture a fifth of one.
constexpr double SmoothingSigmaMin = 2;
// The square the minimum is taken over reaches this many star widths from its centre (at least one pixel). Wider,
// the inner wing of a star could sink to the sky below its outer wing, which the Gaussian blur does not explain.
constexpr double ReachPerFwhm = 0.5;
constexpr int ReachMax = 24;

// The minimum of the window of 2 reach + 1 samples round each sample of a line of count samples at the stride, the
// window cut at the line's ends: van Herk's blocks of the window's length, with running minima from each block's
// start (ahead) and from its end (behind), so that the cost does not grow with the window.
void RunningMinimum(const float* in, std::size_t stride, int count, int reach, float* out, std::vector<float>& ahead,
                    std::vector<float>& behind) {
    const int block = 2 * reach + 1;
    ahead.resize(static_cast<std::size_t>(count));
    behind.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float value = in[static_cast<std::size_t>(i) * stride];
        ahead[static_cast<std::size_t>(i)] =
            i % block == 0 ? value : std::min(ahead[static_cast<std::size_t>(i) - 1], value);
    }
    for (int i = count - 1; i >= 0; --i) {
        const float value = in[static_cast<std::size_t>(i) * stride];
        const bool blockEnd = i == count - 1 || (i + 1) % block == 0;
        behind[static_cast<std::size_t>(i)] =
            blockEnd ? value : std::min(behind[static_cast<std::size_t>(i) + 1], value);
    }
    for (int i = 0; i < count; ++i) {
        const int low = std::max(0, i - reach);
        const int high = std::min(count - 1, i + reach);
        const float fromHigh = ahead[static_cast<std::size_t>(high)];
        const float fromLow = behind[static_cast<std::size_t>(low)];
        float value = std::min(fromLow, fromHigh);
        if (low / block == high / block) {
            // A window inside one block is one cut at a line's end: it starts at the block's start or ends at its
            // end, and one of the two running minima covers it exactly.
            value = low % block == 0 ? fromHigh : fromLow;
        }
        out[static_cast<std::size_t>(i) * stride] = value;
    }
}

} // namespace

std::vector<float> SkyFloor(std::span<const float> luminance, int width, int height, double fwhm) {
    const double sigma = std::max(SmoothingSigmaMin, fwhm / FwhmPerSigma);
    std::vector<float> smoothed = Convolve(luminance, width, height, Gaussian(sigma));
    // Empty pixels take no part in the minimum; a window of nothing but empty pixels gives 0, below every sky.
    constexpr float Unset = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < smoothed.size(); ++i) {
        if (!(luminance[i] > 0)) {
            smoothed[i] = Unset;
        }
    }
    const int reach = std::clamp(static_cast<int>(std::ceil(ReachPerFwhm * fwhm)), 1, ReachMax);
    const auto rowLength = static_cast<std::size_t>(width);
    std::vector<float> across(smoothed.size());
    std::vector<float> lowest(smoothed.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        std::vector<float> ahead;
        std::vector<float> behind;
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * rowLength;
            RunningMinimum(smoothed.data() + start, 1, width, reach, across.data() + start, ahead, behind);
        }
    });
    tbb::parallel_for(tbb::blocked_range<int>(0, width), [&](const tbb::blocked_range<int>& columns) {
        std::vector<float> ahead;
        std::vector<float> behind;
        for (int x = columns.begin(); x != columns.end(); ++x) {
            RunningMinimum(across.data() + x, rowLength, height, reach, lowest.data() + x, ahead, behind);
            for (int y = 0; y < height; ++y) {
                float& value = lowest[static_cast<std::size_t>(y) * rowLength + static_cast<std::size_t>(x)];
                if (value == Unset) {
                    value = 0;
                }
            }
        }
    });
    return lowest;
}

} // namespace halvorn::Deconvolution
