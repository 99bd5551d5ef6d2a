/*
 * Grows a connected blob from a seed pixel using an explicit stack, gathering its bounding box and
 * its capped excess over a threshold. Visited flags live in a fixed window centred on the seed, so
 * their size is independent of the picture. The buffers are members reused between calls, so one
 * object can run only one fill at a time.
 */
#include "solve/SolverExtractorFlood.h"

#include <algorithm>
#include <cstdlib>

namespace halvorn {

SolverExtractor::Flood::Flood() : m_visited(static_cast<std::size_t>(Side) * Side, 0) {}

std::optional<SolverExtractor::Flood::Fill> SolverExtractor::Flood::Core(std::span<const std::uint32_t> binned,
                                                                         int width, int height, int x0, int y0,
                                                                         std::uint32_t threshold, std::uint32_t cap) {
    constexpr int centre = Side / 2;
    const auto mark = [&](int x, int y) {
        const int cell = (y - y0 + centre) * Side + (x - x0 + centre);
        m_visited[cell] = 1;
        m_marked.push_back(cell);
    };
    const auto visited = [&](int x, int y) { return m_visited[(y - y0 + centre) * Side + (x - x0 + centre)] != 0; };

    m_stack.clear();
    m_marked.clear();
    m_stack.emplace_back(x0, y0);
    mark(x0, y0);
    Fill fill{.Sum = 0, .MinX = x0, .MaxX = x0, .MinY = y0, .MaxY = y0};
    bool ok = true;
    while (!m_stack.empty()) {
        const auto [x, y] = m_stack.back();
        m_stack.pop_back();
        if (std::abs(x - x0) > Reach || std::abs(y - y0) > Reach) {
            // Leaves the loop instead of returning, so the marks are still cleared below for the
            // next call.
            ok = false;
            break;
        }
        fill.MinX = std::min(fill.MinX, x);
        fill.MaxX = std::max(fill.MaxX, x);
        fill.MinY = std::min(fill.MinY, y);
        fill.MaxY = std::max(fill.MaxY, y);
        const std::uint32_t value = binned[static_cast<std::size_t>(y) * width + x];
        // Signed arithmetic keeps a seed below threshold from wrapping: with threshold 500 and cap
        // 800, a value of 900 adds 300 and a seed of 400 adds 0.
        fill.Sum +=
            static_cast<double>(std::max<std::int64_t>(0, static_cast<std::int64_t>(std::min(value, cap)) - threshold));
        // Pixels within the reach push neighbours at most one step beyond it, which the window still holds.
        const std::pair<int, int> neighbours[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& [nx, ny] : neighbours) {
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                continue;
            }
            if (binned[static_cast<std::size_t>(ny) * width + nx] >= threshold && !visited(nx, ny)) {
                // Marked when pushed, not when popped, so a pixel with several filled neighbours
                // is stacked and summed once.
                mark(nx, ny);
                m_stack.emplace_back(nx, ny);
            }
        }
    }
    for (const int cell : m_marked) {
        m_visited[cell] = 0;
    }
    if (!ok) {
        return std::nullopt;
    }
    return fill;
}

} // namespace halvorn
