#include "display/PreviewColour.h"

#include "common/InvariantNumber.h"
#include "pictures/BayerLayout.h"
#include "pictures/FitsImage.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace halvorn {

namespace {

// The sky and spread samples take about this many values of a plane, whatever its size.
constexpr std::size_t SkySamples = 32000;
constexpr std::size_t FewestSpreadValues = 32;
constexpr double SmallestSpread = 0.001;
constexpr double SmallestSpreadGain = 0.5;
constexpr double LargestSpreadGain = 3;
constexpr std::size_t FewestStarsForGains = 12;

// The sky and spread samples read the values at indices 0, stride, 2 stride, ... of a plane of `count` values.
std::size_t SampleStride(std::size_t count) {
    return std::max<std::size_t>(1, count / SkySamples);
}

// The strided values of `planes` planes, read together through valueAt(index, values) (which fills one value per
// plane). The strided reads miss the cache one by one, so they are spread over threads; each writes its own slots.
template <std::size_t Planes, typename ValueAt>
std::array<std::vector<float>, Planes> StridedValues(std::size_t count, ValueAt valueAt) {
    const std::size_t stride = SampleStride(count);
    const std::size_t slots = (count + stride - 1) / stride;
    std::array<std::vector<float>, Planes> values;
    for (auto& plane : values) {
        plane.resize(slots);
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, slots, 1024), [&](const auto& range) {
        std::array<float, Planes> sample{};
        for (std::size_t j = range.begin(); j != range.end(); ++j) {
            valueAt(j * stride, sample);
            for (std::size_t c = 0; c < Planes; ++c) {
                values[c][j] = sample[c];
            }
        }
    });
    return values;
}

// The element at `index` of the values in ascending order. The values are finite, so the plain order is total.
double ElementAt(std::vector<double>& values, std::size_t index) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

double HeaderGain(const FitsImage& frame, std::string_view keyword) {
    const auto found = frame.Header.find(keyword);
    if (found == frame.Header.end()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto value = ParseInvariantDouble(found->second);
    // An infinite gain is a damaged card, not a balance.
    return value && std::isfinite(*value) && *value > 0 ? *value : std::numeric_limits<double>::quiet_NaN();
}

double SpreadGain(double spread, double greenSpread) {
    if (spread > SmallestSpread && greenSpread > SmallestSpread) {
        return std::clamp(greenSpread / spread, SmallestSpreadGain, LargestSpreadGain);
    }
    return 1;
}

} // namespace

double PreviewColour::SkyOf(std::span<const float> strided) {
    std::vector<double> kept;
    kept.reserve(strided.size());
    for (const float value : strided) {
        if (std::isfinite(value) && value != 0) {
            kept.push_back(value);
        }
    }
    return kept.empty() ? 0 : ElementAt(kept, kept.size() / 2);
}

double PreviewColour::SpreadOf(std::span<const float> strided, double sky) {
    std::vector<double> kept;
    kept.reserve(strided.size());
    for (const float value : strided) {
        if (std::isfinite(value) && value > sky) {
            kept.push_back(value - sky);
        }
    }
    if (kept.size() < FewestSpreadValues) {
        return 0;
    }
    return ElementAt(kept, static_cast<std::size_t>(static_cast<double>(kept.size()) * 0.9));
}

std::vector<float> PreviewColour::Strided(std::span<const float> plane) {
    auto [values] = StridedValues<1>(
        plane.size(), [plane](std::size_t index, std::array<float, 1>& sample) { sample[0] = plane[index]; });
    return values;
}

std::optional<std::array<double, 3>> PreviewColour::HeaderGains(const FitsImage& frame) {
    const std::array<double, 3> gains{HeaderGain(frame, "XKGAINR"), HeaderGain(frame, "XKGAING"),
                                      HeaderGain(frame, "XKGAINB")};
    if (std::any_of(gains.begin(), gains.end(), [](double gain) { return std::isnan(gain); })) {
        return std::nullopt;
    }
    return gains;
}

std::array<double, 3> PreviewColour::SpreadGains(const std::array<double, 3>& spreads) {
    return {SpreadGain(spreads[0], spreads[1]), 1.0, SpreadGain(spreads[2], spreads[1])};
}

std::optional<PreviewColour> PreviewColour::Prepare(const FitsImage& frame, std::span<const Star> stars) {
    const std::size_t count =
        static_cast<std::size_t>(std::max(frame.Width, 0)) * static_cast<std::size_t>(std::max(frame.Height, 0));
    const auto& planes = frame.Planes;
    const bool hasPlanes =
        planes.size() == 3 && planes[0].size() == count && planes[1].size() >= count && planes[2].size() >= count;
    const bool measuresStars = stars.size() >= FewestStarsForGains && !HeaderGains(frame);
    const auto width = static_cast<std::size_t>(std::max(frame.Width, 0));
    const auto rawWidth = static_cast<std::size_t>(std::max(frame.RawWidth, 0));
    const auto rawHeight = static_cast<int>(
        std::min<std::size_t>(rawWidth > 1 ? frame.Raw.size() / rawWidth : 0, std::numeric_limits<int>::max()));
    const auto layout = rawWidth > 1 && !frame.Raw.empty() ? BayerLayout::From(frame.Header) : std::nullopt;
    // The super-pixels are read in place when they line up with the frame's planes, as its invariants promise.
    const bool readsMosaic = layout && !hasPlanes && !measuresStars && rawWidth / 2 == width &&
                             static_cast<std::size_t>(rawHeight / 2) * width == count;

    PreviewColour colour;
    colour.m_width = width;
    if (!readsMosaic) {
        // Planes in memory: the frame's own, or the mosaic's made whole (for the star measurement).
        auto made = Preview::TryGetColourPlanes(frame, stars);
        if (!made) {
            return std::nullopt;
        }
        colour.m_planes = made->Planes;
        colour.m_skies = made->Skies;
        colour.m_gains = made->Gains;
        if (!made->Owned.empty()) {
            colour.m_made = std::move(made);
        }
        return colour;
    }
    // As TryGetColourPlanes does: the checked layout, its note unused.
    const BayerLayout checked = layout->Validate(frame.Raw, frame.RawWidth, rawHeight).Layout;
    colour.m_fromMosaic = true;
    colour.m_mosaic = frame.Raw;
    colour.m_mosaicWidth = rawWidth;
    colour.m_cell = Debayer::Cell::Of(checked, rawWidth);

    // One read of each sampled cell gives the samples of all three planes.
    const auto strided = StridedValues<3>(count, [&colour](std::size_t index, std::array<float, 3>& sample) {
        for (int c = 0; c < 3; ++c) {
            sample[c] = colour.At(c, index);
        }
    });
    for (int c = 0; c < 3; ++c) {
        colour.m_skies[c] = SkyOf(strided[c]);
    }
    const auto header = HeaderGains(frame);
    colour.m_gains =
        header ? *header
               : SpreadGains({SpreadOf(strided[0], colour.m_skies[0]), SpreadOf(strided[1], colour.m_skies[1]),
                              SpreadOf(strided[2], colour.m_skies[2])});
    return colour;
}

float PreviewColour::At(int c, std::size_t index) const {
    if (!m_fromMosaic) {
        return m_planes[c][index];
    }
    const std::size_t y = index / m_width;
    const std::size_t x = index % m_width;
    const float* topLeft = m_mosaic.data() + 2 * y * m_mosaicWidth + 2 * x;
    return c == 0 ? m_cell.RedOf(topLeft) : c == 1 ? m_cell.GreenOf(topLeft) : m_cell.BlueOf(topLeft);
}

std::array<const float*, 3> PreviewColour::Row(std::size_t y, std::span<float> scratch) const {
    if (!m_fromMosaic) {
        const std::size_t start = y * m_width;
        return {m_planes[0].data() + start, m_planes[1].data() + start, m_planes[2].data() + start};
    }
    float* red = scratch.data();
    float* green = red + m_width;
    float* blue = green + m_width;
    const float* cellRow = m_mosaic.data() + 2 * y * m_mosaicWidth;
    for (std::size_t x = 0; x < m_width; ++x) {
        const float* topLeft = cellRow + 2 * x;
        red[x] = m_cell.RedOf(topLeft);
        green[x] = m_cell.GreenOf(topLeft);
        blue[x] = m_cell.BlueOf(topLeft);
    }
    return {red, green, blue};
}

} // namespace halvorn
