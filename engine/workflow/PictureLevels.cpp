/*
 * Turns float planes into a 16-bit picture in three steps: Luminance averages the planes, Of reads
 * a low and a high level from a sorted sample, and SixteenBit applies them as a linear stretch.
 * Each step works on what the ones before it gave. Of may give no levels, so its result has to be
 * checked before the stretch.
 */
#include "workflow/PictureLevels.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

constexpr std::size_t SampleTarget = 200000;
constexpr std::size_t FewestPositiveSamples = 16;
constexpr double HighFraction = 0.9995;
constexpr double LowLevel = 1000;
constexpr double LevelSpan = 50000; // from the low level to the high one, 51000

} // namespace

std::vector<float> PictureLevels::Luminance(const std::vector<std::span<const float>>& planes, int width, int height) {
    // A negative side counts as 0, since cast directly to std::size_t it would become a huge
    // length.
    const std::size_t rowLength = static_cast<std::size_t>(std::max(width, 0));
    std::vector<float> luminance(rowLength * static_cast<std::size_t>(std::max(height, 0)));
    if (planes.empty()) {
        return luminance;
    }
    for (const std::span<const float> plane : planes) {
        if (plane.size() != luminance.size()) {
            throw std::invalid_argument(
                fmt::format("A picture plane holds {} samples where {} x {} were given.", plane.size(), width, height));
        }
    }
    const double count = static_cast<double>(planes.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, std::max(height, 0)), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * rowLength;
            for (std::size_t i = start; i < start + rowLength; ++i) {
                double sum = 0;
                for (const std::span<const float> plane : planes) {
                    if (std::isfinite(plane[i])) {
                        sum += plane[i];
                    }
                }
                // The divisor is the number of planes, finite or not: 300, NaN and 600 give 900 /
                // 3 = 300.
                luminance[i] = static_cast<float>(sum / count);
            }
        }
    });
    return luminance;
}

std::optional<PictureLevels> PictureLevels::Of(std::span<const float> luminance, bool positiveOnly) {
    // Whole-number division: 24,000,000 pixels give a stride of 120 and 200,000 samples, while
    // 399,999 pixels give a stride of 1 and are all visited. The lower bound of 1 keeps the loop
    // advancing on small pictures.
    const std::size_t stride = std::max<std::size_t>(luminance.size() / SampleTarget, 1);
    std::vector<float> samples;
    samples.reserve(luminance.size() / stride + 1);
    for (std::size_t i = 0; i < luminance.size(); i += stride) {
        if (!positiveOnly || luminance[i] > 0) {
            samples.push_back(luminance[i]);
        }
    }
    if (samples.empty() || (positiveOnly && samples.size() < FewestPositiveSamples)) {
        return std::nullopt;
    }
    // The sort needs comparable values: a NaN would break its ordering, and Luminance yields none.
    std::sort(samples.begin(), samples.end());
    const std::size_t count = samples.size();
    const double lo = samples[count / 100]; // the 1st percentile
    const double hi =
        samples[std::min(static_cast<std::size_t>(std::floor(static_cast<double>(count) * HighFraction)), count - 1)];
    // With a low level of 0.02 and a high one of 0.12 the scale is 500,000, so 0.07 lands on 0.05
    // * 500,000 + 1000 = 26,000. A flat picture has no span to divide by and takes scale 1.
    return PictureLevels{.Lo = lo, .Scale = lo < hi ? LevelSpan / (hi - lo) : 1.0};
}

std::vector<std::uint16_t> PictureLevels::SixteenBit(std::span<const float> luminance, int width, int height) const {
    assert(luminance.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint16_t> pixels(luminance.size());
    const std::size_t rowLength = static_cast<std::size_t>(width);
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * rowLength;
            for (std::size_t i = start; i < start + rowLength; ++i) {
                // Luminance below Lo - 1000 / Scale comes out negative here and becomes 0.
                const double value = (luminance[i] - Lo) * Scale + LowLevel;
                pixels[i] = value >= 0 ? static_cast<std::uint16_t>(std::min(value, 65535.0)) : 0;
            }
        }
    });
    return pixels;
}

} // namespace halvorn
