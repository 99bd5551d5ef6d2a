#pragma once

#include "process/GaiaCatalogStar.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// What a cone query of the sky catalogue asks and where its answer is kept: the query text, the faint limit, the
// cache file's name and its first line, and the reading of the catalogue's tab-separated answer.
namespace GaiaCone {

inline constexpr double SmallestRadiusDeg = 0.15;
inline constexpr double LargestRadiusDeg = 6.0;

// The radius a query really asks for: brought into 0.15 to 6 degrees.
double ClampedRadius(double radiusDeg);

// G magnitude of the faintest stars asked for: 16.5 under 0.45 degrees, 15.5 under 1.2, 14.5 beyond.
double FaintLimit(double radiusDeg);

// The text after the service's base address: the Gaia DR3 table, the cone, at most 1,800 rows of the six columns,
// G from 6.5 to the faint limit, brightest first; numbers with a full stop whatever the user's culture.
std::string QueryText(double raDeg, double decDeg, double radiusDeg);

// dataFolder / "Halvorn" / "gaia-cache" / "gaia_dr3_<A>_<D>_r<R>.tsv": A and D the quarter degrees of the centre
// (right ascension brought into 0 to 360), R the radius in quarter degrees rounded up (at least 1); halves round to
// the even neighbour. None when the data folder is unknown or the centre or radius is no finite number.
std::optional<std::filesystem::path> CachePath(const std::optional<std::filesystem::path>& dataFolder,
                                               double raDeg, double decDeg, double radiusDeg);

// The line a cache file begins with: "#veldrin-cone RA DEC RADIUS FAINT", so that a later query knows which cone
// the answer covers.
std::string CacheHeader(double raDeg, double decDeg, double radiusDeg);

// True when a cache file that begins with header covers the cone asked: same faint limit, and the asked cone lies
// inside the cached one (centre distance plus radius at most its radius). A file without the line covers nothing.
bool CacheCovers(std::string_view text, double raDeg, double decDeg, double radiusDeg);

// The stars of a tab-separated answer in the order of the text. Comment, column-name, unit and separator lines are
// passed over, and so is a line whose first four fields are not all finite numbers; an empty or unreadable
// temperature or reddening is absent.
std::vector<GaiaCatalogStar> ParseVizieRTsv(std::string_view text);

// The local data folder of this user: $XDG_DATA_HOME, else $HOME/.local/share; none when neither is set.
std::optional<std::filesystem::path> LocalDataFolder();

} // namespace GaiaCone
} // namespace halvorn
