/*
 * Formats a one-line summary of a tile grid, giving the lengths of its two arrays rather than
 * their contents.
 */
#include "measure/TileBackground.h"

#include <fmt/format.h>

namespace halvorn {

std::string TileBackground::ToString() const {
    return fmt::format("TileBackground(TileSize={} Rows={} Cols={} Medians={} Noise={})", TileSize, Rows, Cols,
                       Medians.size(), Noise.size());
}

} // namespace halvorn
