/*
 * Finds the transform that lays a frame's stars on the reference's by comparing the shapes of
 * groups of four stars, so the search needs no starting guess. The constructor ranks the reference
 * stars by flux, files them in a grid and indexes their quads. Register looks the frame's quads up
 * in that index, turns each hit into a proposed transform, picks one by how many stars it lays on
 * reference stars, and hands it to Refine, which matches and fits repeatedly. RegisterFrom goes
 * straight to Refine. Register may add quad indexes to the object, so it is not const.
 */
#include "registration/StarRegistration.h"

#include "solve/Pattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_set>

namespace halvorn {

namespace {

constexpr int QuadNeighbours = 8;        // quads are formed among each star's nearest neighbours only
constexpr int MinimumStars = 8;          // on either side, below this nothing is searched
constexpr int ScoringStars = 150;        // brightest frame stars a proposed transform is scored on
constexpr int EnoughInliers = 40;        // a proposal laying this many scoring stars on reference stars is taken
constexpr double ProbeTolerance = 0.004; // ratios this close to a bin edge are also looked up in the next bin
constexpr double CellPx = 8;             // side of the grid cells reference stars are found through
// Reference star counts of the later attempts, after the first one on the quad stars.
constexpr std::array<int, 2> WiderAttempts = {150, 300};
// Refinement tolerances after the caller's first one, then the final matching tolerance.
constexpr std::array<double, 3> LaterTolerancesPx = {2, 1.5, 1.5};
constexpr double FinalTolerancePx = 1.5;
constexpr double AffineTolerancePx = 2; // from this tolerance down, enough pairs refine the affine part too
constexpr int AffinePairs = 6;
constexpr int AffineIterations = 3;
constexpr int MinimumPairs = 3; // a refinement step with fewer pairs has lost the frame

// The cell of a coordinate, held inside the 32-bit range the cell key packs (NaN never arrives here).
std::int64_t CellOf(double coordinate) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // Floor, not truncation, keeps cells equally wide across zero: 20 falls in cell 2 and -1 in
    // cell -1.
    return static_cast<std::int64_t>(std::clamp(std::floor(coordinate / CellPx), lowest, highest));
}

// Row as a signed 32-bit number in the high half, column as an unsigned 32-bit pattern in the low half.
std::int64_t CellKey(std::int64_t row, std::int64_t column) {
    // The unsigned 32-bit step keeps a negative column from spilling into the row's half: row 0,
    // column -1 gives 0x00000000FFFFFFFF.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(row) << 32 |
                                     static_cast<std::uint32_t>(static_cast<std::int32_t>(column)));
}

// Four sorted star indices packed into one number for the set of quads already produced.
std::uint64_t PackedQuad(const std::array<int, 4>& sorted) {
    // Each index must be below 65536, which Quads ensures by capping its star count; a larger one
    // would overlap its neighbour's bits.
    constexpr int bits = 16;
    std::uint64_t packed = 0;
    for (const int index : sorted) {
        packed = packed << bits | static_cast<std::uint64_t>(index);
    }
    return packed;
}

} // namespace

StarRegistration::StarRegistration(std::span<const Star> reference, int quadStars, int maxStars)
    : m_maxStars(std::max(0, maxStars)) {
    // The stars come back brightest first, so an index into m_points is also a brightness rank,
    // and the first n points are the n brightest.
    FrameStars stars = Usable(reference, m_maxStars);
    m_points = std::move(stars.Points);
    m_fluxes = std::move(stars.Fluxes);
    m_quadStars = std::clamp(quadStars, 0, ReferenceStars());
    for (int i = 0; i < ReferenceStars(); ++i) {
        const std::int64_t row = CellOf(m_points[i].Y);
        const std::int64_t column = CellOf(m_points[i].X);
        std::vector<int>& cell = m_grid[CellKey(row, column)];
        // The lookup has just created the cell if it is empty, so each occupied cell is listed
        // once.
        if (cell.empty()) {
            m_occupiedCells.emplace_back(row, column);
        }
        cell.push_back(i);
    }
    // Sorted by row, then column, the order in which Nearest walks the grid directly, so both of
    // its paths settle equal distances alike.
    std::sort(m_occupiedCells.begin(), m_occupiedCells.end());
    // Builds the index for Register's first attempt ahead of time.
    IndexOf(m_quadStars);
}

// Filters and ranks both sides by the same rule: saturated stars are dropped, the rest sorted by
// falling flux and cut to the brightest maxStars. Points and Fluxes stay parallel, one entry for
// each kept star.
StarRegistration::FrameStars StarRegistration::Usable(std::span<const Star> stars, int maxStars) {
    std::vector<const Star*> kept;
    kept.reserve(stars.size());
    for (const Star& star : stars) {
        // A position or flux that is not a number cannot be placed or ranked; hashing it would poison the quads.
        if (!star.Saturated && std::isfinite(star.X) && std::isfinite(star.Y) && std::isfinite(star.Flux)) {
            kept.push_back(&star);
        }
    }
    // The stable sort leaves stars of equal flux in input order, so the same list gives the same
    // ranks each time.
    std::stable_sort(kept.begin(), kept.end(), [](const Star* a, const Star* b) { return a->Flux > b->Flux; });
    kept.resize(std::min(kept.size(), static_cast<std::size_t>(std::max(0, maxStars))));
    FrameStars result;
    result.Points.reserve(kept.size());
    result.Fluxes.reserve(kept.size());
    for (const Star* star : kept) {
        result.Points.push_back(PixelPoint{.X = star->X, .Y = star->Y});
        result.Fluxes.push_back(star->Flux);
    }
    return result;
}

// Takes each star as an anchor and joins it with every three of its nearest neighbours, at most 56
// quads for 8 neighbours. Each set of four stars is handled once, and visit can end the whole walk
// by returning false. Fewer than four stars yield nothing.
void StarRegistration::Quads(std::span<const PixelPoint> points, int count, int neighbours,
                             const std::function<bool(const KeyedQuad&)>& visit) {
    // The upper cap keeps indices within the 16 bits that PackedQuad gives each of them.
    const int n = std::clamp(count, 0, static_cast<int>(std::min<std::size_t>(points.size(), 1 << 16)));
    // A star has at most n - 1 neighbours; the lower bound covers n = 0.
    const int m = std::clamp(n - 1, 0, neighbours);
    std::unordered_set<std::uint64_t> produced;
    std::vector<double> distance2(static_cast<std::size_t>(n));
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int anchor = 0; anchor < n; ++anchor) {
        const PixelPoint& centre = points[anchor];
        for (int i = 0; i < n; ++i) {
            const double dx = points[i].X - centre.X;
            const double dy = points[i].Y - centre.Y;
            // The greatest distance sorts the anchor behind its neighbours, so it is not picked as
            // a neighbour of itself.
            distance2[i] = i == anchor ? std::numeric_limits<double>::max() : dx * dx + dy * dy;
        }
        std::iota(order.begin(), order.end(), 0);
        // Just the first m places are needed, so the rest of the stars are left unsorted.
        std::partial_sort(order.begin(), order.begin() + m, order.end(),
                          [&](int a, int b) { return distance2[a] < distance2[b]; });
        for (int b = 0; b < m; ++b) {
            for (int c = b + 1; c < m; ++c) {
                for (int d = c + 1; d < m; ++d) {
                    Quad sorted = {anchor, order[b], order[c], order[d]};
                    // Sorting gives one packed number however the quad was reached: anchor 5 with
                    // 2, 9, 4 and anchor 9 with 4, 5, 2 both become 2, 4, 5, 9.
                    std::sort(sorted.begin(), sorted.end());
                    if (!produced.insert(PackedQuad(sorted)).second) {
                        continue;
                    }
                    const std::array<PixelPoint, 4> corners = {points[sorted[0]], points[sorted[1]], points[sorted[2]],
                                                               points[sorted[3]]};
                    const Pattern::Invariant pattern = Pattern::FromPoints(corners);
                    if (!pattern.Valid) {
                        continue;
                    }
                    KeyedQuad quad{.Key = Pattern::HashBins(Pattern::BinsOf(pattern.Ratios)), .Ratios = pattern.Ratios};
                    for (int i = 0; i < 4; ++i) {
                        // Corners are stored in the pattern's order rather than by index, because
                        // Proposals pairs the corners of two quads by position.
                        quad.Stars[i] = sorted[pattern.Order[i]];
                    }
                    if (!visit(quad)) {
                        return;
                    }
                }
            }
        }
    }
}

// Each star count gets its own index, built on first request and kept for later frames. Quads
// among the brightest 150 stars differ from those among fewer, since the added stars change who
// the nearest neighbours are.
const StarRegistration::QuadIndex& StarRegistration::IndexOf(int starCount) {
    const auto found = m_indexes.find(starCount);
    if (found != m_indexes.end()) {
        return found->second;
    }
    QuadIndex& index = m_indexes[starCount];
    Quads(m_points, starCount, QuadNeighbours, [&](const KeyedQuad& quad) {
        index[quad.Key].push_back(quad.Stars);
        return true;
    });
    return index;
}

// Tries the quad search on a growing number of stars and returns the first transform that survives
// Refine. A later attempt runs when the search finds nothing or when its find fails to refine. The
// limits on scale apply to the proposals, not to the refined result.
std::optional<RegistrationResult> StarRegistration::Register(std::span<const Star> frame, double minScale,
                                                             double maxScale, int minMatches, double firstTolerancePx,
                                                             BatchScorer* scorer) {
    const FrameStars stars = Usable(frame, m_maxStars);
    const int frameCount = static_cast<int>(stars.Points.size());
    if (frameCount < MinimumStars || ReferenceStars() < MinimumStars) {
        return std::nullopt;
    }
    // The stars are ranked, so the scoring stars are the brightest of the frame.
    const int scoring = std::min(frameCount, ScoringStars);
    std::vector<int> attempts = {m_quadStars};
    for (const int wider : WiderAttempts) {
        // With 60 quad stars and 200 reference stars the attempts are 60, 150, 200; with 100
        // reference stars they are 60, 100.
        const int starCount = std::min(wider, ReferenceStars());
        // An index already searched would only find the same transform again.
        if (starCount > m_quadStars && starCount != attempts.back()) {
            attempts.push_back(starCount);
        }
    }
    for (const int starCount : attempts) {
        const QuadIndex& index = IndexOf(starCount);
        // Both searches take the same proposals; a scorer moves most of the counting into one
        // call.
        const auto found = scorer != nullptr ? SearchBatched(stars.Points, scoring, starCount, index, minScale,
                                                             maxScale, firstTolerancePx, minMatches, *scorer)
                                             : Search(stars.Points, scoring, starCount, index, minScale, maxScale,
                                                      firstTolerancePx, minMatches);
        if (!found) {
            continue;
        }
        if (auto result = Refine(*found, stars, minMatches, firstTolerancePx)) {
            return result;
        }
    }
    return std::nullopt;
}

// Refines a transform the caller already has, without quads or limits on scale. The start must
// bring enough frame stars within firstTolerancePx of their reference stars, because nothing here
// searches further.
std::optional<RegistrationResult> StarRegistration::RegisterFrom(std::span<const Star> frame,
                                                                 const SimilarityTransform& start, int minMatches,
                                                                 double firstTolerancePx) const {
    const FrameStars stars = Usable(frame, m_maxStars);
    if (static_cast<int>(stars.Points.size()) < MinimumStars) {
        return std::nullopt;
    }
    return Refine(start, stars, minMatches, firstTolerancePx);
}

// Feeds visit with the similarity implied by each pair of frame quad and reference quad whose
// ratios share a bin. Equal bins mean alike shapes, not the same stars, so a proposal still has to
// be scored. The same transform may be proposed many times over.
void StarRegistration::Proposals(std::span<const PixelPoint> points, int starCount, const QuadIndex& index,
                                 double minScale, double maxScale,
                                 const std::function<bool(const SimilarityTransform&)>& visit) const {
    // The frame uses as many stars as the index was built from, so that both sides form quads at a
    // like depth of brightness.
    const int frameQuadStars = std::min(starCount, static_cast<int>(points.size()));
    Quads(points, frameQuadStars, QuadNeighbours, [&](const KeyedQuad& quad) {
        const std::array<PixelPoint, 4> corners = {points[quad.Stars[0]], points[quad.Stars[1]], points[quad.Stars[2]],
                                                   points[quad.Stars[3]]};
        for (const Pattern::Bins& bins : Pattern::ProbeBins(quad.Ratios, ProbeTolerance)) {
            const auto hits = index.find(Pattern::HashBins(bins));
            if (hits == index.end()) {
                continue;
            }
            for (const Quad& reference : hits->second) {
                const std::array<PixelPoint, 4> targets = {m_points[reference[0]], m_points[reference[1]],
                                                           m_points[reference[2]], m_points[reference[3]]};
                // Corner k of the frame's quad is paired with corner k of the reference's, relying
                // on the pattern order set in Quads.
                const auto transform = SimilarityTransform::Fit(corners, targets);
                if (!transform) {
                    continue;
                }
                const double scale = transform->Scale();
                if (scale < minScale || scale > maxScale) {
                    continue;
                }
                if (!visit(*transform)) {
                    // Passed on through Quads, this ends the walk over all quads, not just over
                    // this bin.
                    return false;
                }
            }
        }
        return true;
    });
}

// Scores each proposal as it comes and keeps the best, stopping early once one is good enough.
std::optional<SimilarityTransform> StarRegistration::Search(std::span<const PixelPoint> points, int scoringStars,
                                                            int starCount, const QuadIndex& index, double minScale,
                                                            double maxScale, double tolerancePx, int minMatches) const {
    // A frame with 25 scoring stars cannot reach 40, so there the early stop asks for all 25.
    const int enough = std::min(scoringStars, EnoughInliers);
    int best = 0;
    std::optional<SimilarityTransform> candidate;
    Proposals(points, starCount, index, minScale, maxScale, [&](const SimilarityTransform& transform) {
        const int inliers = CountInliers(transform, points, scoringStars, tolerancePx);
        // The strict comparison keeps the earliest of equally good proposals.
        if (inliers > best) {
            best = inliers;
            candidate = transform;
        }
        return best < enough;
    });
    // The demand is lowered to the number of scoring stars when there are fewer of them than
    // minMatches.
    if (candidate && best >= std::min(minMatches, scoringStars)) {
        return candidate;
    }
    return std::nullopt;
}

// Collects proposals and has the scorer count them together. The first few are also counted here,
// so a good early one ends the search with no call to the scorer.
std::optional<SimilarityTransform> StarRegistration::SearchBatched(std::span<const PixelPoint> points, int scoringStars,
                                                                   int starCount, const QuadIndex& index,
                                                                   double minScale, double maxScale, double tolerancePx,
                                                                   int minMatches, BatchScorer& scorer) const {
    const int enough = std::min(scoringStars, EnoughInliers);
    std::vector<SimilarityTransform> batch;
    std::optional<SimilarityTransform> accepted;
    Proposals(points, starCount, index, minScale, maxScale, [&](const SimilarityTransform& transform) {
        if (static_cast<int>(batch.size()) < HostCountedProposals &&
            CountInliers(transform, points, scoringStars, tolerancePx) >= enough) {
            accepted = transform;
            return false;
        }
        // A proposal counted here without reaching enough still joins the batch, as it may turn
        // out to be the best.
        batch.push_back(transform);
        // A full batch ends the walk; proposals beyond it are not considered.
        return static_cast<int>(batch.size()) < BatchedProposals;
    });
    // Without an accepted proposal this is the empty batch, and the empty accepted reports that
    // nothing was found.
    if (accepted || batch.empty()) {
        return accepted;
    }
    // The scorer sees at most BatchPoints stars, so the acceptance threshold below is measured
    // against this count instead of scoringStars.
    const int scored = std::min(scoringStars, BatchPoints);
    const std::vector<int> scores = scorer.Score(batch, points.first(static_cast<std::size_t>(scored)), tolerancePx);
    int best = -1;
    // Taking the shorter length keeps the indexing valid if the scorer returns fewer scores than
    // proposals; an empty answer leaves best at -1.
    for (int i = 0; i < static_cast<int>(std::min(scores.size(), batch.size())); ++i) {
        if (scores[i] > 0 && (best < 0 || scores[i] > scores[best])) {
            best = i;
        }
    }
    if (best < 0 || scores[best] < std::min(minMatches, scored)) {
        return std::nullopt;
    }
    return batch[best];
}

// Alternates matching and fitting under tightening tolerances, then measures the result. Each
// round matches afresh with the last fit, so pairs that were wrong at a wide tolerance can drop
// out as the transform improves. Losing the frame in any round gives none.
std::optional<RegistrationResult> StarRegistration::Refine(SimilarityTransform transform, const FrameStars& frame,
                                                           int minMatches, double firstTolerancePx) const {
    std::vector<PixelPoint> source;
    std::vector<PixelPoint> target;
    const auto pairPoints = [&](const std::vector<std::pair<int, int>>& pairs) {
        source.clear();
        target.clear();
        for (const auto& [frameIndex, referenceIndex] : pairs) {
            source.push_back(frame.Points[frameIndex]);
            target.push_back(m_points[referenceIndex]);
        }
    };
    // A first tolerance of 6 gives rounds at 6, 2, 1.5 and 1.5 px.
    std::array<double, 1 + LaterTolerancesPx.size()> tolerances{};
    tolerances[0] = firstTolerancePx;
    std::copy(LaterTolerancesPx.begin(), LaterTolerancesPx.end(), tolerances.begin() + 1);
    for (const double tolerancePx : tolerances) {
        const auto pairs = Match(transform, frame.Points, tolerancePx);
        if (static_cast<int>(pairs.size()) < MinimumPairs) {
            return std::nullopt;
        }
        pairPoints(pairs);
        // At wide tolerances or with few pairs a similarity is fitted, as its four numbers are
        // harder to bend by a false pair than the affine six.
        const auto fitted = tolerancePx <= AffineTolerancePx && static_cast<int>(pairs.size()) >= AffinePairs
                                ? SimilarityTransform::FitAffine(source, target, AffineIterations)
                                : SimilarityTransform::Fit(source, target);
        if (!fitted) {
            return std::nullopt;
        }
        transform = *fitted;
    }

    // The last fit has moved the transform, so the pairs are matched once more; the count, RMS and
    // flux ratio all describe these pairs.
    const auto pairs = Match(transform, frame.Points, FinalTolerancePx);
    // With minMatches of at least 1 this also rules out an empty list, by whose size the RMS is
    // divided.
    if (static_cast<int>(pairs.size()) < minMatches) {
        return std::nullopt;
    }
    auto matches = std::make_shared<std::vector<RegistrationResult::Match>>();
    matches->reserve(pairs.size());
    double sumSquares = 0;
    std::vector<double> ratios;
    for (const auto& [frameIndex, referenceIndex] : pairs) {
        const PixelPoint& from = frame.Points[frameIndex];
        const PixelPoint& to = m_points[referenceIndex];
        const PixelPoint mapped = transform.Apply(from);
        sumSquares += (mapped.X - to.X) * (mapped.X - to.X) + (mapped.Y - to.Y) * (mapped.Y - to.Y);
        // A pair with a zero or negative flux on either side still counts as a match but gives no
        // ratio; with no ratios at all the result stays 1.
        if (frame.Fluxes[frameIndex] > 0 && m_fluxes[referenceIndex] > 0) {
            ratios.push_back(m_fluxes[referenceIndex] / frame.Fluxes[frameIndex]);
        }
        matches->emplace_back(from, to);
    }
    double fluxRatio = 1;
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        // The upper middle for an even count: 0.9, 1.0, 1.1, 5.0 gives 1.1, so one odd star hardly
        // shifts it.
        fluxRatio = ratios[ratios.size() / 2];
    }
    return RegistrationResult{.Transform = transform,
                              .Inliers = static_cast<int>(pairs.size()),
                              .RmsPx = std::sqrt(sumSquares / static_cast<double>(pairs.size())),
                              .FluxRatio = fluxRatio,
                              .Matches = std::move(matches)};
}

int StarRegistration::CountInliers(const SimilarityTransform& transform, std::span<const PixelPoint> points, int count,
                                   double tolerancePx) const {
    // An empty list tells Nearest to exclude nothing, so two frame stars may count on the same
    // reference star. Match does not allow that, and its pairs can therefore be fewer than the
    // inliers counted here.
    static const std::vector<char> noExclusions;
    const int last = std::min(count, static_cast<int>(points.size()));
    int inliers = 0;
    for (int i = 0; i < last; ++i) {
        const PixelPoint mapped = transform.Apply(points[i]);
        if (Nearest(mapped.X, mapped.Y, tolerancePx, noExclusions) >= 0) {
            ++inliers;
        }
    }
    return inliers;
}

// Pairs greedily, in the order of the points: each takes the nearest reference star still free.
// Refine passes the stars brightest first, so the brighter one wins a contested star, and no
// reference star appears twice.
std::vector<std::pair<int, int>> StarRegistration::Match(const SimilarityTransform& transform,
                                                         std::span<const PixelPoint> points, double tolerancePx) const {
    std::vector<char> used(m_points.size(), 0);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const PixelPoint mapped = transform.Apply(points[i]);
        const int nearest = Nearest(mapped.X, mapped.Y, tolerancePx, used);
        if (nearest >= 0) {
            used[nearest] = 1;
            pairs.emplace_back(i, nearest);
        }
    }
    return pairs;
}

// Finds the closest reference star within the radius through the grid, or answers -1. When
// excluded is not empty it must hold one entry for each reference star.
int StarRegistration::Nearest(double x, double y, double radiusPx, const std::vector<char>& excluded) const {
    // CellOf cannot take a NaN, and the negated radius test turns away a NaN radius along with a
    // negative one.
    if (!std::isfinite(x) || !std::isfinite(y) || !(radiusPx >= 0)) {
        return -1;
    }
    const std::int64_t row = CellOf(y);
    const std::int64_t column = CellOf(x);
    // Rounded up because the circle can cross a cell's edge: from x = 7.5 in cell 0, a radius of
    // 1.5 px reaches 9 in cell 1.
    const double reach = std::ceil(radiusPx / CellPx); // cells to each side
    double best = radiusPx * radiusPx;
    int nearest = -1;
    const auto scan = [&](const std::vector<int>& cell) {
        for (const int index : cell) {
            if (!excluded.empty() && excluded[index]) {
                continue;
            }
            const double dx = m_points[index].X - x;
            const double dy = m_points[index].Y - y;
            const double distance2 = dx * dx + dy * dy;
            // A star exactly at the radius counts, and of equally distant stars the last one
            // scanned wins, which is why the order of cells matters.
            if (distance2 <= best) {
                best = distance2;
                nearest = index;
            }
        }
    };
    // A radius of 1.5 px spans 3 x 3 = 9 cells, so with 5 occupied cells the list is walked
    // instead. Kept in double, the test also sends a huge or infinite radius that way, before
    // reach is converted to an integer.
    const double side = 2 * reach + 1;
    if (side * side > static_cast<double>(m_occupiedCells.size())) {
        // A radius this wide covers more cells than hold stars: walk the occupied ones, in the same order.
        for (const auto& [cellRow, cellColumn] : m_occupiedCells) {
            if (std::abs(static_cast<double>(cellRow - row)) <= reach &&
                std::abs(static_cast<double>(cellColumn - column)) <= reach) {
                scan(m_grid.at(CellKey(cellRow, cellColumn)));
            }
        }
        return nearest;
    }
    // Cells beyond the 32-bit range hold no star (CellOf keeps every star inside it).
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    // The test above bounds reach by the number of occupied cells, so the conversion is exact and
    // the loops stay short.
    const auto cells = static_cast<std::int64_t>(reach);
    for (std::int64_t r = std::max(lowest, row - cells); r <= std::min(highest, row + cells); ++r) {
        for (std::int64_t c = std::max(lowest, column - cells); c <= std::min(highest, column + cells); ++c) {
            const auto cell = m_grid.find(CellKey(r, c));
            if (cell != m_grid.end()) {
                scan(cell->second);
            }
        }
    }
    return nearest;
}

} // namespace halvorn
