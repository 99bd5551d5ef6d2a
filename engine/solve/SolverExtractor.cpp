#include "solve/SolverExtractor.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "solve/SolverExtractorBackground.h"
#include "solve/SolverExtractorFlood.h"
#include "solve/SolverExtractorKnots.h"

#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <limits>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

constexpr int MinimumSide = 16;
constexpr double DefaultSigma = 5;
constexpr double LargestSigma = 1e9;
constexpr int SmallestTile = 4;
constexpr int LargestTile = 65536;
constexpr double ClipSigmas = 3;
// A binned pixel of at least this fraction of the picture's largest binned value is saturated; the flux of a
// saturated star is estimated from its pixels above the lower fraction.
constexpr double SaturatedFraction = 0.98;
constexpr double CoreFraction = 0.9;
constexpr int BackgroundRing = 4; // the local background is read on a ring this far outside the star's box
constexpr int CentroidMargin = 2; // the centroid box is the star's box grown by this much

// A threshold as the unsigned pixel level it is compared with: truncated, negatives (and NaN) as 0.
std::uint32_t ToLevel(double value) {
    if (!(value > 0)) {
        return 0;
    }
    return value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(value);
}

struct Binned {
    std::vector<std::uint32_t> Values;
    int Width = 0;
    int Height = 0;

    std::uint32_t At(int x, int y) const { return Values[static_cast<std::size_t>(y) * Width + x]; }
};

// Sums each 2x2 block; an odd last row or column is dropped. Every row is written by one work item.
Binned Bin(std::span<const std::uint16_t> pixels, int width, int height) {
    Binned binned{.Values = {}, .Width = width / 2, .Height = height / 2};
    binned.Values.resize(static_cast<std::size_t>(binned.Width) * binned.Height);
    tbb::parallel_for(tbb::blocked_range<int>(0, binned.Height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y) {
            const std::uint16_t* low = pixels.data() + static_cast<std::size_t>(2 * y) * width;
            const std::uint16_t* high = low + width;
            std::uint32_t* out = binned.Values.data() + static_cast<std::size_t>(y) * binned.Width;
            for (int x = 0; x < binned.Width; ++x) {
                out[x] = static_cast<std::uint32_t>(low[2 * x]) + low[2 * x + 1] + high[2 * x] + high[2 * x + 1];
            }
        }
    });
    return binned;
}

// What every measurement of one picture shares.
class Measurer {
public:
    Measurer(const Binned& binned, std::span<const std::uint16_t> pixels, int width, double sigma)
        : m_binned(binned), m_pixels(pixels), m_width(width), m_sigma(sigma) {
        std::uint32_t largest = 0;
        for (const std::uint32_t value : binned.Values) {
            largest = std::max(largest, value);
        }
        const double m = largest;
        m_saturationLevel = static_cast<float>(std::max(1.0, SaturatedFraction * m));
        m_coreLevel = ToLevel(CoreFraction * m);
        m_saturatedLevel = ToLevel(std::max(1.0, SaturatedFraction * m));
    }

    // The peak at (x, y) with value v, sky noise and level as the lattice gives them there; none when it is not
    // a significant star.
    std::optional<SolverExtractor::Candidate> Measure(int x, int y, std::uint32_t v, double noise, double level) {
        const int w = m_binned.Width;
        const int h = m_binned.Height;
        const bool saturated = m_saturationLevel <= static_cast<float>(v);
        int x0 = x;
        int x1 = x;
        int y0 = y;
        int y1 = y;
        if (saturated) {
            const auto core = m_flood.Core(m_binned.Values, w, h, x, y, ToLevel(SaturatedFraction * v), 0);
            if (!core) {
                return std::nullopt;
            }
            x0 = core->MinX;
            x1 = core->MaxX;
            y0 = core->MinY;
            y1 = core->MaxY;
        }

        const double local = LocalBackground(x0, x1, y0, y1);
        const double floor = m_sigma * noise + local;
        int above = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                above += m_binned.At(x + dx, y + dy) > floor;
            }
        }
        // A star shows in more than one pixel; two pixels must make a clearly brighter peak.
        if (v <= floor || above < 2 || (above == 2 && v <= 2 * m_sigma * noise + local)) {
            return std::nullopt;
        }

        const int bx0 = std::max(0, x0 - CentroidMargin);
        const int bx1 = std::min(w - 1, x1 + CentroidMargin);
        const int by0 = std::max(0, y0 - CentroidMargin);
        const int by1 = std::min(h - 1, y1 + CentroidMargin);
        double total = 0;
        double sumX = 0;
        double sumY = 0;
        double aboveSky = 0;
        for (int py = by0; py <= by1; ++py) {
            for (int px = bx0; px <= bx1; ++px) {
                const double value = m_binned.At(px, py);
                const double weight = std::max(value - local, 0.0);
                total += weight;
                sumX += weight * px;
                sumY += weight * py;
                aboveSky += std::max(value - level, 0.0);
            }
        }
        if (!(total > 0)) {
            return std::nullopt;
        }

        double flux = total;
        if (saturated) {
            // The clipped core hides the true flux; the geometric mean of the core's excess over the clip floor
            // and the whole excess over the sky ranks saturated stars by size as well as brightness.
            const auto core =
                m_flood.Core(m_binned.Values, w, h, x, y, std::min(v, m_coreLevel), std::min(v, m_saturatedLevel));
            const double coreSum = core ? core->Sum : 1.0;
            flux = std::sqrt(std::max(1.0, coreSum) * aboveSky);
        }
        return SolverExtractor::Candidate{.X = sumX / total,
                                          .Y = sumY / total,
                                          .Flux = flux,
                                          .Sat = saturated,
                                          .R = 1 + 0.5 * std::max(bx1 - bx0, by1 - by0),
                                          .Peak = FullResolutionPeak(x, y)};
    }

private:
    // The median of the ring of pixels BackgroundRing outside the box: whole rows above and below it, single
    // pixels left and right of it on the rows between, as far as they lie inside the picture.
    double LocalBackground(int x0, int x1, int y0, int y1) {
        const int w = m_binned.Width;
        const int h = m_binned.Height;
        const int left = x0 - BackgroundRing;
        const int right = x1 + BackgroundRing;
        const int top = y0 - BackgroundRing;
        const int bottom = y1 + BackgroundRing;
        const int from = std::max(0, left);
        const int to = std::min(w - 1, right);
        m_ring.clear();
        for (const int row : {top, bottom}) {
            if (row >= 0 && row < h) {
                for (int px = from; px <= to; ++px) {
                    m_ring.push_back(static_cast<float>(m_binned.At(px, row)));
                }
            }
        }
        for (int row = std::max(0, top + 1); row <= std::min(h - 1, bottom - 1); ++row) {
            if (left >= 0) {
                m_ring.push_back(static_cast<float>(m_binned.At(left, row)));
            }
            if (right < w) {
                m_ring.push_back(static_cast<float>(m_binned.At(right, row)));
            }
        }
        return SolverExtractor::Median(m_ring);
    }

    // The largest full-resolution pixel in the 6 x 6 block around binned pixel (x, y).
    std::uint16_t FullResolutionPeak(int x, int y) const {
        const int rows = static_cast<int>(m_pixels.size() / m_width);
        std::uint16_t peak = 0;
        for (int py = std::max(0, 2 * y - 2); py <= std::min(rows - 1, 2 * y + 3); ++py) {
            for (int px = std::max(0, 2 * x - 2); px <= std::min(m_width - 1, 2 * x + 3); ++px) {
                peak = std::max(peak, m_pixels[static_cast<std::size_t>(py) * m_width + px]);
            }
        }
        return peak;
    }

    const Binned& m_binned;
    std::span<const std::uint16_t> m_pixels;
    int m_width;
    double m_sigma;
    float m_saturationLevel = 1;
    std::uint32_t m_coreLevel = 0;
    std::uint32_t m_saturatedLevel = 1;
    SolverExtractor::Flood m_flood;
    std::vector<float> m_ring;
};

// The local maxima above the threshold lattice, measured, in raster order.
std::vector<SolverExtractor::Candidate> FindCandidates(const Binned& binned, const SolverExtractor::Knots& knots,
                                                       Measurer& measurer) {
    constexpr int spacing = SolverExtractor::Knots::Spacing;
    const int w = binned.Width;
    std::vector<SolverExtractor::Candidate> candidates;
    SolverExtractor::Knots::RowValues row;
    for (int y = 1; y < binned.Height - 1; ++y) {
        knots.Row(y, row);
        const std::uint32_t* above = binned.Values.data() + static_cast<std::size_t>(y - 1) * w;
        const std::uint32_t* here = above + w;
        const std::uint32_t* below = here + w;
        for (int pair = 0; pair + 1 < knots.Columns(); ++pair) {
            const int start = spacing * pair;
            const int end = std::min(start + spacing, w - 1);
            const int first = pair == 0 ? 1 : start;
            const double lower = std::min(row.Threshold[pair], row.Threshold[pair + 1]);
            bool any = false;
            for (int x = first; x < end && !any; ++x) {
                any = here[x] > lower;
            }
            if (!any) {
                continue;
            }
            for (int x = first; x < end; ++x) {
                const double fraction = static_cast<double>(x - start) / (end - start);
                const auto blend = [&](const std::vector<float>& values) {
                    return values[pair] + (values[pair + 1] - values[pair]) * fraction;
                };
                const std::uint32_t threshold = ToLevel(blend(row.Threshold));
                const std::uint32_t v = here[x];
                if (v <= threshold) {
                    continue;
                }
                // Of a plateau of equal values only its first pixel in row order is a peak.
                if (!(v > above[x - 1] && v > above[x] && v > above[x + 1] && v > here[x - 1] && v >= here[x + 1] &&
                      v >= below[x - 1] && v >= below[x] && v >= below[x + 1])) {
                    continue;
                }
                // A lone hot pixel is not a star.
                const bool neighbourAbove = above[x - 1] > threshold || above[x] > threshold ||
                                            above[x + 1] > threshold || here[x - 1] > threshold ||
                                            here[x + 1] > threshold || below[x - 1] > threshold ||
                                            below[x] > threshold || below[x + 1] > threshold;
                if (!neighbourAbove) {
                    continue;
                }
                if (auto candidate = measurer.Measure(x, y, v, blend(row.Noise), blend(row.Level))) {
                    candidates.push_back(*candidate);
                }
            }
        }
    }
    return candidates;
}

SolveStar ToFullResolution(const SolverExtractor::Candidate& candidate, double flux) {
    return {.X = 2 * candidate.X + 0.5, .Y = 2 * candidate.Y + 0.5, .Flux = flux};
}

} // namespace

std::string SolverExtractor::Candidate::ToString() const {
    return fmt::format("Candidate(X={} Y={} Flux={} Sat={} R={} Peak={})", X, Y, Flux, Sat, R, Peak);
}

float SolverExtractor::Median(std::span<float> values) {
    return NanOrder::UpperMedian(values);
}

float SolverExtractor::Mad(std::span<const float> values, float centre, std::vector<float>& scratch) {
    scratch.clear();
    for (const float value : values) {
        scratch.push_back(std::abs(value - centre));
    }
    return Median(scratch);
}

float SolverExtractor::ClippedMedian(std::vector<float>& values, std::vector<float>& scratch) {
    const float median = Median(values);
    const double spread = GaussianSigmaPerMad * Mad(values, median, scratch);
    if (!(spread > 0)) {
        return median;
    }
    const std::size_t before = values.size();
    std::erase_if(values, [&](float value) { return !(std::abs(value - median) <= ClipSigmas * spread); });
    if (values.size() == before || values.empty()) {
        return median;
    }
    return Median(values);
}

double SolverExtractor::CatmullRom(double p0, double p1, double p2, double p3, double t) {
    return 0.5 *
           (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

std::vector<SolverExtractor::Candidate> SolverExtractor::Select(std::span<const Candidate> candidates, int maxStars) {
    std::vector<Candidate> taken;
    for (const Candidate& candidate : candidates) {
        if (static_cast<int>(taken.size()) >= maxStars) {
            break;
        }
        const bool crowded = std::any_of(taken.begin(), taken.end(), [&](const Candidate& other) {
            const double reach = std::max(candidate.R, other.R);
            const double dx = candidate.X - other.X;
            const double dy = candidate.Y - other.Y;
            return dx * dx + dy * dy < reach * reach;
        });
        if (!crowded) {
            taken.push_back(candidate);
        }
    }
    return taken;
}

std::optional<ExtractedStars> SolverExtractor::Extract(std::span<const std::uint16_t> pixels, int width, int height,
                                                       int maxStars, double sigma, int tileSize) {
    if (width < MinimumSide || height < MinimumSide ||
        static_cast<std::int64_t>(pixels.size()) != static_cast<std::int64_t>(width) * height) {
        return std::nullopt;
    }
    if (std::isnan(sigma)) {
        sigma = DefaultSigma;
    }
    sigma = std::clamp(sigma, 0.0, LargestSigma);
    tileSize = std::clamp(tileSize, SmallestTile, LargestTile);

    const Binned binned = Bin(pixels, width, height);
    const Background background(binned.Values, binned.Width, binned.Height, tileSize);
    const Knots knots(background, binned.Width, binned.Height, sigma);
    Measurer measurer(binned, pixels, width, sigma);
    std::vector<Candidate> candidates = FindCandidates(binned, knots, measurer);

    ExtractedStars result;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.Sat != b.Sat) {
            return a.Sat;
        }
        return NanOrder::Less(b.Flux, a.Flux);
    });
    // Saturated stars get the flux of the brightest unsaturated star added, so that they stay ahead of every
    // other star when the solver orders by flux alone.
    const auto firstUnsaturated =
        std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return !c.Sat; });
    const double saturatedBoost = firstUnsaturated == candidates.end() ? 0.0 : firstUnsaturated->Flux;
    for (const Candidate& candidate : Select(candidates, maxStars)) {
        result.ByFlux.push_back(ToFullResolution(candidate, candidate.Flux + (candidate.Sat ? saturatedBoost : 0)));
    }

    double largestFlux = 1;
    for (const Candidate& candidate : candidates) {
        largestFlux = NanOrder::Max(largestFlux, candidate.Flux);
    }
    // The peak ranks first; the flux only breaks ties between equal peaks.
    std::vector<std::pair<double, Candidate>> byPeak;
    byPeak.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        const double share = std::clamp(candidate.Flux / largestFlux, 0.0, 1.0);
        byPeak.emplace_back(candidate.Peak + 0.5 * (std::isnan(share) ? 0.0 : share), candidate);
    }
    std::stable_sort(byPeak.begin(), byPeak.end(),
                     [](const auto& a, const auto& b) { return NanOrder::Less(b.first, a.first); });
    std::vector<Candidate> peakOrder;
    peakOrder.reserve(byPeak.size());
    for (auto& [key, candidate] : byPeak) {
        candidate.Flux = key;
        peakOrder.push_back(candidate);
    }
    for (const Candidate& candidate : Select(peakOrder, maxStars)) {
        result.ByPeak.push_back(ToFullResolution(candidate, candidate.Flux));
    }

    std::vector<float> levels = background.Levels();
    std::vector<float> noises = background.Noises();
    result.Background = 0.25f * Median(levels);
    result.Noise = 0.5f * Median(noises);
    return result;
}

} // namespace halvorn
