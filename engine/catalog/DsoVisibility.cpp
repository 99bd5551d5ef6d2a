/*
 * Decides which marked objects can be seen in a rendered preview. The preview is first averaged
 * down to a grid of brightness cells, then each mark is mapped onto that grid and the cells of its
 * disc are compared with those of a surrounding ring. The grid can be built once and tested
 * against many lists of marks, provided the scale passed along matches its reduction. Whatever
 * cannot be measured counts as visible, so a mark is hidden only on evidence.
 */
#include "catalog/DsoVisibility.h"

#include "common/GaussianSigmaPerMad.h"
#include "measure/Stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

// Limits on the disc radius in cells: the lower one gives tiny objects a disc that still covers
// several cells, the upper one bounds the area examined for huge ones.
constexpr double SmallestInnerCells = 2.5;
constexpr double LargestInnerCells = 90;
// The ring is sampled with about this many cells across its diameter, whatever the object's size.
constexpr double SamplesAcross = 80;
constexpr size_t MinInner = 4;
constexpr size_t MinRing = 8;

// Compares the disc around (c, r) with its ring twice: first by mean level, then by the single
// brightest cell, so that a small bright core counts even when the mean hides it.
bool StandsOut(const PreviewLuminance& luminance, double c, double r, double sizePx, double scale) {
    const double inner = std::clamp(0.5 * sizePx * scale, SmallestInnerCells, LargestInnerCells);
    // Cells between the disc's edge and ringFrom belong to neither group, which keeps an object's
    // faint rim out of the background. An inner radius of 10 gives a ring from 13.5 to 23 cells.
    const double ringFrom = 1.25 * inner + 1;
    const double ringTo = 1.9 * inner + 4;
    // The largest disc, 90 cells, has a ring reaching 175, so 350 / 80 gives a step of 4; small
    // discs give 0 here and are raised to 1, without which the loops would never advance.
    const int step = std::max(1, static_cast<int>(std::floor(2 * ringTo / SamplesAcross)));
    const int firstColumn = std::max(0, static_cast<int>(std::floor(c - ringTo)));
    const int lastColumn = std::min(luminance.Width - 1, static_cast<int>(std::ceil(c + ringTo)));
    const int firstRow = std::max(0, static_cast<int>(std::floor(r - ringTo)));
    const int lastRow = std::min(luminance.Height - 1, static_cast<int>(std::ceil(r + ringTo)));
    std::vector<double> innerSamples;
    std::vector<double> ringSamples;
    for (int row = firstRow; row <= lastRow; row += step) {
        for (int column = firstColumn; column <= lastColumn; column += step) {
            const double distance = std::hypot(column - c, row - r);
            const double value = luminance.Pixels[static_cast<size_t>(row) * luminance.Width + column];
            if (distance <= inner) {
                innerSamples.push_back(value);
            } else if (distance >= ringFrom && distance <= ringTo) {
                ringSamples.push_back(value);
            }
        }
    }
    // Near the grid's border or on a small grid too few cells may remain for a fair comparison, so
    // the object is kept.
    if (innerSamples.size() < MinInner || ringSamples.size() < MinRing) {
        return true;
    }
    // A median is little moved by a few bright stars in the ring, where a mean would be pulled up
    // by them.
    const double background = Stats::UpperMedian(ringSamples);
    std::vector<double> deviations;
    deviations.reserve(ringSamples.size());
    for (const double value : ringSamples) {
        deviations.push_back(std::abs(value - background));
    }
    // The floor of half a brightness level keeps a perfectly flat ring, whose deviations are all
    // zero, from yielding zero noise.
    const double sigma = std::max(0.5, GaussianSigmaPerMad * Stats::UpperMedian(deviations));
    double sum = 0;
    double brightest = innerSamples.front();
    for (const double value : innerSamples) {
        sum += value;
        brightest = std::max(brightest, value);
    }
    const double count = static_cast<double>(innerSamples.size());
    // Averaging more cells lowers the threshold, but only up to 25 of them. With a sigma of 10, a
    // disc of 4 cells must differ by 15 levels and one of 100 cells by 6; the difference never
    // needs to be less than 2.5.
    const double threshold = std::max(2.5, 3 * sigma / std::sqrt(std::min(25.0, count)));
    if (std::abs(sum / count - background) > threshold) {
        return true;
    }
    // Only a brighter cell counts here, unlike the mean test, which also accepts dark objects. A
    // sigma of 1 asks for more than 12 levels, a sigma of 5 for more than 30.
    return brightest - background > std::max(12.0, 6 * sigma);
}

} // namespace

std::string PreviewLuminance::ToString() const {
    return fmt::format("PreviewLuminance({} x {} cells, Reduction={})", Width, Height, Reduction);
}

PreviewLuminance DsoVisibility::Luminance(const PreviewImage& preview, int maxCells) {
    if (maxCells < 1) {
        throw std::invalid_argument(fmt::format("The luminance grid needs at least 1 cell, not {}", maxCells));
    }
    const int w = std::max(0, preview.Width);
    const int h = std::max(0, preview.Height);
    if (preview.Pixels.size() != static_cast<size_t>(w) * h * 4) {
        throw std::invalid_argument(fmt::format("The preview's {} bytes do not hold {} x {} pixels",
                                                preview.Pixels.size(), preview.Width, preview.Height));
    }
    // Rounding up keeps the longer side within maxCells: 4100 pixels at 1000 cells give k = 5 and
    // 820 cells. Pixels left over at the right or bottom, fewer than k, belong to no cell.
    const int k = std::max(1, static_cast<int>(std::ceil(static_cast<double>(std::max(w, h)) / maxCells)));
    PreviewLuminance luminance{.Pixels = {}, .Width = std::max(1, w / k), .Height = std::max(1, h / k), .Reduction = k};
    luminance.Pixels.resize(static_cast<size_t>(luminance.Width) * luminance.Height);
    // Three colour bytes from each of k x k pixels, so the quotient is at most 255 and fits the
    // byte it is stored in.
    const long long divisor = 3LL * k * k;
    for (int cellRow = 0; cellRow < luminance.Height; ++cellRow) {
        for (int cellColumn = 0; cellColumn < luminance.Width; ++cellColumn) {
            long long sum = 0;
            // A preview smaller than one cell leaves the rest of the cell dark.
            for (int y = cellRow * k; y < std::min(h, (cellRow + 1) * k); ++y) {
                for (int x = cellColumn * k; x < std::min(w, (cellColumn + 1) * k); ++x) {
                    const size_t at = (static_cast<size_t>(y) * w + x) * 4;
                    sum += preview.Pixels[at] + preview.Pixels[at + 1] + preview.Pixels[at + 2];
                }
            }
            luminance.Pixels[static_cast<size_t>(cellRow) * luminance.Width + cellColumn] =
                static_cast<std::uint8_t>(sum / divisor);
        }
    }
    return luminance;
}

std::vector<bool> DsoVisibility::Visible(const PreviewLuminance& luminance, std::span<const DsoMark> marks,
                                         int sensorHeight, double scale) {
    // Negative sizes are refused before the product, since converting them to size_t would wrap to
    // huge values.
    if (luminance.Width < 0 || luminance.Height < 0 ||
        luminance.Pixels.size() != static_cast<size_t>(luminance.Width) * luminance.Height) {
        throw std::invalid_argument(fmt::format("The luminance grid's {} bytes do not hold {} x {} cells",
                                                luminance.Pixels.size(), luminance.Width, luminance.Height));
    }
    std::vector<bool> visible;
    visible.reserve(marks.size());
    for (const auto& mark : marks) {
        const double c = (mark.X + 0.5) * scale;
        // Turns rows counted from the bottom into rows from the top: with 100 picture rows and a
        // scale of 0.1, Y = 0 lands at 9.95 and Y = 99 at 0.05.
        const double r = (sensorHeight - mark.Y - 0.5) * scale;
        const double innerCells = 0.5 * mark.SizePx * scale;
        // Positions and sizes that are not finite cannot be placed on the grid; the mark keeps its place.
        const bool testable = std::isfinite(c) && std::isfinite(r) && std::isfinite(innerCells) && c >= 0 && r >= 0 &&
                              c < luminance.Width && r < luminance.Height;
        // The order matters: StandsOut converts positions to int and relies on a finite centre
        // inside the grid.
        visible.push_back(!testable || StandsOut(luminance, c, r, mark.SizePx, scale));
    }
    return visible;
}

} // namespace halvorn
