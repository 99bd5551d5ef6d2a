/*
 * Measures star colours and sky levels straight from the planes. The star path sets a noise
 * threshold and a saturation ceiling per channel, finds local maxima row by row in parallel, keeps
 * the brightest and does aperture photometry on each one in turn. Pixel access around a star is
 * mostly unchecked and relies on the margin that the search keeps from the edges. The sky
 * functions work on sampled grids, so their cost hardly grows with the frame. No state is kept
 * between calls.
 */
#include "process/StarColourMeasure.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/OperationErrors.h"
#include "edit/EditLayer.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace halvorn::StarColorCalibration {

namespace {

using Planes = std::vector<std::vector<float>>;

constexpr int SmallestSide = 32;
// One more than AnnulusRadius, so a candidate's peak test, saturation box and annulus all lie
// inside the frame. Reducing it below BoxRadius would make the unchecked reads leave the planes.
// The smallest side of 32 still leaves 4 rows and 4 columns to search.
constexpr int MarginPx = 14;
constexpr int PeakRadius = 2;     // the 5 x 5 neighbourhood of a local maximum
constexpr int BoxRadius = 5;      // the 11 x 11 box that must hold no saturated pixel
// Squared radius of the aperture, about 5.2 pixels: the offset (5, 1) with 26 is in, (5, 2) with
// 29 is out, which makes 89 pixels. It must fit in the box of BoxRadius, since only that box is
// scanned.
constexpr int ApertureSquared = 27;
// The background ring runs from 9 to 13 pixels, leaving a gap to the aperture so that less of the
// star's own light enters it.
constexpr int AnnulusInnerSquared = 81;
constexpr int AnnulusOuterSquared = 169;
constexpr int AnnulusRadius = 13;
constexpr std::size_t MostCandidates = 1500;
constexpr double DetectionNoiseUnits = 10;

struct Candidate {
    float Luminance = 0;
    int X = 0;
    int Y = 0;
};

std::size_t IndexOf(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// Rounding down gives at least about the number of samples asked for: 6000 x 4000 pixels with
// 200,000 wanted gives the root of 120, step 10 and 240,000 samples. Small frames get step 1,
// which reads every pixel.
int GridStep(int width, int height, double samples) {
    return std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(width) * height / samples))));
}

double MedianOf(std::vector<double>& values) {
    return NanOrder::UpperMedian(std::span<double>(values));
}

// Reads neighbouring rows but writes only its own list, so rows can be searched at the same time.
// The caller must keep y at least BoxRadius from the top and bottom; x is kept inside here.
std::vector<Candidate> RowCandidates(const Planes& planes, int width, int y, double threshold,
                                     const std::array<double, 3>& ceilings) {
    std::vector<Candidate> found;
    for (int x = MarginPx; x < width - MarginPx; ++x) {
        const float centre = EditLayer::Luminance(planes, static_cast<std::int64_t>(IndexOf(x, y, width)));
        // Written as a negation so that a NaN luminance is skipped too.
        if (!(centre > threshold)) {
            continue;
        }
        bool peak = true;
        for (int dy = -PeakRadius; dy <= PeakRadius && peak; ++dy) {
            for (int dx = -PeakRadius; dx <= PeakRadius; ++dx) {
                if (dx == 0 && dy == 0) {
                    continue;
                }
                const float other =
                    EditLayer::Luminance(planes, static_cast<std::int64_t>(IndexOf(x + dx, y + dy, width)));
                // Of equal neighbours only the first in raster order counts, so a flat top gives one star.
                const bool earlier = dy < 0 || (dy == 0 && dx < 0);
                // Comparisons with a NaN neighbour are false, so a pixel without data does not
                // rule out a peak beside it.
                if (other > centre || (other == centre && earlier)) {
                    peak = false;
                    break;
                }
            }
        }
        if (!peak) {
            continue;
        }
        bool saturated = false;
        for (int dy = -BoxRadius; dy <= BoxRadius && !saturated; ++dy) {
            for (int dx = -BoxRadius; dx <= BoxRadius && !saturated; ++dx) {
                const std::size_t i = IndexOf(x + dx, y + dy, width);
                for (int c = 0; c < 3; ++c) {
                    // One channel at its ceiling is enough to drop the star, because a clipped
                    // channel would falsify the colour ratios.
                    if (planes[c][i] >= ceilings[c]) {
                        saturated = true;
                        break;
                    }
                }
            }
        }
        if (!saturated) {
            found.push_back({centre, x, y});
        }
    }
    return found;
}

// Sums each channel over the aperture above its local background and returns the centroid, R/G,
// B/G and the green flux. None when a channel has no positive flux.
std::optional<StarColorSample> Measure(const Planes& planes, int width, int height, const Candidate& candidate,
                                       double sky) {
    std::array<double, 3> flux{};
    for (int c = 0; c < 3; ++c) {
        std::vector<double> ring;
        ring.reserve(256);
        for (int dy = -AnnulusRadius; dy <= AnnulusRadius; ++dy) {
            for (int dx = -AnnulusRadius; dx <= AnnulusRadius; ++dx) {
                const int r2 = dx * dx + dy * dy;
                const int x = candidate.X + dx;
                const int y = candidate.Y + dy;
                if (r2 >= AnnulusInnerSquared && r2 <= AnnulusOuterSquared && x >= 0 && x < width && y >= 0 &&
                    y < height) {
                    ring.push_back(planes[c][IndexOf(x, y, width)]);
                }
            }
        }
        // NanOrder gives NaN a defined place; with a plain less-than, NaN values would break the
        // ordering that std::sort requires.
        std::sort(ring.begin(), ring.end(), NanOrder{});
        // The 35 % point rather than the median, so neighbouring stars in the ring raise the
        // background less. With 200 ring pixels this is index 70; the index stays below the size
        // for a ring that is not empty.
        const double background =
            ring.empty() ? 0.0 : ring[static_cast<std::size_t>(std::floor(0.35 * static_cast<double>(ring.size())))];
        for (int dy = -BoxRadius; dy <= BoxRadius; ++dy) {
            for (int dx = -BoxRadius; dx <= BoxRadius; ++dx) {
                if (dx * dx + dy * dy <= ApertureSquared) {
                    flux[c] += planes[c][IndexOf(candidate.X + dx, candidate.Y + dy, width)] - background;
                }
            }
        }
    }
    // Negated tests also reject NaN flux, and a positive green flux makes the divisions below
    // valid.
    if (!(flux[0] > 0) || !(flux[1] > 0) || !(flux[2] > 0)) {
        return std::nullopt;
    }
    double weights = 0;
    double sumX = 0;
    double sumY = 0;
    for (int dy = -PeakRadius; dy <= PeakRadius; ++dy) {
        for (int dx = -PeakRadius; dx <= PeakRadius; ++dx) {
            const int x = candidate.X + dx;
            const int y = candidate.Y + dy;
            // Pixels below the sky get no weight, which keeps the centroid within the 5 x 5 patch.
            // With 0.0 as the first argument, std::max also returns 0 for a NaN luminance.
            const double w = std::max(
                0.0, EditLayer::Luminance(planes, static_cast<std::int64_t>(IndexOf(x, y, width))) - sky);
            weights += w;
            sumX += w * x;
            sumY += w * y;
        }
    }
    const double cx = weights > 0 ? sumX / weights : candidate.X;
    const double cy = weights > 0 ? sumY / weights : candidate.Y;
    return StarColorSample{cx, cy, flux[0] / flux[1], flux[2] / flux[1], flux[1]};
}

} // namespace

SkyNoise SkyOf(const Planes& planes, int width, int height) {
    const int step = GridStep(width, height, 200'000);
    std::vector<double> samples;
    for (int y = 0; y < height; y += step) {
        for (int x = 0; x < width; x += step) {
            const double value = EditLayer::Luminance(planes, static_cast<std::int64_t>(IndexOf(x, y, width)));
            if (std::isfinite(value) && value != 0) {
                samples.push_back(value);
            }
        }
    }
    // Too little data is reported as NaN, which fails the noise > 0 test in MeasureStarList.
    if (samples.size() < 100) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    const double sky = MedianOf(samples);
    // Overwrites the samples with their distances from the median; their order no longer matters,
    // so the same vector serves for both medians.
    for (double& value : samples) {
        value = std::abs(value - sky);
    }
    return {sky, GaussianSigmaPerMad * MedianOf(samples)};
}

double SaturationCeiling(std::span<const float> plane, int width, int height, double max) {
    const int step = GridStep(width, height, 250'000);
    std::vector<double> samples;
    for (int y = 0; y < height; y += step) {
        for (int x = 0; x < width; x += step) {
            const double value = plane[IndexOf(x, y, width)];
            if (std::isfinite(value) && value > 0) {
                samples.push_back(value);
            }
        }
    }
    // Too few samples for a percentile near the top, so the largest value alone sets the ceiling.
    if (samples.size() < 100) {
        return 0.85 * max;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    // With up to 10,000 samples the index is the last one, so p is the largest sample; with
    // 250,000 about 25 samples lie above it.
    const double p = samples[std::min(static_cast<std::size_t>(std::floor(0.9999 * static_cast<double>(n))), n - 1)];
    // For max 1: p = 0.6 gives 0.75 and a ceiling of 0.6375; p = 0.4 gives 0.5, raised to 0.65,
    // and a ceiling of 0.5525; p = 0.9 is capped at 1 and gives 0.85.
    return 0.85 * std::max(0.65 * max, std::min(max, 1.25 * p));
}

double ChannelSky(const Planes& planes, int channel, int width, int height) {
    const int my = std::max(2, height / 20);
    const int mx = std::max(2, width / 20);
    const int ih = std::max(1, height - 2 * my);
    const int iw = std::max(1, width - 2 * mx);
    // Needs all three channels whichever one is asked for, so calls for red, green and blue sample
    // the same pixels.
    const auto counts = [&](std::size_t i) {
        const float r = planes[0][i];
        const float g = planes[1][i];
        const float b = planes[2][i];
        return std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && !(r == 0 && g == 0 && b == 0);
    };
    std::vector<std::pair<double, double>> cells;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            // Each cell ends where the next begins, so integer rounding leaves neither gaps nor
            // overlaps between cells.
            const int y0 = my + ih * i / 8;
            const int y1 = std::min(height, my + ih * (i + 1) / 8);
            const int x0 = mx + iw * j / 8;
            const int x1 = std::min(width, mx + iw * (j + 1) / 8);
            const int step = GridStep(x1 - x0, y1 - y0, 500);
            std::vector<double> brightest;
            std::vector<double> levels;
            for (int y = y0; y < y1; y += step) {
                for (int x = x0; x < x1; x += step) {
                    const std::size_t index = IndexOf(x, y, width);
                    if (counts(index)) {
                        // Cells are ranked by the brightest channel, not by the requested one. The
                        // ranking is therefore the same for each channel, and the three skies come
                        // from the same places.
                        brightest.push_back(std::max({planes[0][index], planes[1][index], planes[2][index]}));
                        levels.push_back(planes[channel][index]);
                    }
                }
            }
            if (brightest.size() >= 24) {
                std::sort(brightest.begin(), brightest.end());
                std::sort(levels.begin(), levels.end());
                // The lower quartile lies under most star light in the cell. Both lists have the
                // same length, but each is sorted by itself, so the two values need not belong to
                // one pixel.
                const auto quarter = static_cast<std::size_t>(std::floor(0.25 * static_cast<double>(levels.size())));
                cells.emplace_back(brightest[quarter], levels[quarter]);
            }
        }
    }
    if (cells.size() >= 8) {
        // Compares the rank value alone and keeps grid order for ties. Comparing whole pairs would
        // break ties by the channel's level and could pick other cells for another channel.
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The very darkest cells are left out, so one odd dark patch cannot set the sky. All 64
        // cells give skip 4 and take 6, averaging indices 4 to 9; the minimum of 8 cells gives
        // skip 1 and take 2.
        const std::size_t skip = std::max<std::size_t>(1, cells.size() / 16);
        const std::size_t take = std::max<std::size_t>(2, cells.size() / 10);
        double sum = 0;
        std::size_t taken = 0;
        for (std::size_t k = skip; k < cells.size() && taken < take; ++k, ++taken) {
            sum += cells[k].second;
        }
        return taken > 0 ? sum / static_cast<double>(taken) : 0.0;
    }
    const int step = GridStep(width, height, 200'000);
    std::vector<double> values;
    for (int y = 0; y < height; y += step) {
        for (int x = 0; x < width; x += step) {
            const std::size_t index = IndexOf(x, y, width);
            // Looser than the test for the cells: only the requested channel has to be finite
            // here.
            const bool empty = planes[0][index] == 0 && planes[1][index] == 0 && planes[2][index] == 0;
            if (!empty && std::isfinite(planes[channel][index])) {
                values.push_back(planes[channel][index]);
            }
        }
    }
    return values.empty() ? 0.0 : MedianOf(values);
}

std::optional<std::vector<StarColorSample>> MeasureStarList(const Planes& planes, int width, int height,
                                                            bool isStars, double sky, double noise,
                                                            std::stop_token stop) {
    if (planes.size() != 3 || width < SmallestSide || height < SmallestSide) {
        return std::nullopt;
    }
    // Catches zero, negative and NaN noise from the caller and measures sky and noise again on
    // these planes.
    if (!(noise > 0)) {
        const SkyNoise measured = SkyOf(planes, width, height);
        sky = measured.Sky;
        noise = measured.Noise;
        if (!(noise > 0)) {
            return std::nullopt;
        }
    }
    std::array<double, 3> ceilings{};
    for (int c = 0; c < 3; ++c) {
        // The maximum covers the whole plane, not a grid, so SaturationCeiling gets the true peak.
        // A plane with nothing above 0 ends with a ceiling of 0, and its zeros then count as
        // saturated.
        double max = 0;
        for (const float value : planes[c]) {
            if (std::isfinite(value)) {
                max = std::max(max, static_cast<double>(value));
            }
        }
        ceilings[c] = SaturationCeiling(planes[c], width, height, max);
    }
    const double skyLevel = isStars ? 0.0 : sky;
    // With sky 0.1 and noise 0.002 a peak must exceed 0.12, or 0.02 in a stars layer.
    const double threshold = skyLevel + DetectionNoiseUnits * noise;

    const int firstRow = MarginPx;
    const int endRow = height - MarginPx;
    // One slot per row: each task writes its own slots without a lock, and joining them in row
    // order makes the list independent of scheduling.
    std::vector<std::vector<Candidate>> rows(static_cast<std::size_t>(std::max(0, endRow - firstRow)));
    tbb::parallel_for(tbb::blocked_range<int>(firstRow, std::max(firstRow, endRow)), [&](const auto& range) {
        for (int y = range.begin(); y != range.end(); ++y) {
            if (stop.stop_requested()) {
                return;
            }
            rows[static_cast<std::size_t>(y - firstRow)] = RowCandidates(planes, width, y, threshold, ceilings);
        }
    });
    // Must come before the rows are used, since tasks that saw the stop left their rows empty.
    if (stop.stop_requested()) {
        throw Cancelled();
    }
    std::vector<Candidate> candidates;
    for (const std::vector<Candidate>& row : rows) {
        candidates.insert(candidates.end(), row.begin(), row.end());
    }
    // Stable, so equally bright candidates stay in raster order and the cut at MostCandidates
    // picks the same ones on each run.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.Luminance > b.Luminance; });
    if (candidates.size() > MostCandidates) {
        candidates.resize(MostCandidates);
    }
    if (candidates.size() < FewestStars) {
        return std::nullopt;
    }
    std::vector<StarColorSample> samples;
    for (const Candidate& candidate : candidates) {
        if (stop.stop_requested()) {
            throw Cancelled();
        }
        if (const std::optional<StarColorSample> sample = Measure(planes, width, height, candidate, skyLevel)) {
            samples.push_back(*sample);
        }
    }
    // Checked again, because Measure may have dropped candidates without positive flux.
    if (samples.size() < FewestStars) {
        return std::nullopt;
    }
    return samples;
}

} // namespace halvorn::StarColorCalibration
