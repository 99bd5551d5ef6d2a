/*
 * Decides whether four picture stars match a pattern of the star database. Data runs from
 * TryPattern, which looks up the shape's hash bins, through TryCandidate, which rejects by ever
 * costlier tests and fits a first projection, to Verify, which projects further catalogue stars
 * and counts those that land on picture stars. The star list must be ordered brightest first,
 * because verification uses only a prefix of it. The paired lists m_pixels and m_sky still hold an
 * accepted candidate's matches on return, and the refinement starts from them.
 */
#include "solve/PlateSolverContext.h"

#include "solve/StarDatabase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn {

namespace {

// The field count until SetFieldCount changes it, lowered to the number of stars when there are
// fewer.
constexpr int VerifyStars = 40;
// In units of the ratios, and close to one byte step (1/255 is about 0.0039), so FineTolerance
// comes to about 0.006.
constexpr double ProbeTolerance = 0.004;
// A stored ratio byte agrees with a measured ratio within the probe tolerance plus half a byte step.
constexpr double FineTolerance = ProbeTolerance + 0.5 / 255;
// A band serves star areas whose diagonal lies between 1/1.34 and 2.6 times its nominal field; the stored edge is
// rounded, so the first test on it allows 1% more.
constexpr double SmallestField = 1 / 1.34;
// For a band of nominal 10 degrees the exact test passes 7.46 to 26 degrees, and the first test on
// the stored edge about 7.39 to 26.26.
constexpr double LargestField = 2.6;
constexpr double StoredEdgeSlack = 1.01;
constexpr double PatternFitTolerance = 0.01; // of the pattern's longest edge, for the four-star fit
constexpr double FieldConeMargin = 1.01;     // the cone of catalogue stars reaches 1% past the picture corners
// Counts the first pass too, so a start projection is refitted at most three times.
constexpr int VerifyPasses = 4;
constexpr int VerifyMinimumMatches = 5; // fewer further matches are not worth a refit
constexpr double RadToDeg = 180 / std::numbers::pi;

} // namespace

// The initialisers follow the order in which the members are declared: the area is computed from
// m_stars, since the parameter has been moved from by then. The width and height are kept as
// doubles, so the centre of a picture 100 pixels wide is 49.5. The database is held by reference
// and must outlive the context.
PlateSolver::Context::Context(const StarDatabase& database, const SolveOptions& options, std::vector<SolveStar> stars,
                              int width, int height)
    : m_database(database), m_options(options), m_stars(std::move(stars)), m_width(width), m_height(height),
      m_diagonal(std::hypot(m_width, m_height)), m_area(SkyArea(m_stars, width, height)),
      m_areaDiagonal(m_area.Diagonal()), m_centreX((m_width - 1) / 2), m_centreY((m_height - 1) / 2),
      m_fieldCount(std::min(static_cast<int>(m_stars.size()), VerifyStars)) {}

bool PlateSolver::Context::InArea(const PixelPoint& point) const {
    return m_area.XMin <= point.X && point.X < m_area.XMax && m_area.YMin <= point.Y && point.Y < m_area.YMax;
}

// The two lists must have equal length and matching order. The reference pixel is the current
// Centre(), which RefineAndCentre moves.
std::optional<Wcs::FitResult> PlateSolver::Context::FitPairs(const SkyPoint& tangent) const {
    return Wcs::Fit(m_pixels, m_sky, Centre(), tangent);
}

std::optional<PlateSolver::Accepted> PlateSolver::Context::TryPattern(const std::array<int, 4>& indices) {
    std::array<PixelPoint, 4> points;
    for (int i = 0; i < 4; ++i) {
        points[i] = {m_stars[indices[i]].X, m_stars[indices[i]].Y};
    }
    const Pattern::Invariant invariant = Pattern::FromPoints(points);
    if (!invariant.Valid) {
        return std::nullopt;
    }
    for (const Pattern::Bins& bins : Pattern::ProbeBins(invariant.Ratios, ProbeTolerance)) {
        m_candidates.clear();
        m_database.Candidates(Pattern::HashBins(bins), m_candidates);
        for (const std::uint32_t candidate : m_candidates) {
            // Returning at once keeps the accepted candidate's pairs in m_pixels and m_sky; trying
            // another candidate would overwrite them.
            if (auto accepted = TryCandidate(invariant, indices, candidate)) {
                return accepted;
            }
        }
    }
    return std::nullopt;
}

std::optional<PlateSolver::Accepted> PlateSolver::Context::TryCandidate(const Pattern::Invariant& invariant,
                                                                        const std::array<int, 4>& indices,
                                                                        std::uint32_t patternNumber) {
    // Cheapest tests first: most candidates share only the hash tag or the bins.
    const StarDatabase::PatternRecord record = m_database.Pattern(patternNumber);
    const auto bands = m_database.Bands();
    // The index comes from the database record, so it is checked before it selects a band.
    if (record.BandIndex >= bands.size()) {
        return std::nullopt;
    }
    const StarDatabase::Band& band = bands[record.BandIndex];
    for (int i = 0; i < Pattern::RatioCount; ++i) {
        // Written as a negated comparison so that a NaN ratio is rejected too. A stored 128 means
        // 0.502: a measured 0.507 passes, 0.509 does not.
        if (!(std::abs(record.Fine(i) / 255.0 - invariant.Ratios[i]) <= FineTolerance)) {
            return std::nullopt;
        }
    }
    // The star-area diagonal in degrees that this candidate implies: its edge in radians per picture pixel.
    const auto impliedFieldDeg = [&](double edgeRad) { return edgeRad / invariant.Scale * m_areaDiagonal * RadToDeg; };
    // The stored edge is a 16-bit fraction of the band's longest edge, which gives a field
    // estimate without reading any star vector. An edge of 0.02 radians spanning 400 pixels, with
    // an area diagonal of 2000 pixels, implies 0.1 radians, or 5.73 degrees.
    const double storedField = impliedFieldDeg(record.LongestEdge / 65535.0 * band.MaxEdgeRad);
    if (!(storedField >= band.FovDeg * SmallestField / StoredEdgeSlack &&
          storedField <= band.FovDeg * LargestField * StoredEdgeSlack)) {
        return std::nullopt;
    }
    std::array<V3, 4> vectors;
    for (int i = 0; i < 4; ++i) {
        vectors[i] = m_database.StarVector(record.Star(i));
    }
    const Pattern::Invariant catalogue = Pattern::FromVectors(vectors);
    if (!catalogue.Valid) {
        return std::nullopt;
    }
    // The same test again without the slack, now that the edge is measured from the star vectors
    // themselves.
    const double exactField = impliedFieldDeg(catalogue.Scale);
    if (!(exactField >= band.FovDeg * SmallestField && exactField <= band.FovDeg * LargestField)) {
        return std::nullopt;
    }

    // The stars pair up by their rank of distance from their pattern's centre.
    std::array<int, 4> pictureStars{};
    std::array<std::uint32_t, 4> catalogueStars{};
    std::array<PixelPoint, 4> pixels;
    std::array<SkyPoint, 4> sky;
    V3 sum;
    for (int j = 0; j < 4; ++j) {
        // Order[j] is a position from 0 to 3 within the pattern; indices and record.Star turn it
        // into a star number on each side.
        pictureStars[j] = indices[invariant.Order[j]];
        catalogueStars[j] = record.Star(static_cast<int>(catalogue.Order[j]));
        pixels[j] = {m_stars[pictureStars[j]].X, m_stars[pictureStars[j]].Y};
        sky[j] = vectors[catalogue.Order[j]].ToRaDec();
        sum = sum + vectors[j];
    }
    // The direction of the summed vectors serves as the tangent point, so the four stars lie close
    // around it.
    const auto fit = Wcs::Fit(pixels, sky, Centre(), sum.ToRaDec());
    // With a longest edge of 300 pixels the four stars may miss by 3 pixels rms.
    if (!fit || !(fit->RmsPixels <= PatternFitTolerance * invariant.Scale)) {
        return std::nullopt;
    }
    const Verdict verdict = Verify(fit->Solution, record.BandIndex, pictureStars, catalogueStars);
    if (!verdict.Accepted) {
        return std::nullopt;
    }
    return Accepted{.Wcs = verdict.Wcs, .Band = record.BandIndex, .LogP = verdict.LogP};
}

void PlateSolver::Context::ProjectField(const Wcs& wcs, int band, std::span<const std::uint32_t> excluded, int limit) {
    m_projected.clear();
    // The scale per pixel times half the diagonal is the angle from the picture centre to a
    // corner.
    const double radius = std::sqrt(std::abs(wcs.Det())) * m_diagonal * 0.5 * FieldConeMargin;
    // A degenerate projection leaves the list empty, so nothing can match it.
    if (!std::isfinite(radius)) {
        return;
    }
    m_cone.clear();
    m_database.StarsInCone(band, V3::FromRaDec(wcs.RefRa(), wcs.RefDec()), radius, m_cone);
    for (const std::uint32_t star : m_cone) {
        // Verify excludes the four pattern stars: they fit by construction and would count as
        // evidence they are not.
        if (std::find(excluded.begin(), excluded.end(), star) != excluded.end()) {
            continue;
        }
        const SkyPoint sky = m_database.StarVector(star).ToRaDec();
        const auto pixel = wcs.SkyToPixel(sky.Ra, sky.Dec);
        if (pixel && InArea(*pixel)) {
            m_projected.push_back(
                {.Mag = m_database.Star(star).Mag, .Star = star, .X = pixel->X, .Y = pixel->Y, .Sky = sky});
        }
    }
    // The brightest first: those a picture is most likely to show.
    const auto keep = std::min(m_projected.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::partial_sort(
        m_projected.begin(), m_projected.begin() + static_cast<std::ptrdiff_t>(keep), m_projected.end(),
        [](const Projected& a, const Projected& b) { return a.Mag != b.Mag ? a.Mag < b.Mag : a.Star < b.Star; });
    m_projected.resize(keep);
}

// Greedy matching: each projected star, brightest first, takes the nearest free picture star among
// the first n. Pairs are appended, so the caller clears m_pixels and m_sky or fills them
// beforehand; the result counts only the added ones.
int PlateSolver::Context::MatchField(std::span<const int> excluded, int n) {
    const int m = std::min(static_cast<int>(m_stars.size()), n);
    m_used.assign(static_cast<std::size_t>(std::max(m, 0)), 0);
    for (const int star : excluded) {
        // A pattern star may rank below the first m, where it has no slot in m_used.
        if (star >= 0 && star < m) {
            m_used[star] = 1;
        }
    }
    const double radius = m_options.MatchRadiusPx;
    int added = 0;
    for (const Projected& projected : m_projected) {
        int best = -1;
        double bestDistance = radius * radius;
        for (int i = 0; i < m; ++i) {
            if (m_used[i]) {
                continue;
            }
            const double dx = m_stars[i].X - projected.X;
            const double dy = m_stars[i].Y - projected.Y;
            const double distance = dx * dx + dy * dy;
            // At most the radius; of equal distances the later star wins.
            if (distance <= bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        added += TakeMatch(best, projected);
    }
    return added;
}

PlateSolver::Context::Verdict PlateSolver::Context::Verify(const Wcs& start, int band,
                                                           const std::array<int, 4>& pictureStars,
                                                           const std::array<std::uint32_t, 4>& catalogueStars) {
    Wcs wcs = start;
    int previous = 0;
    const double radius = m_options.MatchRadiusPx;
    for (int pass = 1;; ++pass) {
        // Up to twice as many catalogue stars as field stars are projected, which leaves room for
        // some the picture does not show.
        ProjectField(wcs, band, catalogueStars, 2 * m_fieldCount);
        m_pixels.clear();
        m_sky.clear();
        // The four pattern pairs go in first, so each refit includes them, but they are not part
        // of the matched count.
        for (int j = 0; j < 4; ++j) {
            m_pixels.push_back({m_stars[pictureStars[j]].X, m_stars[pictureStars[j]].Y});
            m_sky.push_back(m_database.StarVector(catalogueStars[j]).ToRaDec());
        }
        const int matched = MatchField(pictureStars, m_fieldCount);
        // The chance that one projected catalogue star lands within the radius of one of the other picture stars
        // by accident, were they scattered at random over the star area.
        const double p =
            radius * (std::max(m_fieldCount - 4, 0) * std::numbers::pi * radius) / (m_area.Width() * m_area.Height());
        // With 40 field stars, a radius of 4 and an area of 2000 x 1500, p is 36 * pi * 16 /
        // 3,000,000, about 0.0006.
        const double logP = LogBinomialTail(static_cast<int>(m_projected.size()), matched, p);
        // Both sides are natural logarithms. For a false alarm of 1e-9 the limit is -20.7: with
        // the p above and 80 projected stars, five matches give about -20.1 and fail, six give
        // about -25 and pass.
        if (std::log(m_options.FalseAlarm) > logP) {
            return {.Accepted = true, .Wcs = wcs, .LogP = logP};
        }
        // Another pass is worth its cost only while the count of matches still grows; otherwise
        // the candidate is dropped.
        if (pass == VerifyPasses || matched < VerifyMinimumMatches || matched <= previous) {
            return {};
        }
        const auto refit = FitPairs({wcs.RefRa(), wcs.RefDec()});
        if (!refit) {
            return {};
        }
        previous = matched;
        wcs = refit->Solution;
    }
}

} // namespace halvorn
