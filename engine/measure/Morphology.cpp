#include "measure/Morphology.h"

#include "pictures/FloatBuffer.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <vector>

namespace halvorn {

namespace {

// The passes work on eight mask cells at a time: a frame's mask is tens of millions of cells.
using Word = std::uint64_t;
constexpr std::size_t WordCells = sizeof(Word);
constexpr Word LowBits = 0x0101010101010101ull;

Word Load(const std::uint8_t* cells) {
    Word word;
    std::memcpy(&word, cells, sizeof word);
    return word;
}

void Store(std::uint8_t* cells, Word word) {
    std::memcpy(cells, &word, sizeof word);
}

// Each cell of the word becomes 1 when it was nonzero, else 0. The shifts let a cell's neighbour leak into its upper
// bits, but bit 0 of each cell, the only one kept, gathers that cell's own eight bits alone.
Word Normalized(Word word) {
    word |= word >> 4;
    word |= word >> 2;
    word |= word >> 1;
    return word & LowBits;
}

} // namespace

void Morphology::OpenInPlace(std::span<std::uint8_t> mask, int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const auto w = static_cast<std::size_t>(width);
    if (mask.size() != w * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("OpenInPlace: the mask does not hold width x height values");
    }
    // Erosion: a scratch cell is 1 at the lower-right corner (largest x and y) of a fully set 2x2 square, else 0.
    // Every scratch cell is written, so the buffer needs no clearing first.
    std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> corners(mask.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            std::uint8_t* out = corners.data() + static_cast<std::size_t>(y) * w;
            if (y == 0) {
                std::memset(out, 0, w);
                continue;
            }
            const std::uint8_t* above = mask.data() + static_cast<std::size_t>(y - 1) * w;
            const std::uint8_t* row = above + w;
            out[0] = 0;
            std::size_t x = 1;
            for (; x + WordCells <= w; x += WordCells) {
                Store(out + x, Normalized(Load(row + x)) & Normalized(Load(row + x - 1)) & Normalized(Load(above + x)) &
                                   Normalized(Load(above + x - 1)));
            }
            for (; x < w; ++x) {
                out[x] = (row[x] != 0) & (row[x - 1] != 0) & (above[x] != 0) & (above[x - 1] != 0);
            }
        }
    });
    // Dilation: a cell is kept when it is the corner of any of the four squares that contain it, that is when the
    // scratch has it or its right, lower or lower-right neighbour (neighbours outside the picture are unset).
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::uint8_t* row = corners.data() + static_cast<std::size_t>(y) * w;
            const std::uint8_t* below = y + 1 < height ? row + w : nullptr;
            std::uint8_t* out = mask.data() + static_cast<std::size_t>(y) * w;
            std::size_t x = 0;
            for (; x + WordCells < w; x += WordCells) {
                Word word = Load(row + x) | Load(row + x + 1);
                if (below != nullptr) {
                    word |= Load(below + x) | Load(below + x + 1);
                }
                Store(out + x, word);
            }
            for (; x < w; ++x) {
                const bool hasRight = x + 1 < w;
                std::uint8_t set = row[x] | (hasRight ? row[x + 1] : 0);
                if (below != nullptr) {
                    set |= below[x] | (hasRight ? below[x + 1] : 0);
                }
                out[x] = set;
            }
        }
    });
}

} // namespace halvorn
