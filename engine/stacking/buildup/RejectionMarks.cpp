/*
 * Turns the stored pixel indices of one frame's rejected samples into two display maps. The
 * constructor fixes the geometry and zeroes both maps, Mark converts an index to display
 * coordinates and updates each map that covers it, and Report copies the maps into a record. The
 * maps are shared by all marking threads and nothing clears them, so one object serves one frame.
 */
#include "stacking/buildup/RejectionMarks.h"

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace halvorn {

RejectionMarks::RejectionMarks(int width, int height, int bin, const StackResult::Region& window)
    : m_width(width), m_height(height), m_bin(bin), m_window(window), m_binnedWidth(0), m_binnedHeight(0) {
    // This check comes before the divisions by bin and before the sizes are cast to unsigned,
    // where a negative value would become a huge allocation.
    if (bin < 1 || width < 0 || height < 0 || window.Width < 0 || window.Height < 0) {
        throw std::invalid_argument(fmt::format("Rejection marks need a bin of at least 1 and sizes of at least 0, "
                                                "not a bin of {} over {} x {} with a window of {} x {}.",
                                                bin, width, height, window.Width, window.Height));
    }
    // Division rounds down, so a partial cell at the right or bottom edge gets no count: width 10
    // with bin 4 gives 2 cells, and columns 8 and 9 are not counted.
    m_binnedWidth = width / bin;
    m_binnedHeight = height / bin;
    m_counts.assign(static_cast<std::size_t>(m_binnedWidth) * static_cast<std::size_t>(m_binnedHeight), 0);
    m_flags.assign(static_cast<std::size_t>(window.Width) * static_cast<std::size_t>(window.Height), 0);
}

void RejectionMarks::Mark(std::int64_t pixelIndex) {
    // The product is taken in 64 bits, because width times height can exceed an int.
    if (m_width == 0 || pixelIndex < 0 || pixelIndex >= std::int64_t{m_width} * m_height) {
        return;
    }
    const int x = static_cast<int>(pixelIndex % m_width);
    // Flips the stored row to a display row. In a 10 x 6 stack index 23 is x 3 in stored row 2, so
    // y = 6 - 1 - 2 = 3.
    const int y = m_height - 1 - static_cast<int>(pixelIndex / m_width);
    const int cellX = x / m_bin;
    const int cellY = y / m_bin;
    if (cellX < m_binnedWidth && cellY < m_binnedHeight) {
        // Relaxed order is enough for the counts to add up, but it does not publish them: the
        // marking threads must be joined before Report copies the maps with plain reads.
        std::atomic_ref<int>(m_counts[static_cast<std::size_t>(cellY) * m_binnedWidth + cellX])
            .fetch_add(1, std::memory_order_relaxed);
    }
    const int windowX = x - m_window.X;
    const int windowY = y - m_window.Y;
    if (windowX >= 0 && windowX < m_window.Width && windowY >= 0 && windowY < m_window.Height) {
        // Several threads may flag one pixel; each writes the same 1.
        std::atomic_ref<std::uint8_t>(m_flags[static_cast<std::size_t>(windowY) * m_window.Width + windowX])
            .store(1, std::memory_order_relaxed);
    }
}

BuildUpRejection RejectionMarks::Report(int done, int total, std::string framePath, std::int64_t rejected) const {
    return BuildUpRejection{.Done = done,
                            .Total = total,
                            .FramePath = std::move(framePath),
                            .Rejected = rejected,
                            .Width = m_binnedWidth,
                            .Height = m_binnedHeight,
                            .Bin = m_bin,
                            .Map = std::make_shared<const std::vector<int>>(m_counts),
                            .CropX = m_window.X,
                            .CropY = m_window.Y,
                            .CropWidth = m_window.Width,
                            .CropHeight = m_window.Height,
                            .CropMap = std::make_shared<const std::vector<std::uint8_t>>(m_flags)};
}

} // namespace halvorn
