/*
 * Finds the star list under the HALVORN_TEST_DATA macro and turns it into a solver database,
 * reading the list afresh on each build and keeping nothing between calls.
 */
#include "support/RealSkyStars.h"

#include "solve/StarDatabaseBuilder.h"
#include "solve/StarListCsv.h"

namespace halvorn::testing {

std::filesystem::path RealSkyStarList() {
    return std::filesystem::path(HALVORN_TEST_DATA) / "sky" / "m94-rice-stars.csv";
}

std::filesystem::path BuildRealSkyDatabase(const std::filesystem::path& folder) {
    const auto path = folder / "real-sky.vddb";
    StarDatabaseBuilder::Build(StarListCsv::Read(RealSkyStarList()), {}, path);
    return path;
}

} // namespace halvorn::testing
