#pragma once

#include "process/GradientTiles.h"

#include <optional>
#include <span>
#include <stop_token>

namespace halvorn::GradientFit {

// The tiles lying on the lower envelope of the levels: valid tiles within a band around a smoothed local floor.
// Bright structure (nebulae, galaxies) falls above the band, dust lanes and dark corners below it.
TileMask EnvelopeMask(std::span<const double> levels, const TileMask& valid, TileGrid grid);

// The sky tiles common to every plane of a picture (the AND of their envelope masks), or none when a plane has
// fewer than 8 valid tiles or fewer than max(6, 5 % of the tiles) are common. Ends with Cancelled when stopped.
std::optional<TileMask> JointSkyMask(std::span<const std::span<const float>> planes, int width, int height,
                                     std::stop_token stop);
// The same from the planes' tile samples.
std::optional<TileMask> JointSkyMask(std::span<const TileLevels> samples);

} // namespace halvorn::GradientFit
