#pragma once

#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"

#include <array>
#include <optional>

namespace tarnwick {

// The library reads colour-filter layouts with the engine's rules (header, pattern text, check against the pixels).
using BayerLayout = halvorn::BayerLayout;
using PlaneOffset = halvorn::Debayer::Offset;

// The two green positions of the cell: first green's row and column, then the second's.
std::array<int, 4> GreenPositions(const BayerLayout& layout);

// Where each colour plane's photosites lie from the output grid, red, green and blue, in output pixels: from the
// centre of a super-pixel to its red or blue photosite; all zero for full-size planes or a mono frame.
std::array<PlaneOffset, 3> PlaneOffsets(const std::optional<BayerLayout>& layout, bool superPixel);

} // namespace tarnwick
