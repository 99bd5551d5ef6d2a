#include "solve/PlateSolver.h"

#include "solve/PlateSolverContext.h"
#include "solve/StarDatabase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <numbers>

namespace halvorn {

namespace {

constexpr int MinimumStars = 6;
constexpr int VerifyStars = 40;      // the brightest stars that verify a global pattern
constexpr int FirstPatterns = 495;   // the four-star sets of the 12 brightest stars come before any local pattern
constexpr int AreaMinimumStars = 20; // with fewer stars the star area is the whole picture
constexpr double AreaTrim = 0.03;    // the share of stars left out at each side of the star area
constexpr double AreaMargin = 0.05;  // the star area grows by this share of its span at each side
constexpr double AreaFraction = 0.8; // a star area this near the whole picture is the whole picture
constexpr double RadiusPerDiagonal = 0.0006; // the match radius is at least this share of the picture diagonal
constexpr double RadToDeg = 180 / std::numbers::pi;
constexpr double TinyProbability = 1e-4; // below it ln(1 - p) is taken from its series

// The trimmed span of one coordinate of the stars, widened by the margin and held to 0 ... size.
std::pair<double, double> Span(std::vector<double> values, double size) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const auto k = static_cast<std::size_t>(static_cast<double>(n) * AreaTrim);
    const double lo = values[k];
    const double hi = values[n - k - 1];
    const double margin = AreaMargin * (hi - lo);
    return {std::max(lo - margin, 0.0), std::min(hi + margin, size)};
}

// Every four-star set of the first `stars` stars, ordered by the faintest star of the set and then by the others,
// so that the sets of the brightest stars come first; at most `limit` sets.
std::vector<PlateSolver::PatternToTry> GlobalPatterns(int stars, int limit) {
    std::vector<PlateSolver::PatternToTry> patterns;
    for (int d = 3; d < stars; ++d) {
        for (int a = 0; a + 2 < d; ++a) {
            for (int b = a + 1; b + 1 < d; ++b) {
                for (int c = b + 1; c < d; ++c) {
                    if (static_cast<int>(patterns.size()) >= limit) {
                        return patterns;
                    }
                    patterns.push_back({.Stars = {a, b, c, d}, .Local = false});
                }
            }
        }
    }
    return patterns;
}

} // namespace

double PlateSolver::Area::Diagonal() const {
    return std::hypot(Width(), Height());
}

std::string PlateSolver::Area::ToString() const {
    return fmt::format("Area(XMin={} YMin={} XMax={} YMax={})", XMin, YMin, XMax, YMax);
}

std::string PlateSolver::Accepted::ToString() const {
    return fmt::format("Accepted(Wcs={} Band={} LogP={})", Wcs.ToString(), Band, LogP);
}

std::string PlateSolver::PatternToTry::ToString() const {
    return fmt::format("PatternToTry(Stars=[{} {} {} {}] Local={})", Stars[0], Stars[1], Stars[2], Stars[3], Local);
}

std::string PlateSolver::Attempt::ToString() const {
    return fmt::format("Attempt(Found={} PatternsTried={} OutOfTime={})", Found ? Found->ToString() : "none",
                       PatternsTried, OutOfTime);
}

PlateSolver::PlateSolver(std::shared_ptr<const StarDatabase> database, const SolveOptions& options)
    : m_database(std::move(database)), m_options(options) {}

std::optional<Solution> PlateSolver::Solve(std::span<const SolveStar> stars, int width, int height) const {
    return TrySolve(stars, width, height).Found;
}

PlateSolver::Attempt PlateSolver::TrySolve(std::span<const SolveStar> stars, int width, int height) const {
    const auto start = std::chrono::steady_clock::now();
    std::vector<SolveStar> chosen;
    for (const SolveStar& star : stars) {
        if (std::isfinite(star.X) && std::isfinite(star.Y) && std::isfinite(star.Flux)) {
            chosen.push_back(star);
        }
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const SolveStar& a, const SolveStar& b) { return a.Flux > b.Flux; });
    chosen.resize(std::min(chosen.size(), static_cast<std::size_t>(std::max(m_options.RefineStars, VerifyStars))));
    const int count = static_cast<int>(chosen.size());
    if (count < MinimumStars || width < 1 || height < 1 || !m_database) {
        return {};
    }

    SolveOptions options = m_options;
    const double wanted = RadiusPerDiagonal * std::hypot(static_cast<double>(width), static_cast<double>(height));
    // std::max keeps its first argument when that is NaN: a NaN radius stays NaN and matches nothing.
    options.MatchRadiusPx = std::max(options.MatchRadiusPx, wanted);
    const std::vector<PatternToTry> patterns = Patterns(chosen, options);
    Context context(*m_database, options, std::move(chosen), width, height);

    Attempt attempt;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const PatternToTry& pattern = patterns[i];
        context.SetFieldCount(std::min(count, pattern.Local ? options.LocalStars : VerifyStars));
        ++attempt.PatternsTried;
        if (const auto accepted = context.TryPattern(pattern.Stars)) {
            const Context::Refined refined = context.RefineAndCentre(*accepted);
            attempt.Found = Describe(refined.Wcs, refined.Rms, refined.Matched, accepted->LogP, attempt.PatternsTried,
                                     width, height);
            return attempt;
        }
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        // Written as a negation so that a NaN budget ends the search too; a budget of 0 tries one pattern.
        if (i + 1 < patterns.size() && !(elapsed.count() < options.TimeBudgetMs)) {
            attempt.OutOfTime = true;
            return attempt;
        }
    }
    return attempt;
}

PlateSolver::Area PlateSolver::SkyArea(std::span<const SolveStar> stars, int width, int height) {
    const Area whole{.XMin = 0, .YMin = 0, .XMax = static_cast<double>(width), .YMax = static_cast<double>(height)};
    if (stars.size() < AreaMinimumStars) {
        return whole;
    }
    std::vector<double> xs;
    std::vector<double> ys;
    for (const SolveStar& star : stars) {
        xs.push_back(star.X);
        ys.push_back(star.Y);
    }
    const auto [xMin, xMax] = Span(std::move(xs), width);
    const auto [yMin, yMax] = Span(std::move(ys), height);
    const Area area{.XMin = xMin, .YMin = yMin, .XMax = xMax, .YMax = yMax};
    return AreaFraction * whole.Diagonal() > area.Diagonal() ? area : whole;
}

std::vector<PlateSolver::PatternToTry> PlateSolver::Patterns(std::span<const SolveStar> stars,
                                                             const SolveOptions& options) {
    const int count = static_cast<int>(stars.size());
    std::vector<PatternToTry> global =
        GlobalPatterns(std::min(std::min(count, VerifyStars), options.PatternStars), options.MaxPatterns);

    std::vector<PatternToTry> local;
    const int anchors = std::min(count, options.LocalStars);
    if (anchors >= MinimumStars && options.LocalK >= 3) {
        const int k = std::min(anchors - 1, options.LocalK);
        std::vector<std::pair<double, int>> others;
        for (int f = 0; f < anchors; ++f) {
            others.clear();
            for (int other = 0; other < anchors; ++other) {
                if (other != f) {
                    others.emplace_back(std::hypot(stars[other].X - stars[f].X, stars[other].Y - stars[f].Y), other);
                }
            }
            // Stable, so equal distances keep the brightness order and the list is repeatable.
            std::stable_sort(others.begin(), others.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (int i = 0; i < k; ++i) {
                for (int j = i + 1; j < k; ++j) {
                    for (int l = j + 1; l < k; ++l) {
                        local.push_back(
                            {.Stars = {f, others[i].second, others[j].second, others[l].second}, .Local = true});
                    }
                }
            }
        }
    }

    const auto split =
        global.begin() + std::min(static_cast<std::ptrdiff_t>(global.size()), std::ptrdiff_t{FirstPatterns});
    global.insert(split, local.begin(), local.end());
    return global;
}

Solution PlateSolver::Describe(const Wcs& wcs, double rms, int matched, double logP, int tried, int width, int height) {
    const SkyPoint centre = wcs.PixelToSky((width - 1) / 2.0, (height - 1) / 2.0);
    double raDeg = centre.Ra * RadToDeg;
    if (raDeg >= 360) {
        raDeg = 0;
    }
    const double scale = std::sqrt(std::abs(wcs.Det())) * RadToDeg * 3600;
    return Solution{.Wcs = wcs,
                    .RaDeg = raDeg,
                    .DecDeg = centre.Dec * RadToDeg,
                    .PixelScaleArcsec = scale,
                    .RotationDeg = wcs.RotationDegrees(),
                    .Parity = wcs.Parity(),
                    .FovWidthDeg = width * scale / 3600,
                    .FovHeightDeg = height * scale / 3600,
                    .Matched = matched,
                    .RmsPx = rms,
                    .FalseAlarmProbability = std::exp(logP),
                    .PatternsTried = tried};
}

double PlateSolver::LogBinomialTail(int n, int k, double p) {
    if (k <= 0) {
        return 0;
    }
    if (n >= k && p > 0 && p < 1) {
        const double a = std::log(p);
        const double b = p < TinyProbability ? -p * (1 + p * (0.5 + p / 3)) : std::log(1 - p);
        // The k-th term, then the later ones, each from the one before, added in logarithms.
        double term = k * a + (n - k) * b;
        for (int i = 0; i < k; ++i) {
            term += std::log(static_cast<double>(n - i)) - std::log(static_cast<double>(i + 1));
        }
        double sum = term;
        for (int j = k; j < n; ++j) {
            term += std::log(static_cast<double>(n - j)) - std::log(static_cast<double>(j + 1)) + a - b;
            const double high = std::max(sum, term);
            const double low = std::min(sum, term);
            sum = high + std::log1p(std::exp(low - high));
        }
        return std::min(sum, 0.0);
    }
    if (k > n || p <= 0) {
        return -std::numeric_limits<double>::infinity();
    }
    // p of 1 or more makes every outcome certain; a NaN p proves nothing either.
    return 0;
}

} // namespace halvorn
