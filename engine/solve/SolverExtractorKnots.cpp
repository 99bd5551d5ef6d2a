#include "solve/SolverExtractorKnots.h"

#include "solve/SolverExtractorBackground.h"

#include <algorithm>

namespace halvorn {

SolverExtractor::Knots::Knots(const Background& background, int binnedWidth, int binnedHeight, double sigma)
    : m_columns((binnedWidth + 6) / Spacing + 1), m_rows((binnedHeight + 6) / Spacing + 1), m_height(binnedHeight),
      m_threshold(static_cast<std::size_t>(m_columns) * m_rows), m_noise(m_threshold.size()),
      m_level(m_threshold.size()) {
    Background::RowValues nodes;
    for (int i = 0; i < m_rows; ++i) {
        background.RowNodes(std::min(binnedHeight - 1, Spacing * i), nodes);
        for (int j = 0; j < m_columns; ++j) {
            const int x = std::min(binnedWidth - 1, Spacing * j);
            const double noise = std::max(1.0, background.AtX(nodes.Noises, x));
            const double level = background.AtX(nodes.Levels, x);
            m_noise[Index(i, j)] = static_cast<float>(noise);
            m_level[Index(i, j)] = static_cast<float>(level);
            m_threshold[Index(i, j)] = static_cast<float>(sigma * noise + level);
        }
    }
}

void SolverExtractor::Knots::Row(int y, RowValues& values) const {
    // There are always at least two knot rows, and the knot row below y never lies on or past the last row, so the
    // span between the two rows is at least one pixel.
    const int r = std::min(m_rows - 2, y / Spacing);
    const int span = std::min(m_height - 1, Spacing * r + Spacing) - Spacing * r;
    const float fraction = static_cast<float>(y - Spacing * r) / static_cast<float>(span);
    const auto blend = [&](const std::vector<float>& grid, std::vector<float>& out) {
        out.resize(m_columns);
        for (int j = 0; j < m_columns; ++j) {
            const float a = grid[Index(r, j)];
            const float b = grid[Index(r + 1, j)];
            out[j] = a + (b - a) * fraction;
        }
    };
    blend(m_threshold, values.Threshold);
    blend(m_noise, values.Noise);
    blend(m_level, values.Level);
}

} // namespace halvorn
