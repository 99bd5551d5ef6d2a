#pragma once

#include "sky/V3.h"
#include "solve/CatalogueStar.h"
#include "solve/StarRecord.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// A star catalogue as the star database will store it, with the stars ranked by brightness and placed in HEALPix
// cells, from which the database builder picks the brightest stars of every cell. Every position here is the
// stored single-precision vector widened back to double, exactly as the solver reads it, so that the pattern
// shapes the builder stores are those a reader computes from the star table.
class StarSelection {
public:
    // Takes stars with finite numbers and declinations within 90 degrees; cellOrder is the deepest HEALPix order
    // (at most Healpix::MaxOrder) whose cells will be asked for.
    StarSelection(std::span<const CatalogueStar> stars, int cellOrder);

    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_records.size()); }
    const StarRecord& Record(std::uint32_t star) const { return m_records[star]; }
    const V3& Vector(std::uint32_t star) const { return m_vectors[star]; }
    // 0 for the brightest star; equal magnitudes rank in catalogue order.
    std::uint32_t Rank(std::uint32_t star) const { return m_rank[star]; }
    // The cell holding a star at an order up to the one given to the constructor.
    std::int64_t CellAt(std::uint32_t star, int order) const { return m_cells[star] >> (2 * (m_cellOrder - order)); }

    // The brightest `perCell` stars of every cell at `order`, as catalogue indices in increasing order.
    std::vector<std::uint32_t> Brightest(int order, int perCell) const;

private:
    std::vector<StarRecord> m_records;
    std::vector<V3> m_vectors;
    std::vector<std::uint32_t> m_byBrightness; // catalogue indices, brightest first
    std::vector<std::uint32_t> m_rank;         // by catalogue index
    std::vector<std::int64_t> m_cells;         // by catalogue index, at m_cellOrder
    int m_cellOrder = 0;
};

} // namespace halvorn
