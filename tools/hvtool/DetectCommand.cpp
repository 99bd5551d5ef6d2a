/*
 * Reads one frame, finds its stars and prints them as JSON together with a summary of the
 * background tiles. The tile grid is computed once and serves both the detector and the summary,
 * and the saturation level passed to the detector is the one printed. Measured floating-point
 * values go through one helper, so a value that is not finite cannot upset the output.
 */
#include "Commands.h"

#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsReader.h"

#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity: such values print as null.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// The median of a grid's values; null for an empty grid (a picture without samples).
Json GridMedian(const std::vector<float>& values) {
    if (values.empty()) {
        return nullptr;
    }
    // The median works on a widened copy, so the grid's own values keep their tile order.
    return Number(Stats::Median(std::vector<double>(values.begin(), values.end())));
}

Json StarJson(const Star& star) {
    // Each inner pair starts with a string, which makes the JSON library build an object here and
    // not an array. The ordered type keeps the fields in the order written.
    return Json{{"X", Number(star.X)},
                {"Y", Number(star.Y)},
                {"Flux", Number(star.Flux)},
                {"SigmaMajor", Number(star.SigmaMajor)},
                {"SigmaMinor", Number(star.SigmaMinor)},
                {"Ellip", Number(star.Ellip)},
                {"Fwhm", Number(star.Fwhm)},
                {"Background", Number(star.Background)},
                {"Saturated", star.Saturated},
                {"WEllip", Number(star.WEllip)},
                {"WAngle", Number(star.WAngle)},
                {"WFwhm", Number(star.WFwhm)},
                {"ApFlux", Number(star.ApFlux)}};
}

} // namespace

// Finds the stars of a frame with the frame analysis settings and lists them with the tile grid's summary.
int RunDetect(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvtool detect FILE");
    }
    const FitsImage image = FitsReader::Read(args[0]);
    const TileBackground grid = StarDetector::ComputeTileBackground(image, StarDetector::DefaultTileSize);
    // The level is derived from this picture's own largest sample, so it has to be worked out
    // before detection, which takes it as a setting.
    const double saturation = StarDetector::SaturationLevel(image, Stats::MaxOrZero(image.Data));
    const std::vector<Star> stars = StarDetector::Detect(image, grid, {.SaturationLevel = saturation});

    Json starList = Json::array();
    for (const Star& star : stars) {
        starList.push_back(StarJson(star));
    }
    // The star count is taken from the detector's list, which fills the star array one for one, so
    // the two agree. With no stars the array is printed empty, not as null.
    const Json result{{"Width", image.Width},
                      {"Height", image.Height},
                      {"SaturationLevel", Number(saturation)},
                      {"Background",
                       {{"TileSize", grid.TileSize},
                        {"Rows", grid.Rows},
                        {"Cols", grid.Cols},
                        {"MedianOfMedians", GridMedian(grid.Medians)},
                        {"MedianNoise", GridMedian(grid.Noise)}}},
                      {"StarCount", stars.size()},
                      {"Stars", starList}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
