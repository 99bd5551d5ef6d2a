#include "support/RealSkyStars.h"

#include "solve/StarDatabaseBuilder.h"
#include "solve/StarListCsv.h"

namespace halvorn::testing {

std::filesystem::path RealSkyStarList() {
    // This file sits in tests/support; the list in tests/data/sky.
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sky" / "m94-rice-stars.csv";
}

std::filesystem::path BuildRealSkyDatabase(const std::filesystem::path& folder) {
    const auto path = folder / "real-sky.vddb";
    StarDatabaseBuilder::Build(StarListCsv::Read(RealSkyStarList()), {}, path);
    return path;
}

} // namespace halvorn::testing
