/*
 * Derives the stretch curve of a stars layer from its own luminance samples. A colour layer with
 * enough signal first has a per-channel pedestal subtracted, which changes its planes, so the
 * sample is taken again before any statistic is read. Black and white points come from percentiles
 * of the positive signal and from a floor and noise measured in the darkest cells. The curve is
 * then solved so that a chosen signal level lands on a target brightness, as a midtone transfer or
 * as a hyperbolic curve.
 */
#include "edit/EditPipeline.h"

#include "common/GaussianSigmaPerMad.h"
#include "edit/SkyCells.h"

#include <algorithm>
#include <cmath>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

// The positive luminances of a sample after its first entry (the peak), ascending.
std::vector<float> StarSignal(const std::vector<float>& sample) {
    std::vector<float> values;
    values.reserve(sample.size());
    // The sample must hold at least its peak, or begin() + 1 passes the end. NaN fails v > 0,
    // which keeps the sort's ordering valid.
    std::copy_if(sample.begin() + 1, sample.end(), std::back_inserter(values), [](float v) { return v > 0; });
    std::sort(values.begin(), values.end());
    return values;
}

// Needs a non-empty list and q below 1. The index is cut down, not interpolated: q 0.65 of 16
// values reads index 10.
float At(const std::vector<float>& sorted, double q) {
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size()))];
}

} // namespace

Stretch::Curve EditPipeline::FitStars(EditLayer& stars, const LayerLook& look) {
    const Held held(*this);
    std::vector<float> sample = LuminanceSample(stars, true);
    std::vector<float> signal = StarSignal(sample);
    // A colour layer first loses the residual background star removal left in it.
    if (stars.PlaneCount() == 3 && sample[0] > 0 && signal.size() >= 16) {
        // No value means the correction was not granted and the planes are unchanged; the
        // pedestals noted earlier then stay.
        if (const auto pedestals = NeutralizeStarsResidualPedestals(stars)) {
            m_notes.Pedestals = *pedestals;
            if (std::any_of(pedestals->begin(), pedestals->end(), [](double p) { return p > 0; })) {
                RefreshSharers(stars);
                sample = LuminanceSample(stars, true);
                signal = StarSignal(sample);
            }
        }
    }
    const double peak = sample[0];
    if (!(peak > 0)) {
        return Stretch::Curve{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1};
    }
    // Too few positive samples for percentiles, so the curve runs from 0 to the peak with a
    // neutral midtone.
    if (signal.size() < 16) {
        return Stretch::Curve{.Maximum = peak, .Black = 0, .Midtone = 0.5, .White = look.White};
    }
    const auto [floor, noise] = DarkStarsResidualFloor(stars);
    const double n = static_cast<double>(signal.size());
    // The share of the peak keeps blackRef above zero even when floor and noise are both 0, so
    // whiteRef can be divided by.
    const double blackRef = std::max({static_cast<double>(At(signal, 0.65)), floor + 2.5 * noise, 1e-6 * peak});
    // Up to 2000 values this reads the largest one; 10000 values read index 9995, so a few extreme
    // pixels don't set white. The factor 10 holds black to at most a tenth of white.
    const double whiteRef =
        std::max(static_cast<double>(signal[static_cast<std::size_t>(std::min(n - 1, 0.9995 * n))]), 10 * blackRef);
    const double black = std::clamp(blackRef / whiteRef, 0.0, 0.15);
    const double brightness = std::clamp(look.Brightness, 0.01, 0.9);

    // The sky noise of the picture under the stars bounds where the star signal is put.
    double skyNoise = 0;
    // When the rendered layer is the stars layer itself there is no picture beneath, and skyNoise
    // stays 0. Noise is a fraction of Maximum, so the product returns it to layer values.
    const std::shared_ptr<EditLayer> picture = RenderLayer();
    if (picture.get() != &stars && picture->Peak() > 0) {
        const Stretch::Curve sky = FitOf(LayerKind::Sky);
        skyNoise = sky.Noise > 0 && sky.Maximum > 0 ? sky.Noise * sky.Maximum : 0;
    }
    double level = std::max({signal[static_cast<std::size_t>(std::min(n - 1, 0.96 * n))] - blackRef,
                             At(signal, 0.85) - blackRef, 1e-5 * whiteRef});
    if (skyNoise > 0) {
        // The sky may move the level only within 0.35 to 2.5 times its own estimate: level 0.01
        // with sky noise 0.0005 asks for 0.003 and gets 0.0035.
        level = std::clamp(6 * skyNoise, 0.35 * level, 2.5 * level);
    }
    level = std::clamp(level / std::max(1e-6, whiteRef - blackRef), 0.0001, 0.95);
    // Brightness 0.15 gives 0.116. Above about 0.68 the cap of 0.5 holds and more brightness
    // changes nothing.
    const double target = std::clamp(0.72 * brightness + 0.008, 0.008, 0.5);
    const double white = std::clamp(look.White, 0.2, 1.0);
    const double noiseLevel = std::max(1e-6, noise / whiteRef);
    if (look.Mode == StretchMode::Mtf) {
        // The midtone transfer solved for its midtone, so that level maps to target: level 0.02
        // and target 0.116 give about 0.135.
        const double midtone =
            std::clamp(level * (1 - target) / std::max(1e-6, level - 2 * target * level + target), 1e-6, 0.999);
        return Stretch::Curve{.Maximum = whiteRef,
                              .Black = black,
                              .Midtone = midtone,
                              .White = white,
                              .Median = black,
                              .Noise = noiseLevel};
    }
    // The lower bound of 1 replaces the solver's 0.5, which it returns when the level already
    // reaches the target.
    return Stretch::Curve{.Maximum = whiteRef,
                          .Black = black,
                          .Midtone = 0.5,
                          .White = white,
                          .Median = black,
                          .Noise = noiseLevel,
                          .Beta = std::clamp(SolveStarsHyperbolicBeta(level, target), 1.0, 600.0),
                          .Toe = 0};
}

// Finds the beta where asinh(beta * x) / asinh(beta) equals t. For x below 1 the ratio grows with
// beta, so bisection works; the geometric mean suits a range from 0.5 to a million. x 0.02 and t
// 0.116 give about 23.
double EditPipeline::SolveStarsHyperbolicBeta(double x, double t) {
    if (x >= t) {
        return 0.5;
    }
    double lo = 0.5;
    double hi = 1000000;
    for (int i = 0; i < 40; ++i) {
        const double mid = std::sqrt(lo * hi);
        if (t > std::asinh(mid * x) / std::asinh(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return std::sqrt(lo * hi);
}

std::optional<std::vector<double>> EditPipeline::NeutralizeStarsResidualPedestals(EditLayer& stars) {
    if (!stars.ClaimCorrection()) {
        return std::nullopt;
    }
    const int w = stars.Width();
    const int h = stars.Height();
    // Aims at about 80000 samples a plane: 4000 x 3000 gives step 12 and 83500 samples.
    const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(w) * h / 80000)));
    EditLayer::PlaneList& planes = stars.MutablePlanes();
    EditLayer::PlaneList& previews = stars.MutablePreviewPlanes();
    std::vector<double> pedestals(planes.size(), 0.0);
    for (std::size_t p = 0; p < planes.size(); ++p) {
        std::vector<float>& plane = planes[p];
        std::vector<float> values;
        values.reserve(82000);
        for (int row = 0; row < h; row += step) {
            for (int column = 0; column < w; column += step) {
                const float value = plane[static_cast<std::size_t>(row) * w + column];
                if (std::isfinite(value) && value >= 0) {
                    values.push_back(value);
                }
            }
        }
        if (values.size() <= 63) {
            continue;
        }
        std::sort(values.begin(), values.end());
        const double p30 = At(values, 0.3);
        const double p55 = At(values, 0.55);
        const double p72 = At(values, 0.72);
        // The upper gap stands in when the lower percentiles coincide. Zeros are counted, so a
        // plane whose p72 is 0 gets no pedestal and is left alone.
        const double spread = std::max(p55 - p30, 0.75 * (p72 - p55));
        const float pedestal = static_cast<float>(p55 + GaussianSigmaPerMad * 1.8 * spread);
        if (!(pedestal > 0)) {
            continue;
        }
        pedestals[p] = pedestal;
        tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const auto& rows) {
            for (std::size_t i = static_cast<std::size_t>(rows.begin()) * w;
                 i < static_cast<std::size_t>(rows.end()) * w; ++i) {
                const float value = plane[i] - pedestal;
                plane[i] = std::isfinite(value) && value > 0 ? value : 0.0f;
            }
        });
        // The preview is binned from the corrected plane, so this must follow the subtraction,
        // which parallel_for has finished on return.
        std::vector<float>& preview = previews[p];
        const int pw = stars.PreviewWidth();
        tbb::parallel_for(tbb::blocked_range<int>(0, stars.PreviewHeight()), [&](const auto& rows) {
            for (int py = rows.begin(); py < rows.end(); ++py) {
                for (int px = 0; px < pw; ++px) {
                    preview[static_cast<std::size_t>(py) * pw + px] =
                        EditLayer::BinOne(plane, w, h, stars.Bin(), px, py, true);
                }
            }
        });
    }
    return pedestals;
}

EditPipeline::FloorAndNoise EditPipeline::DarkStarsResidualFloor(const EditLayer& stars) {
    constexpr int Cells = 8;
    const int w = stars.Width();
    const int h = stars.Height();
    const int mx = std::max(2, w / 20);
    const int my = std::max(2, h / 20);
    const int iw = std::max(1, w - 2 * mx);
    const int ih = std::max(1, h - 2 * my);
    struct Cell {
        float Level = 0;
        std::vector<float> Values;
    };
    std::vector<Cell> cells;
    for (int j = 0; j < Cells; ++j) {
        const auto [rowFirst, rowLast] = CellRange(my, ih, j, Cells, h);
        for (int i = 0; i < Cells; ++i) {
            const auto [columnFirst, columnLast] = CellRange(mx, iw, i, Cells, w);
            const double area = static_cast<double>(rowLast - rowFirst) * (columnLast - columnFirst);
            // About 500 samples a cell: 400 x 300 pixels give step 15 and 540 samples.
            const int step = std::max(1, static_cast<int>(std::sqrt(area / 500)));
            Cell cell;
            for (int row = rowFirst; row < rowLast; row += step) {
                for (int column = columnFirst; column < columnLast; column += step) {
                    const float value =
                        EditLayer::Luminance(stars.Planes(), static_cast<std::int64_t>(row) * w + column);
                    if (std::isfinite(value) && value >= 0) {
                        cell.Values.push_back(value);
                    }
                }
            }
            if (cell.Values.size() <= 23) {
                continue;
            }
            std::sort(cell.Values.begin(), cell.Values.end());
            // A low quartile ranks the cell by its background, so stars covering a small part of
            // it hardly count.
            cell.Level = At(cell.Values, 0.25);
            cells.push_back(std::move(cell));
        }
    }
    if (cells.empty()) {
        return {0, 0};
    }
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.Level < b.Level; });
    // The darkest quarter, but at least two cells if there are that many: 64 cells give 16, 5 give
    // 2.
    const std::size_t take = std::min(cells.size(), std::max<std::size_t>(2, cells.size() / 4));
    std::vector<float> pool;
    for (std::size_t c = 0; c < take; ++c) {
        const std::vector<float>& values = cells[c].Values;
        // Dropping the brightest 35 percent of each cell keeps star pixels out of the noise: 400
        // values leave 260.
        const std::size_t lowest =
            std::min(values.size(),
                     std::max<std::size_t>(12, static_cast<std::size_t>(0.65 * static_cast<double>(values.size()))));
        pool.insert(pool.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lowest));
    }
    const auto [median, sigma] = MedianAndMad(pool);
    return {median, sigma};
}

} // namespace halvorn
