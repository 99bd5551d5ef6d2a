/*
 * Scales warped panels to a common exposure and blends them, one channel at a time, into a
 * canvas-sized plane. NormalizeExposure rewrites the panels' pixels in place, so it affects only
 * channels composed after it. ComposeChannel just reads the panels: it lays down a sharp blend of
 * their pixels and then, for several panels, swaps the sky part of that blend for a wider one made
 * from their StarFreeBackgroundEnvelope results. The panels' pixel weights drive both blends.
 */
#include "mosaic/PanelBlend.h"

#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "common/StopBoundContext.h"
#include "mosaic/MosaicPanel.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace halvorn::MosaicStitcher {

namespace {

constexpr double MinExposureRatio = 1.05;
constexpr double MinExposureScale = 0.05;
constexpr double MaxExposureScale = 20;
constexpr double NegligibleScale = 0.01;
// Least sum of squared weights that counts as cover: a lone panel with weight 0.0003 gives 9e-8
// and leaves the pixel at 0, while 0.001 gives 1e-6 and is drawn.
constexpr double EmptyWeight = 1e-7;
// Covered pixels are held at or above this, so 0 stays free to mean no cover; the second blend in
// ComposeChannel relies on it when it tests out[x] > 0.
constexpr float ResultFloor = 1e-6f;
constexpr double BandWeight = 1e-6;
constexpr int EnvelopeCell = 48;
constexpr float EnvelopeWeight = 0.01f;
constexpr std::size_t EnvelopeSamples = 8;
constexpr double EnvelopeQuantile = 0.3;
constexpr int SmoothReach = 2;
constexpr double SmoothSpread = 2.5;

std::size_t Index(std::int64_t x, std::int64_t y, std::int64_t width) {
    return static_cast<std::size_t>(y * width + x);
}

} // namespace

// The exposures read here are not changed by the scaling, so a second call on the same panels
// would scale them again.
void NormalizeExposure(std::span<const std::shared_ptr<WarpedPanel>> warped, const StatusReceiver& status) {
    std::vector<double> exposures;
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        if (const double e = panel->Panel->ExposurePerFrame(); e > 0) {
            exposures.push_back(e);
        }
    }
    std::sort(exposures.begin(), exposures.end());
    if (exposures.size() < 2 || exposures.back() / exposures.front() < MinExposureRatio) {
        return;
    }
    // With 30, 60, 120 and 300 s the index 4 / 2 picks 120 s, and the factors become 4, 2, 1 and
    // 0.4.
    const double reference = exposures[exposures.size() / 2];
    if (status) {
        const NumberCulture& culture = NumberCulture::Invariant();
        status(fmt::format("Bringing the panels to one exposure scale (frames of {} to {} s, to {} s)…",
                           culture.Format(exposures.front(), "0.#"), culture.Format(exposures.back(), "0.#"),
                           culture.Format(reference, "0.#")));
    }
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        const double e = panel->Panel->ExposurePerFrame();
        if (e <= 0) {
            continue;
        }
        const double k = std::clamp(reference / e, MinExposureScale, MaxExposureScale);
        if (std::abs(k - 1) < NegligibleScale) {
            continue;
        }
        for (std::vector<float>& plane : panel->Planes) {
            for (float& value : plane) {
                if (std::isfinite(value) && value != 0) {
                    value = static_cast<float>(value * k);
                }
            }
        }
    }
}

// Works in three steps: a dark level per cell, a Gaussian-weighted mean over neighbouring cells,
// then bilinear interpolation at each pixel. A low quantile, unlike a mean, is hardly lifted by
// bright star pixels while they fill a small part of the cell.
std::vector<float> StarFreeBackgroundEnvelope(std::span<const float> plane, std::span<const float> weight, int width,
                                              int height) {
    // At least two cells each way, because the interpolation reads a cell and its right and lower
    // neighbours. A width of 100 gives 147 / 48 = 3 cells.
    const int gx = std::max(2, (width + EnvelopeCell - 1) / EnvelopeCell);
    const int gy = std::max(2, (height + EnvelopeCell - 1) / EnvelopeCell);
    std::vector<double> levels(static_cast<std::size_t>(gx) * gy, 0.0);
    // Bytes, not bits: the cells are filled in parallel, and bits of one word cannot be written apart.
    std::vector<char> valid(levels.size(), 0);
    tbb::parallel_for(0, gx * gy, [&](int cell) {
        const int cx = cell % gx;
        const int cy = cell / gx;
        // Multiplying before dividing lets neighbouring cells share a border without gap or
        // overlap: a width of 100 in 3 cells splits at 33 and 66. The 64-bit type keeps the
        // products from overflowing.
        const std::int64_t x0 = std::int64_t{cx} * width / gx;
        const std::int64_t x1 = std::int64_t{cx + 1} * width / gx;
        const std::int64_t y0 = std::int64_t{cy} * height / gy;
        const std::int64_t y1 = std::int64_t{cy + 1} * height / gy;
        std::vector<float> samples;
        for (std::int64_t y = y0; y < y1; y += 2) {
            for (std::int64_t x = x0; x < x1; x += 2) {
                const std::size_t i = Index(x, y, width);
                if (std::isfinite(plane[i]) && weight[i] > EnvelopeWeight) {
                    samples.push_back(plane[i]);
                }
            }
        }
        // A cell with fewer than 8 usable samples stays invalid. The offset is below the sample
        // count, so the iterator stays short of the end: 576 samples give index 172.
        if (samples.size() >= EnvelopeSamples) {
            const auto at =
                samples.begin() + static_cast<std::ptrdiff_t>(EnvelopeQuantile * static_cast<double>(samples.size()));
            std::nth_element(samples.begin(), at, samples.end(), NanOrder{});
            levels[static_cast<std::size_t>(cell)] = *at;
            valid[static_cast<std::size_t>(cell)] = 1;
        }
    });
    std::vector<double> smooth(levels.size(), 0.0);
    for (int cy = 0; cy < gy; ++cy) {
        for (int cx = 0; cx < gx; ++cx) {
            double sum = 0;
            double total = 0;
            for (int dy = -SmoothReach; dy <= SmoothReach; ++dy) {
                for (int dx = -SmoothReach; dx <= SmoothReach; ++dx) {
                    const int x = cx + dx;
                    const int y = cy + dy;
                    // Invalid cells add neither level nor weight, so they do not darken their
                    // neighbours and are themselves filled from them. A cell with no valid one
                    // within two steps gets 0.
                    if (x < 0 || y < 0 || x >= gx || y >= gy || !valid[static_cast<std::size_t>(y) * gx + x]) {
                        continue;
                    }
                    // The weight falls from 1 at the cell itself to 0.67 for a direct neighbour
                    // and 0.04 at the far corner.
                    const double w = std::exp(-(dx * dx + dy * dy) / SmoothSpread);
                    sum += w * levels[static_cast<std::size_t>(y) * gx + x];
                    total += w;
                }
            }
            smooth[static_cast<std::size_t>(cy) * gx + cx] = total > 0 ? sum / total : 0;
        }
    }
    std::vector<float> envelope(static_cast<std::size_t>(std::int64_t{width} * height), 0.0f);
    tbb::parallel_for(0, height, [&](int y) {
        // Places the pixel centre between cell centres and holds the level flat beyond the
        // outermost ones. With 96 rows and 2 cells, row 95 gives 1.49, clamped to 1; y0 is then
        // held at 0 and fy becomes 1, so cell row y0 + 1 exists and is taken whole.
        const double gyPos = std::clamp((y + 0.5) * gy / height - 0.5, 0.0, gy - 1.0);
        const int y0 = std::min(static_cast<int>(gyPos), gy - 2);
        const double fy = gyPos - y0;
        for (int x = 0; x < width; ++x) {
            const std::size_t i = Index(x, y, width);
            if (!(weight[i] > 0)) {
                continue;
            }
            const double gxPos = std::clamp((x + 0.5) * gx / width - 0.5, 0.0, gx - 1.0);
            const int x0 = std::min(static_cast<int>(gxPos), gx - 2);
            const double fx = gxPos - x0;
            const auto cell = [&](int cx, int cy) { return smooth[static_cast<std::size_t>(cy) * gx + cx]; };
            envelope[i] = static_cast<float>((cell(x0, y0) * (1 - fx) + cell(x0 + 1, y0) * fx) * (1 - fy) +
                                             (cell(x0, y0 + 1) * (1 - fx) + cell(x0 + 1, y0 + 1) * fx) * fy);
        }
    });
    return envelope;
}

std::vector<float> ComposeChannel(std::span<const std::shared_ptr<WarpedPanel>> warped, int channel, int width,
                                  int height, bool multiBand, std::stop_token stop) {
    const auto size = static_cast<std::size_t>(std::int64_t{width} * height);
    // A mono panel in a colour mosaic gives its one plane to every channel.
    const auto planeOf = [channel](const WarpedPanel& panel) -> const std::vector<float>& {
        return panel.Planes[std::min<std::size_t>(static_cast<std::size_t>(channel), panel.Planes.size() - 1)];
    };
    // With one panel the sharp and the wide blend of its envelope are equal, so the correction
    // would cancel out.
    const bool bands = multiBand && warped.size() >= 2;
    // The panels' envelopes are made side by side: each one's last pass is parallel, but its cells' and its
    // smoothing's are short.
    std::vector<std::vector<float>> envelopes(bands ? warped.size() : 0);
    if (bands) {
        ThrowIfStopped(stop);
        tbb::parallel_for(std::size_t{0}, warped.size(), [&](std::size_t p) {
            const WarpedPanel& panel = *warped[p];
            envelopes[p] = StarFreeBackgroundEnvelope(planeOf(panel), panel.Weight, panel.Width, panel.Height);
        });
    }
    std::vector<float> result(size, 0.0f);
    // Canvas rows are composed apart, each from the rows of the panels that cross it, in the panels' order: the sums
    // of a row fit in the cache, where sums over the whole canvas would be gigabytes written and read again.
    StopBoundContext context(stop);
    tbb::parallel_for(
        tbb::blocked_range<int>(0, height),
        [&](const tbb::blocked_range<int>& rows) {
            std::vector<double> sum(static_cast<std::size_t>(width));
            std::vector<double> total(static_cast<std::size_t>(width));
            std::vector<double> wideSum(bands ? static_cast<std::size_t>(width) : 0);
            std::vector<double> wideTotal(bands ? static_cast<std::size_t>(width) : 0);
            // Calls add(local index, canvas column) for every pixel the panel lays on canvas row y.
            const auto across = [&](const WarpedPanel& panel, int y, const auto& add) {
                const std::int64_t row = std::int64_t{y} - panel.Y0;
                if (row < 0 || row >= panel.Height) {
                    return;
                }
                // Clips the panel to the canvas: X0 = -10 with 100 columns on a canvas 60 wide
                // walks columns 10 to 69, which land on 0 to 59. A panel wholly to one side gives
                // an empty loop.
                const int first = std::max(0, -panel.X0);
                const int last = std::min(panel.Width, width - panel.X0);
                for (int column = first; column < last; ++column) {
                    add(Index(column, row, panel.Width), static_cast<std::size_t>(panel.X0 + column));
                }
            };
            for (int y = rows.begin(); y != rows.end(); ++y) {
                std::fill(sum.begin(), sum.end(), 0.0);
                std::fill(total.begin(), total.end(), 0.0);
                for (const std::shared_ptr<WarpedPanel>& panel : warped) {
                    const std::vector<float>& plane = planeOf(*panel);
                    across(*panel, y, [&](std::size_t local, std::size_t x) {
                        const double w = panel->Weight[local];
                        const float v = plane[local];
                        if (w > 0 && std::isfinite(v)) {
                            // Squaring favours the stronger panel: weights 1 and 0.25 count as 1
                            // and 0.0625, so values 0.10 and 0.20 blend to about 0.106.
                            sum[x] += v * w * w;
                            total[x] += w * w;
                        }
                    });
                }
                float* out = result.data() + Index(0, y, width);
                for (int x = 0; x < width; ++x) {
                    if (total[x] > EmptyWeight) {
                        out[x] = std::max(ResultFloor, static_cast<float>(sum[x] / total[x]));
                    }
                }
                if (!bands) {
                    continue;
                }
                // The row buffers are used again for the envelopes, so the first blend must
                // already be stored in out.
                std::fill(sum.begin(), sum.end(), 0.0);
                std::fill(total.begin(), total.end(), 0.0);
                std::fill(wideSum.begin(), wideSum.end(), 0.0);
                std::fill(wideTotal.begin(), wideTotal.end(), 0.0);
                for (std::size_t p = 0; p < warped.size(); ++p) {
                    const WarpedPanel& panel = *warped[p];
                    const std::vector<float>& envelope = envelopes[p];
                    across(panel, y, [&](std::size_t local, std::size_t x) {
                        const double w = panel.Weight[local];
                        const float b = envelope[local];
                        if (w > 0 && std::isfinite(b)) {
                            // The square root evens the weights out: 1 and 0.25 now count as 1 and
                            // 0.5, so envelopes of 0.10 and 0.20 blend to about 0.133.
                            const double wide = std::sqrt(w);
                            wideSum[x] += b * wide;
                            wideTotal[x] += wide;
                            sum[x] += b * w * w;
                            total[x] += w * w;
                        }
                    });
                }
                for (int x = 0; x < width; ++x) {
                    if (out[x] > 0 && wideTotal[x] > BandWeight && total[x] > BandWeight) {
                        // Takes the sharply blended sky out and puts the widely blended one in,
                        // leaving detail as it was. With the numbers above the pixel rises by
                        // about 0.027.
                        out[x] = std::max(ResultFloor,
                                          static_cast<float>(out[x] + wideSum[x] / wideTotal[x] - sum[x] / total[x]));
                    }
                }
            }
        },
        context.Context());
    // A cancelled TBB loop returns normally with rows left undone, so this check has to stand
    // between the loop and the return.
    context.ThrowIfStopped();
    return result;
}

} // namespace halvorn::MosaicStitcher
