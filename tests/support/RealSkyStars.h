#pragma once

#include <filesystem>

namespace halvorn::testing {

// The real star list kept with the tests (tests/data/sky): Hipparcos and Tycho-2 stars down to about magnitude
// 10.5 within 6 degrees of M 94 (RA 192.7775, Dec 41.1168) and of the centre of the mono-rice frame (RA 39.70,
// Dec 39.89), as columns ra, dec and mag.
std::filesystem::path RealSkyStarList();

// Builds the star database of that list with the builder's default options as "real-sky.vddb" in `folder` and
// returns its path.
std::filesystem::path BuildRealSkyDatabase(const std::filesystem::path& folder);

} // namespace halvorn::testing
