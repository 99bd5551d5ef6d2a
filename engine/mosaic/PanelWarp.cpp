#include "mosaic/PanelWarp.h"

#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "mosaic/MosaicPanel.h"
#include "mosaic/PanelSourceGrid.h"
#include "stacking/Resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace halvorn::MosaicStitcher {

namespace {

constexpr int Taps = 6;
constexpr double UndershootShare = 0.98;
constexpr double MinFeatherPx = 16;
constexpr double MinFeatherSidePx = 64;
constexpr double MinFeatherFraction = 0.03;
constexpr double MaxFeatherFraction = 0.45;
constexpr float WeightFloor = 1e-4f;
constexpr float NoData = std::numeric_limits<float>::quiet_NaN();

float At(std::span<const float> plane, int width, std::int64_t x, std::int64_t y) {
    return plane[static_cast<std::size_t>(y * width + x)];
}

float Bilinear(std::span<const float> plane, int width, int height, double x, double y) {
    const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, std::max(0, width - 2));
    const int iy = std::clamp(static_cast<int>(std::floor(y)), 0, std::max(0, height - 2));
    const int ix1 = std::min(ix + 1, width - 1);
    const int iy1 = std::min(iy + 1, height - 1);
    const double fx = x - ix;
    const double fy = y - iy;
    const float p00 = At(plane, width, ix, iy);
    const float p10 = At(plane, width, ix1, iy);
    const float p01 = At(plane, width, ix, iy1);
    const float p11 = At(plane, width, ix1, iy1);
    if (!std::isfinite(p00) || !std::isfinite(p10) || !std::isfinite(p01) || !std::isfinite(p11)) {
        return NoData;
    }
    return static_cast<float>((p00 * (1 - fx) + p10 * fx) * (1 - fy) + (p01 * (1 - fx) + p11 * fx) * fy);
}

// The table row nearest a fraction of a pixel in [0, 1), halves rounded up: std::lround without its call (the
// steps are never negative, so truncating them is their floor).
std::size_t TableStep(double fraction) {
    const double steps = fraction * Resampler::TableSteps;
    const auto whole = static_cast<std::size_t>(steps);
    return whole + (steps - static_cast<double>(whole) >= 0.5 ? 1 : 0);
}

// Whether the Taps x Taps window from `window`, rows `width` apart, holds a sample that is not finite.
bool HasMissingSample(const float* window, int width) {
    for (int j = 0; j < Taps; ++j) {
        const float* line = window + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
        if (!std::all_of(line, line + Taps, [](float sample) { return std::isfinite(sample); })) {
            return true;
        }
    }
    return false;
}

} // namespace

float SampleLanczos3(std::span<const float> plane, int width, int height, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return NoData;
    }
    // The window is taken where the floor of the position is from 2 to 4 short of the side; there the position is
    // positive, and truncating it is its floor.
    if (!(x >= 2 && x < width - 3 && y >= 2 && y < height - 3)) {
        return Bilinear(plane, width, height, x, y);
    }
    const auto ix = static_cast<std::int64_t>(x);
    const auto iy = static_cast<std::int64_t>(y);
    const auto fx = static_cast<double>(ix);
    const auto fy = static_cast<double>(iy);
    // The stacker's table of normalised weights, at 1/1024 of a pixel.
    const auto weights = Resampler::Weights();
    const Resampler::WeightRow& wx = weights[TableStep(x - fx)];
    const Resampler::WeightRow& wy = weights[TableStep(y - fy)];
    const float* window = plane.data() + static_cast<std::size_t>((iy - 2) * width + ix - 2);
    // Each row is summed from its left tap to its right and the rows from the top one down, always in that order;
    // the six rows' sums are kept side by side so that none waits on another's. A missing sample makes the total
    // not finite, and only then is the window searched for one.
    const auto stride = static_cast<std::size_t>(width);
    std::array<double, Taps> rows{};
#pragma GCC unroll 6
    for (int k = 0; k < Taps; ++k) {
#pragma GCC unroll 6
        for (int j = 0; j < Taps; ++j) {
            rows[j] += wx[k] * window[static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(k)];
        }
    }
    double value = 0;
#pragma GCC unroll 6
    for (int j = 0; j < Taps; ++j) {
        value += wy[j] * rows[j];
    }
    if (!std::isfinite(value) && HasMissingSample(window, width)) {
        return NoData;
    }
    float nearest = std::numeric_limits<float>::infinity();
    for (const float corner : {At(plane, width, ix, iy), At(plane, width, ix + 1, iy), At(plane, width, ix, iy + 1),
                               At(plane, width, ix + 1, iy + 1)}) {
        nearest = std::min(nearest, corner);
    }
    if (value < UndershootShare * nearest) {
        value = nearest;
    }
    return static_cast<float>(value);
}

WarpedPanel WarpPanelToCanvas(const std::shared_ptr<MosaicPanel>& panel, std::span<const std::span<const float>> planes,
                              const MosaicLayout& layout, double featherFraction, const SourceRect& rect,
                              std::stop_token stop) {
    WarpedPanel warped;
    warped.Panel = panel;
    warped.X0 = panel->BoundsX0;
    warped.Y0 = panel->BoundsY0;
    warped.Width = std::max(1, panel->BoundsX1 - panel->BoundsX0 + 1);
    warped.Height = std::max(1, panel->BoundsY1 - panel->BoundsY0 + 1);
    const auto size = static_cast<std::size_t>(std::int64_t{warped.Width} * warped.Height);
    // Each plane is made at its size straight away: filling one and copying it would touch the memory twice.
    warped.Planes.reserve(planes.size());
    for (std::size_t c = 0; c < planes.size(); ++c) {
        warped.Planes.emplace_back(size, NoData);
    }
    warped.Weight.assign(size, 0.0f);

    const double feather =
        std::max(MinFeatherPx, std::min(std::max(MinFeatherSidePx, rect.X1 - rect.X0),
                                        std::max(MinFeatherSidePx, rect.Y1 - rect.Y0)) *
                                   std::clamp(featherFraction, MinFeatherFraction, MaxFeatherFraction));
    if (!panel->IsSolved()) {
        return warped;
    }
    // The loader reads the file again: a file replaced since the panel was loaded must not be read past its end.
    const std::size_t sourceSize = static_cast<std::size_t>(std::int64_t{panel->Width} * panel->Height);
    for (const std::span<const float> plane : planes) {
        if (plane.size() != sourceSize) {
            throw InvalidData("The panel " + panel->Label + " no longer has the size it was loaded with.");
        }
    }
    const PanelSourceGrid grid(*panel, layout, warped.X0, warped.Y0, warped.Width, warped.Height);
    const int sourceWidth = panel->Width;
    const int sourceHeight = panel->Height;
    ForRowsUntilStopped(warped.Height, stop, [&](int row) {
        const std::int64_t rowStart = std::int64_t{row} * warped.Width;
        for (int column = 0; column < warped.Width; ++column) {
            const std::optional<PixelPoint> source = grid.At(column, row);
            if (!source ||
                !(source->X >= rect.X0 && source->X <= rect.X1 && source->Y >= rect.Y0 && source->Y <= rect.Y1)) {
                continue;
            }
            const double edge =
                std::min({source->X - rect.X0, rect.X1 - source->X, source->Y - rect.Y0, rect.Y1 - source->Y});
            // The grid places a pixel to within its tolerance: one that close to the edge lies on it, with no
            // distance inside.
            if (edge <= PanelSourceGrid::Tolerance) {
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(rowStart + column);
            bool complete = true;
            for (std::size_t c = 0; c < planes.size(); ++c) {
                const float value = SampleLanczos3(planes[c], sourceWidth, sourceHeight, source->X, source->Y);
                if (!std::isfinite(value)) {
                    complete = false;
                    break;
                }
                warped.Planes[c][index] = value;
            }
            if (!complete) {
                for (std::vector<float>& plane : warped.Planes) {
                    plane[index] = NoData;
                }
                continue;
            }
            warped.Weight[index] =
                edge >= feather ? 1.0f
                                : std::max(WeightFloor,
                                           static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * edge / feather)));
        }
    });
    return warped;
}

} // namespace halvorn::MosaicStitcher
