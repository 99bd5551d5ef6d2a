#pragma once

#include "solve/SolverExtractor.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace halvorn {

// A flood fill bounded to 63 binned pixels around its seed, for the core of a saturated star: the fill fails when
// it reaches farther, so a blob wider than that (a planet, the moon, a flooded corner) is no star. The workspace is
// made once per extraction and left clean after every fill.
class SolverExtractor::Flood {
public:
    static constexpr int Reach = 63; // the farthest a filled pixel may lie from the seed along either axis

    struct Fill {
        double Sum = 0; // sum over the filled pixels of max(0, min(value, cap) - threshold)
        int MinX = 0;
        int MaxX = 0;
        int MinY = 0;
        int MaxY = 0;
    };

    Flood();

    // Fills the 4-connected pixels of at least threshold from the seed (which is taken whatever its value); none
    // when the fill reaches beyond Reach.
    std::optional<Fill> Core(std::span<const std::uint32_t> binned, int width, int height, int x0, int y0,
                             std::uint32_t threshold, std::uint32_t cap);

private:
    static constexpr int Side = 2 * Reach + 3; // the window also holds the first pixels beyond the reach

    std::vector<std::uint8_t> m_visited;
    std::vector<int> m_marked;
    std::vector<std::pair<int, int>> m_stack;
};

} // namespace halvorn
