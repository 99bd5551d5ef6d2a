/*
 * Works out which part of a panel's pixels a mosaic may use and blanks the rest. SharedEdges
 * projects points near each side onto the other panels, and its four flags tell
 * FindValidDataBounds on which sides to ignore steps in the sky level. FindValidDataBounds first
 * drops outer lines with bad samples, then has DetectMultiNightStepBounds tighten the result
 * unless the panel is a picture, and keeps the innermost limit on each side.
 * MaskOutsideBoundsInPlace writes NaN outside such a rectangle. The functions share no state, and
 * the measuring ones look at a sample of the pixels only.
 */
#include "mosaic/EdgeTrimming.h"

#include "common/NanOrder.h"
#include "sky/Wcs.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace halvorn::MosaicStitcher {

namespace {

// The test points of a side: three depths into the panel times five places along the side, as
// fractions of the panel's size.
constexpr double SharedDepths[] = {0.03, 0.08, 0.13};
constexpr double SharedPositions[] = {1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6};
constexpr int SharedMinPoints = 4;
constexpr double MarginFraction = 0.15;
constexpr int MinMargin = 8;
constexpr int SampleTarget = 512;
constexpr int BadShare = 100;
constexpr double MaxEdgeCrop = 0.2;
constexpr int ResamplerReach = 2;
constexpr int MinInterior = 64;
constexpr int StepSamples = 160;
constexpr int MinMeasureValues = 16;
constexpr int MinMeasureDifferences = 8;
constexpr double LevelQuantile = 0.3;
constexpr int TypicalLines = 24;
constexpr int MinTypicalLines = 5;
constexpr double LevelJump = 2.2;
// A step is where one night's frames end and the sky level jumps: every line beyond it differs, so a jump counts
// only when the next lines outward jump too (one line of about 160 samples strays now and then). Noise alone is no
// step: an edge covered by fewer frames is noisier but valid sky, and cutting it for its roughness threw away a
// third of a two-night stack's halves whatever the edge crop asked.
constexpr int ConfirmingLines = 2;
// Marks a line that could not be measured. Test for it with isfinite, since ordering comparisons
// with NaN are false.
constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

struct LineMeasure {
    double Level = NoValue;
    double Roughness = NoValue;
};

// The level and point-to-point roughness of one row (or column) between first and last, every step.
template <typename Sample> LineMeasure Measure(const Sample& sample, int first, int last, int step) {
    std::vector<double> values;
    std::vector<double> differences;
    std::optional<double> previous;
    for (int p = first; p <= last; p += step) {
        const float value = sample(p);
        if (!std::isfinite(value) || value <= 0) {
            continue;
        }
        // The difference is taken to the last usable sample, so a gap of bad pixels is bridged and
        // does not restart the chain.
        if (previous) {
            differences.push_back(std::abs(value - *previous));
        }
        values.push_back(value);
        previous = value;
    }
    // Too few samples leave both fields NaN: typical passes over such a line, and search takes it
    // as the end of the usable data.
    if (values.size() < MinMeasureValues || differences.size() < MinMeasureDifferences) {
        return {};
    }
    std::sort(values.begin(), values.end());
    std::sort(differences.begin(), differences.end());
    // The level is a low quantile because stars and other bright pixels sort to the end and hardly
    // move it: of 160 values it is the one at index 48. The roughness is the median difference, so
    // a few steep star edges do not raise it much.
    return {values[static_cast<std::size_t>(LevelQuantile * static_cast<double>(values.size()))],
            differences[differences.size() / 2]};
}

int Round(double value) {
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

SharedSides SharedEdges(const MosaicPanel& panel, std::span<const std::shared_ptr<MosaicPanel>> all) {
    SharedSides shared{false, false, false, false};
    std::vector<Wcs> others;
    std::vector<const MosaicPanel*> otherPanels;
    for (const std::shared_ptr<MosaicPanel>& other : all) {
        // A panel is told from the others by address, so the list must hold the very object passed
        // as panel; a copy of it would cover every side.
        if (other.get() != &panel && other->IsPlaceable()) {
            others.push_back(other->Plate->ToWcs());
            otherPanels.push_back(other.get());
        }
    }
    if (!panel.IsPlaceable() || others.empty()) {
        return shared;
    }
    const Wcs wcs = panel.Plate->ToWcs();
    const double w = panel.Width - 1;
    const double h = panel.Height - 1;
    for (int side = 0; side < 4; ++side) {
        int count = 0;
        for (const double d : SharedDepths) {
            for (const double p : SharedPositions) {
                // For a panel 1001 pixels wide, depth 0.03 puts the points of side 0 at x = 30 and
                // those of side 2 at x = 970.
                const PixelPoint point = side == 0   ? PixelPoint{d * w, p * h}
                                         : side == 1 ? PixelPoint{p * w, d * h}
                                         : side == 2 ? PixelPoint{(1 - d) * w, p * h}
                                                     : PixelPoint{p * w, (1 - d) * h};
                const SkyPoint sky = wcs.PixelToSky(point.X, point.Y);
                for (std::size_t k = 0; k < others.size(); ++k) {
                    const std::optional<PixelPoint> there = others[k].SkyToPixel(sky.Ra, sky.Dec);
                    // The limits are strict: a point on the other panel's outermost pixel centres
                    // does not count as covered.
                    if (there && there->X > 0 && there->X < otherPanels[k]->Width - 1 && there->Y > 0 &&
                        there->Y < otherPanels[k]->Height - 1) {
                        // One covering panel is enough; leaving the loop keeps a point from
                        // counting twice where several panels overlap.
                        ++count;
                        break;
                    }
                }
            }
        }
        shared[side] = count >= SharedMinPoints;
    }
    return shared;
}

StepBounds DetectMultiNightStepBounds(std::span<const float> plane, int width, int height, const StepBounds& bounds,
                                      int marginX, int marginY) {
    // The walks start at the margins, or further in where the bounds already are: with width 1000,
    // marginX 150 and bounds 0 to 999 they start at columns 150 and 849.
    const int innerL = std::max(bounds.Left, marginX);
    const int innerR = std::min(width - marginX - 1, bounds.Right);
    const int innerT = std::max(bounds.Top, marginY);
    const int innerB = std::min(height - marginY - 1, bounds.Bottom);
    if (!(innerL + MinInterior < innerR && innerT + MinInterior < innerB)) {
        return bounds;
    }
    const int sx = std::max(1, (innerR - innerL) / StepSamples);
    const int sy = std::max(1, (innerB - innerT) / StepSamples);
    // The coordinates are 64-bit so that y * width cannot overflow int on a large plane.
    const auto pixel = [&](std::int64_t x, std::int64_t y) { return plane[static_cast<std::size_t>(y * width + x)]; };
    const auto rowMeasure = [&](int y) { return Measure([&](int x) { return pixel(x, y); }, innerL, innerR, sx); };
    const auto columnMeasure = [&](int x) { return Measure([&](int y) { return pixel(x, y); }, innerT, innerB, sy); };

    // The median roughness of about 25 lines spread over the interior, which serves as the noise
    // unit for judging jumps. Rows and columns get their own, as they are sampled with different
    // steps. At least six measurable lines are needed.
    const auto typical = [](const auto& measure, int first, int last) -> std::optional<double> {
        std::vector<double> roughness;
        const int step = std::max(1, (last - first) / TypicalLines);
        for (int p = first; p <= last; p += step) {
            const double r = measure(p).Roughness;
            if (std::isfinite(r) && r > 0) {
                roughness.push_back(r);
            }
        }
        if (roughness.size() <= MinTypicalLines) {
            return std::nullopt;
        }
        std::sort(roughness.begin(), roughness.end());
        return roughness[roughness.size() / 2];
    };
    const std::optional<double> rowRough = typical(rowMeasure, innerT, innerB);
    const std::optional<double> colRough = typical(columnMeasure, innerL, innerR);
    if (!rowRough || !colRough) {
        return bounds;
    }
    // Walks from start towards limit, every second line, and returns the last line to keep.
    // Direction is -1 for left and top, +1 for right and bottom, so subtracting a multiple of it
    // always moves back inward. The reference level follows the walk line by line, so a smooth sky
    // gradient does not add up to a jump.
    const auto search = [](const auto& measure, int start, int limit, int direction, double rough, int low, int high,
                           int size) {
        double previous = measure(start).Level;
        const auto jumps = [&](const LineMeasure& m) {
            // With a typical roughness of 2, a level must differ from the reference by more than
            // 4.4 to jump.
            return std::isfinite(previous) && std::abs(m.Level - previous) > LevelJump * rough;
        };
        int result = limit;
        for (int p = start; direction < 0 ? p >= limit : p <= limit; p += 2 * direction) {
            const LineMeasure m = measure(p);
            // An unmeasurable line ends the data; the bound backs off four lines from it, so a
            // walk to the left that fails at column 40 returns 44.
            if (!std::isfinite(m.Level) || !std::isfinite(m.Roughness)) {
                return p - 4 * direction;
            }
            if (jumps(m)) {
                bool held = true;
                // The next lines are compared with the same reference, which has not been moved to
                // the jumped level. Moving it first would make the far side of a real step look
                // normal.
                for (int k = 1; k <= ConfirmingLines && held; ++k) {
                    const int q = p + 2 * k * direction;
                    // Past the picture's edge there is nothing left to ask, so a jump in the
                    // outermost lines stands as confirmed.
                    if (q < 0 || q >= size) {
                        break;
                    }
                    const LineMeasure next = measure(q);
                    // An unmeasurable line further out speaks for the step, not against it.
                    held = !std::isfinite(next.Level) || !std::isfinite(next.Roughness) || jumps(next);
                }
                if (held) {
                    // The bound stays six lines inside the jump, clear of the transition: a jump
                    // at column 40 on the way left gives 46, kept within the incoming bounds.
                    return std::clamp(p - 6 * direction, low, high);
                }
                result = p; // a lone line out of step: noise, and the level before it stays the reference
                continue;
            }
            result = p;
            previous = m.Level;
        }
        return result;
    };
    return StepBounds{
        .Left = search(columnMeasure, innerL, bounds.Left, -1, *colRough, bounds.Left, bounds.Right, width),
        .Top = search(rowMeasure, innerT, bounds.Top, -1, *rowRough, bounds.Top, bounds.Bottom, height),
        .Right = search(columnMeasure, innerR, bounds.Right, +1, *colRough, bounds.Left, bounds.Right, width),
        .Bottom = search(rowMeasure, innerB, bounds.Bottom, +1, *rowRough, bounds.Top, bounds.Bottom, height),
    };
}

SourceRect FindValidDataBounds(const MosaicPanel& panel, std::span<const std::span<const float>> planes, int width,
                               int height, double edgeCropFraction, const SharedSides& shared) {
    // Only the first plane is examined, so planes must not be empty; the rectangle found is meant
    // for all of them.
    const std::span<const float> plane = planes[0];
    const int marginX = std::max(MinMargin, Round(MarginFraction * width));
    const int marginY = std::max(MinMargin, Round(MarginFraction * height));
    const int stepX = std::max(1, width / SampleTarget);
    const int stepY = std::max(1, height / SampleTarget);
    const auto pixel = [&](std::int64_t x, std::int64_t y) { return plane[static_cast<std::size_t>(y * width + x)]; };
    const auto valid = [](const auto& sample, int first, int last, int step) {
        int samples = 0;
        int bad = 0;
        for (int p = first; p <= last; p += step) {
            ++samples;
            const float value = sample(p);
            bad += !std::isfinite(value) || value <= 0;
        }
        // Integer division sets the allowance: 700 samples tolerate 7 bad ones, fewer than 100
        // tolerate none.
        return samples > 0 && bad <= samples / BadShare;
    };
    const auto rowValid = [&](int y) {
        // Only the part between the margins is sampled, so that empty columns at the sides do not
        // make every row fail; columnValid does the same for columns.
        return valid([&](int x) { return pixel(x, y); }, marginX, width - marginX - 1, stepX);
    };
    const auto columnValid = [&](int x) {
        return valid([&](int y) { return pixel(x, y); }, marginY, height - marginY - 1, stepY);
    };
    const auto firstValid = [](const auto& isValid, int margin, int size) {
        for (int p = 0; p < margin && p < size; ++p) {
            if (isValid(p)) {
                return p;
            }
        }
        // No line in the margin passed, so the margin itself becomes the bound without being
        // tested. This limits the trim to 15 % of the size, or 8 lines on a small panel.
        return margin;
    };
    const auto lastValid = [](const auto& isValid, int margin, int size) {
        for (int passed = 0; passed < margin && size - 1 - passed >= 0; ++passed) {
            if (isValid(size - 1 - passed)) {
                return size - 1 - passed;
            }
        }
        return size - 1 - margin;
    };
    StepBounds simple{.Left = firstValid(columnValid, marginX, width),
                      .Top = firstValid(rowValid, marginY, height),
                      .Right = lastValid(columnValid, marginX, width),
                      .Bottom = lastValid(rowValid, marginY, height)};
    const StepBounds step =
        panel.IsPicture ? simple : DetectMultiNightStepBounds(plane, width, height, simple, marginX, marginY);
    // On a shared side the step is ignored and only the invalid lines are trimmed.
    int left = shared[0] ? simple.Left : std::max(simple.Left, step.Left);
    int top = shared[1] ? simple.Top : std::max(simple.Top, step.Top);
    int right = shared[2] ? simple.Right : std::min(simple.Right, step.Right);
    int bottom = shared[3] ? simple.Bottom : std::min(simple.Bottom, step.Bottom);
    if (panel.HasCoverage) {
        // Each coverage trim is capped at the margin, so a small covered rectangle cannot eat up
        // the panel. With width 1000 and CoverageX1 979, kr is 20 and the last column kept is 979.
        const int kl = std::min(marginX, panel.CoverageX0);
        const int kr = std::min(marginX, (width - 1) - panel.CoverageX1);
        const int kt = std::min(marginY, panel.CoverageY0);
        const int kb = std::min(marginY, (height - 1) - panel.CoverageY1);
        left = std::max(left, kl);
        right = std::min(right, (width - 1) - kr);
        // Stacks are trimmed evenly in y: the larger of the two trims serves both sides.
        const int t = std::max(kt, kb);
        top = std::max(top, t);
        bottom = std::min(bottom, (height - 1) - t);
    }
    // The crop is counted from the picture's edge and not added to the other trims; the larger one
    // wins. At width 1000 a crop of 0.05 gives X0 of at least 50 and X1 of at most 949.
    const double crop = std::clamp(edgeCropFraction, 0.0, MaxEdgeCrop);
    const int cx = Round(width * crop);
    const int cy = Round(height * crop);
    return SourceRect{
        .X0 = static_cast<double>(std::max({ResamplerReach, left + ResamplerReach, cx})),
        .Y0 = static_cast<double>(std::max({ResamplerReach, top + ResamplerReach, cy})),
        .X1 = static_cast<double>(std::min({width - 1 - ResamplerReach, right - ResamplerReach, (width - 1) - cx})),
        .Y1 = static_cast<double>(std::min({height - 1 - ResamplerReach, bottom - ResamplerReach, (height - 1) - cy})),
    };
}

void MaskOutsideBoundsInPlace(std::span<std::vector<float>> planes, int width, int height, const SourceRect& rect) {
    // Rounds inward, so only pixels whose centres lie inside the rectangle survive: X0 = 2.3 keeps
    // columns from 3, X1 = 996.7 keeps them up to 996. Both ends are inclusive.
    const int cx0 = std::clamp(static_cast<int>(std::ceil(rect.X0)), 0, width - 1);
    const int cy0 = std::clamp(static_cast<int>(std::ceil(rect.Y0)), 0, height - 1);
    const int cx1 = std::clamp(static_cast<int>(std::floor(rect.X1)), 0, width - 1);
    const int cy1 = std::clamp(static_cast<int>(std::floor(rect.Y1)), 0, height - 1);
    if (cx0 <= 0 && cy0 <= 0 && cx1 >= width - 1 && cy1 >= height - 1) {
        return;
    }
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::vector<float>& plane : planes) {
        // Each task writes its own row only, so the rows need no locking.
        tbb::parallel_for(0, height, [&](int y) {
            float* row = plane.data() + static_cast<std::size_t>(std::int64_t{y} * width);
            if (y < cy0 || y > cy1) {
                std::fill(row, row + width, nan);
                return;
            }
            std::fill(row, row + cx0, nan);
            std::fill(row + cx1 + 1, row + width, nan);
        });
    }
}

} // namespace halvorn::MosaicStitcher
