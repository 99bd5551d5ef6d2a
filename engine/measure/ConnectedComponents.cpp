#include "measure/ConnectedComponents.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

constexpr std::size_t WordCells = sizeof(std::uint64_t);
constexpr std::size_t BlockCells = std::size_t{1} << 16; // cells scanned by one task of the parallel search

// True when any of the cells [from, from + count) is set, reading eight at a time where it can.
bool AnySet(const std::uint8_t* from, std::size_t count) {
    if (count == WordCells) {
        std::uint64_t word;
        std::memcpy(&word, from, sizeof word);
        return word != 0;
    }
    return std::any_of(from, from + count, [](std::uint8_t cell) { return cell != 0; });
}

// The region holding the set cell `start`: a flood fill over 4-connected set cells, each cleared when first reached,
// with an explicit stack so that no region, however large, can exhaust the call stack.
Region Collect(std::uint8_t* cells, int width, int height, int start, int maxListed, std::vector<int>& stack) {
    Region region;
    region.MinX = start % width;
    region.MinY = start / width;
    region.MaxX = region.MinX + 1;
    region.MaxY = region.MinY + 1;
    region.Pixels.emplace();
    cells[start] = 0;
    stack.push_back(start);
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        const int x = index % width;
        const int y = index / width;
        ++region.Count;
        if (region.Pixels && region.Count <= maxListed) {
            region.Pixels->push_back(index);
        } else if (region.Pixels) {
            region.Pixels.reset(); // past the limit: the list is of no use and only costs memory
        }
        region.MinX = std::min(region.MinX, x);
        region.MinY = std::min(region.MinY, y);
        region.MaxX = std::max(region.MaxX, x + 1);
        region.MaxY = std::max(region.MaxY, y + 1);
        const auto visit = [&](int neighbour) {
            if (cells[neighbour] != 0) {
                cells[neighbour] = 0;
                stack.push_back(neighbour);
            }
        };
        if (x > 0) {
            visit(index - 1);
        }
        if (x + 1 < width) {
            visit(index + 1);
        }
        if (y > 0) {
            visit(index - width);
        }
        if (y + 1 < height) {
            visit(index + width);
        }
    }
    return region;
}

} // namespace

std::vector<Region> ConnectedComponents::Regions(std::span<std::uint8_t> mask, int width, int height, int maxListed) {
    std::vector<Region> regions;
    if (width <= 0 || height <= 0) {
        return regions;
    }
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (mask.size() != count) {
        throw std::invalid_argument("Regions: the mask does not hold width x height values");
    }
    if (count > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("Regions: the mask is too large for 32-bit pixel indices");
    }
    std::uint8_t* const cells = mask.data();
    // A frame's mask is tens of millions of cells and almost all unset: find the 8-cell words holding any set cell
    // in parallel, then collect the regions one after another in raster order, visiting only those words.
    const std::size_t blocks = (count + BlockCells - 1) / BlockCells;
    std::vector<std::vector<int>> busyWords(blocks);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t block = range.begin(); block != range.end(); ++block) {
            const std::size_t end = std::min(count, (block + 1) * BlockCells);
            for (std::size_t i = block * BlockCells; i < end; i += WordCells) {
                if (AnySet(cells + i, std::min(WordCells, end - i))) {
                    busyWords[block].push_back(static_cast<int>(i));
                }
            }
        }
    });
    std::vector<int> stack;
    for (const auto& words : busyWords) {
        for (const int word : words) {
            const int wordEnd = static_cast<int>(std::min(count, static_cast<std::size_t>(word) + WordCells));
            for (int start = word; start < wordEnd; ++start) {
                if (cells[start] != 0) {
                    regions.push_back(Collect(cells, width, height, start, maxListed, stack));
                }
            }
        }
    }
    return regions;
}

} // namespace halvorn
