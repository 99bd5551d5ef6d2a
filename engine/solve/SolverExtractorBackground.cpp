#include "solve/SolverExtractorBackground.h"

#include "common/GaussianSigmaPerMad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace halvorn {

namespace {

// Every 4th pixel along both axes of a tile is sampled: enough for a robust median, a sixteenth of the work.
constexpr int SampleStep = 4;
// A difference of two pixels has sqrt(2) times the noise of one.
constexpr double Sqrt2 = 1.4142135;

int Split(int index, int length, int parts) {
    return static_cast<int>(static_cast<std::int64_t>(index) * length / parts);
}

// The second difference of f at index c of n nodes, c held to 1 ... n - 2; 0 for fewer than 3 nodes.
template <typename F> double SecondDifference(int c, int n, const F& f) {
    if (n < 3) {
        return 0;
    }
    c = std::clamp(c, 1, n - 2);
    return f(c - 1) + f(c + 1) - 2 * f(c);
}

} // namespace

SolverExtractor::Background::Background(std::span<const std::uint32_t> binned, int binnedWidth, int binnedHeight,
                                        int tileSize)
    : m_width(binnedWidth), m_height(binnedHeight), m_columns(std::max(1, (binnedWidth + tileSize / 2) / tileSize)),
      m_rows(std::max(1, (binnedHeight + tileSize / 2) / tileSize)),
      m_tileWidth(static_cast<float>(binnedWidth) / static_cast<float>(m_columns)),
      m_tileHeight(static_cast<float>(binnedHeight) / static_cast<float>(m_rows)),
      m_levels(static_cast<std::size_t>(m_columns) * m_rows), m_noises(m_levels.size()) {
    for (int ty = 0; ty < m_rows; ++ty) {
        EstimateRow(ty, binned);
    }
    Finish();
}

std::pair<int, int> SolverExtractor::Background::TileRows(int ty) const {
    return {Split(ty, m_height, m_rows), Split(ty + 1, m_height, m_rows)};
}

std::pair<int, int> SolverExtractor::Background::TileColumns(int tx) const {
    return {Split(tx, m_width, m_columns), Split(tx + 1, m_width, m_columns)};
}

void SolverExtractor::Background::EstimateRow(int ty, std::span<const std::uint32_t> binned) {
    const auto at = [&](int x, int y) { return static_cast<float>(binned[static_cast<std::size_t>(y) * m_width + x]); };
    const auto [y0, y1] = TileRows(ty);
    std::vector<float> values;
    std::vector<float> offsetX;
    std::vector<float> offsetY;
    std::vector<float> across;
    std::vector<float> down;
    std::vector<float> scratch;
    for (int tx = 0; tx < m_columns; ++tx) {
        const auto [x0, x1] = TileColumns(tx);
        values.clear();
        offsetX.clear();
        offsetY.clear();
        across.clear();
        down.clear();
        const double centreX = (tx + 0.5) * m_tileWidth - 0.5;
        const double centreY = (ty + 0.5) * m_tileHeight - 0.5;
        for (int y = y0 + std::min((y1 - y0) / 2, 2); y < y1; y += SampleStep) {
            for (int x = x0 + std::min((x1 - x0) / 2, 2); x < x1; x += SampleStep) {
                const float v = at(x, y);
                values.push_back(v);
                offsetX.push_back(static_cast<float>(x - centreX));
                offsetY.push_back(static_cast<float>(y - centreY));
                across.push_back(x + 1 < m_width ? at(x + 1, y) - v : v - at(x - 1, y));
                down.push_back(y + 1 < m_height ? at(x, y + 1) - v : v - at(x, y - 1));
            }
        }
        // The slopes come from copies: Median reorders its list, and the differences are needed again below.
        scratch.assign(across.begin(), across.end());
        const float slopeX = Median(scratch);
        scratch.assign(down.begin(), down.end());
        const float slopeY = Median(scratch);

        // Each sample moved to the tile centre along the slopes, so a gradient across the tile does not bias it.
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = values[i] - offsetX[i] * slopeX - offsetY[i] * slopeY;
        }
        const std::size_t tile = static_cast<std::size_t>(ty) * m_columns + tx;
        m_levels[tile] = ClippedMedian(values, scratch);
        m_noises[tile] = std::max(1.0f, static_cast<float>(Mad(across, slopeX, scratch) * GaussianSigmaPerMad / Sqrt2));
    }
}

void SolverExtractor::Background::Finish() {
    // The median of a tile is close to its average, and the average of a curved sky over a tile differs from the
    // value at its centre by about a 24th of the second difference along each axis.
    const std::vector<float> averages = m_levels;
    for (int ty = 0; ty < m_rows; ++ty) {
        for (int tx = 0; tx < m_columns; ++tx) {
            const auto along = [&](int c) {
                return static_cast<double>(averages[static_cast<std::size_t>(ty) * m_columns + c]);
            };
            const auto across = [&](int r) {
                return static_cast<double>(averages[static_cast<std::size_t>(r) * m_columns + tx]);
            };
            const double curvature = SecondDifference(tx, m_columns, along) + SecondDifference(ty, m_rows, across);
            const std::size_t tile = static_cast<std::size_t>(ty) * m_columns + tx;
            m_levels[tile] = static_cast<float>(averages[tile] - curvature / 24);
        }
    }
}

void SolverExtractor::Background::RowNodes(int y, RowValues& values) const {
    values.Levels.resize(m_columns);
    values.Noises.resize(m_columns);
    const double position = (y + 0.5) / m_tileHeight - 0.5;
    for (int tx = 0; tx < m_columns; ++tx) {
        const auto level = [&](int r) {
            return static_cast<double>(m_levels[static_cast<std::size_t>(r) * m_columns + tx]);
        };
        const auto noise = [&](int r) {
            return static_cast<double>(m_noises[static_cast<std::size_t>(r) * m_columns + tx]);
        };
        values.Levels[tx] = Interp(m_rows, position, level);
        values.Noises[tx] = std::max(1.0, Interp(m_rows, position, noise));
    }
}

double SolverExtractor::Background::AtX(std::span<const double> nodes, int x) const {
    const double position = (x + 0.5) / m_tileWidth - 0.5;
    return Interp(m_columns, position, [&](int c) { return nodes[c]; });
}

} // namespace halvorn
