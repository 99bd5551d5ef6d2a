/*
 * Extracts the isolated stars of one FITS picture and prints them as JSON with their position,
 * flux and width. The arguments are checked before the file is read. The picture is then turned
 * into planes, and the extractor gets those along with the limit on the number of stars.
 */
#include "Commands.h"
#include "SolvingDatabase.h"

#include "common/InvariantNumber.h"
#include "measure/Star.h"
#include "pictures/FitsReader.h"
#include "workflow/PlateSolving.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool stars FILE [--max N]";
// As many as the mosaic stitcher asks for.
constexpr int DefaultMaxStars = 1800;

} // namespace

// The isolated stars of a picture, brightest first, as the solver's extractor finds them.
int RunStars(Arguments args) {
    std::optional<std::string> file;
    int maxStars = DefaultMaxStars;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --max without a value fails this test and, because of its dashes, the next one too, so
        // it ends in the usage error.
        if (args[i] == "--max" && i + 1 < args.size()) {
            const std::optional<int> value = ParseInvariantInt(args[++i]);
            if (!value || *value < 1) {
                // The index has already moved on to the value, so the message quotes the value and
                // not the option.
                throw std::invalid_argument(
                    fmt::format("hvtool stars: --max needs a whole number above 0, not '{}'", args[i]));
            }
            maxStars = *value;
        } else if (!args[i].starts_with("--") && !file) {
            file = args[i];
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!file) {
        throw std::invalid_argument(std::string(Usage));
    }
    const FitsImage image = FitsReader::Read(*file);
    const PicturePlanes picture = PicturePlanes::Of(image);
    Json stars = Json::array();
    for (const Star& star :
         PlateSolving::ExtractIsolatedStars(picture.Planes, picture.Width, picture.Height, maxStars)) {
        // Keeps the extractor's order. Count is taken from this list, so it tells how many stars
        // came back, not the limit asked for.
        stars.push_back(Json{{"X", star.X}, {"Y", star.Y}, {"Flux", star.Flux}, {"Fwhm", star.Fwhm}});
    }
    const Json output{{"File", *file},
                      {"Width", picture.Width},
                      {"Height", picture.Height},
                      {"Count", stars.size()},
                      {"Stars", stars}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
