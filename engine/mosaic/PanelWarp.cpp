#include "mosaic/PanelWarp.h"

#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "mosaic/MosaicPanel.h"
#include "mosaic/PanelSourceGrid.h"
#include "stacking/Resampler.h"

#include <algorithm>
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

} // namespace

float SampleLanczos3(std::span<const float> plane, int width, int height, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return NoData;
    }
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    if (!(fx > 1 && fx < width - 3 && fy > 1 && fy < height - 3)) {
        return Bilinear(plane, width, height, x, y);
    }
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    // The stacker's table of normalised weights, at 1/1024 of a pixel.
    const Resampler::WeightRow& wx =
        Resampler::Weights()[static_cast<std::size_t>(std::lround((x - fx) * Resampler::TableSteps))];
    const Resampler::WeightRow& wy =
        Resampler::Weights()[static_cast<std::size_t>(std::lround((y - fy) * Resampler::TableSteps))];
    double value = 0;
    for (int j = 0; j < Taps; ++j) {
        double row = 0;
        for (int k = 0; k < Taps; ++k) {
            const float sample = At(plane, width, ix + k - 2, iy + j - 2);
            if (!std::isfinite(sample)) {
                return NoData;
            }
            row += wx[k] * sample;
        }
        value += wy[j] * row;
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
    warped.Planes.assign(planes.size(), std::vector<float>(size, NoData));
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
