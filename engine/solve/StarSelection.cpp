/*
 * Builds the stored form of a catalogue once, in the constructor, and answers queries from it
 * without changing it. Directions are rounded to single precision first, and the HEALPix cells
 * come from the rounded values; brightness order is sorted separately and inverted into ranks.
 * Brightest joins the two, sorting stars by cell and rank and keeping the head of each cell's run.
 */
#include "solve/StarSelection.h"

#include "sky/HealpixCell.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <utility>

namespace halvorn {

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
constexpr double MilliMagnitudes = 1000;

// The stored brightness key: millimagnitudes, clamped to 16 bits (-32.768 to 32.767).
std::int16_t MagnitudeKey(double mag) {
    // 6.4567 becomes 6457, and 40 becomes 32767. The clamp comes before the cast because
    // converting an out-of-range double to an integer is undefined.
    const double key = std::round(mag * MilliMagnitudes);
    return static_cast<std::int16_t>(std::clamp(key, static_cast<double>(std::numeric_limits<std::int16_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int16_t>::max())));
}

template <class Body> void ParallelRange(size_t count, Body&& body) {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) {
            body(i);
        }
    });
}

} // namespace

StarSelection::StarSelection(std::span<const CatalogueStar> stars, int cellOrder)
    : m_records(stars.size()), m_vectors(stars.size()), m_byBrightness(stars.size()), m_rank(stars.size()),
      m_cells(stars.size()), m_cellOrder(cellOrder) {
    ParallelRange(stars.size(), [&](size_t i) {
        const V3 exact = V3::FromRaDec(stars[i].RaDeg * RadiansPerDegree, stars[i].DecDeg * RadiansPerDegree);
        const StarRecord record{.X = static_cast<float>(exact.X),
                                .Y = static_cast<float>(exact.Y),
                                .Z = static_cast<float>(exact.Z),
                                .Mag = MagnitudeKey(stars[i].Mag),
                                .Reserved = 0};
        m_records[i] = record;
    });
    // The directions are widened from the stored records in a pass of their own: with both steps in one block,
    // GCC 12's vectoriser folds the narrowing and widening of X and Y away and keeps the unrounded doubles.
    ParallelRange(stars.size(), [&](size_t i) {
        const StarRecord& record = m_records[i];
        m_vectors[i] = {record.X, record.Y, record.Z};
        m_cells[i] = HealpixCell::Of(cellOrder, m_vectors[i]);
    });
    std::iota(m_byBrightness.begin(), m_byBrightness.end(), 0u);
    // Compares the catalogue's own magnitudes, not the rounded keys. The index breaks ties, so the
    // unstable parallel sort has just one possible result.
    tbb::parallel_sort(m_byBrightness.begin(), m_byBrightness.end(), [&](std::uint32_t a, std::uint32_t b) {
        return stars[a].Mag < stars[b].Mag || (stars[a].Mag == stars[b].Mag && a < b);
    });
    // Inverts the permutation; every r writes a different slot, so no locking is needed.
    ParallelRange(stars.size(), [&](size_t r) { m_rank[m_byBrightness[r]] = static_cast<std::uint32_t>(r); });
}

std::vector<std::uint32_t> StarSelection::Brightest(int order, int perCell) const {
    const size_t count = m_byBrightness.size();
    std::vector<std::pair<std::int64_t, std::uint32_t>> keys(count); // (cell, brightness rank)
    ParallelRange(count, [&](size_t rank) {
        // CellAt drops two bits per order: cell 45 at order 3 lies in cell 11 at order 2.
        keys[rank] = {CellAt(m_byBrightness[rank], order), static_cast<std::uint32_t>(rank)};
    });
    tbb::parallel_sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> kept;
    int inCell = 0;
    for (size_t i = 0; i < count; ++i) {
        // Counts from 0 within a run of equal cells: cells 5, 5, 5, 9 give 0, 1, 2, 0, so perCell
        // = 2 keeps the first, second and fourth.
        inCell = i > 0 && keys[i].first == keys[i - 1].first ? inCell + 1 : 0;
        if (inCell < perCell) {
            kept.push_back(m_byBrightness[keys[i].second]);
        }
    }
    tbb::parallel_sort(kept.begin(), kept.end());
    return kept;
}

} // namespace halvorn
