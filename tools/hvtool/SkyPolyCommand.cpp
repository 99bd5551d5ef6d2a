/*
 * Reads two lists of tile medians and the size of their tile grid from a JSON file, fits the
 * differential sky polynomial to them and prints its coefficients as JSON. The fields are all read
 * and their ranges checked before the fit runs, and a bad field or range ends in an exception
 * before anything is printed.
 */
#include "Commands.h"

#include "common/JsonFile.h"
#include "measure/QualityWeightAndSkyFit.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// A list of tile medians in which null stands for a tile without a median.
std::vector<float> Medians(const Json& list) {
    std::vector<float> medians;
    for (const Json& value : list) {
        // Each entry keeps its place, so an index still names the same tile: [1.5, null, 2]
        // becomes 1.5, NaN, 2.
        medians.push_back(value.is_null() ? std::numeric_limits<float>::quiet_NaN() : value.get<float>());
    }
    return medians;
}

} // namespace

int RunSkyPoly(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvtool skypoly MEDIANS.json");
    }
    const Json input = ReadJsonFile(args[0], "tile medians file", MostJsonListBytes);
    std::vector<float> frame, reference;
    int rows = 0, cols = 0, tileSize = 0, width = 0, height = 0;
    // A missing key (from at) and a value of the wrong type (from get) both throw a
    // Json::exception, so one handler covers every field.
    try {
        frame = Medians(input.at("frame"));
        reference = Medians(input.at("reference"));
        rows = input.at("rows").get<int>();
        cols = input.at("cols").get<int>();
        tileSize = input.at("tileSize").get<int>();
        width = input.at("width").get<int>();
        height = input.at("height").get<int>();
    } catch (const Json::exception&) {
        throw std::invalid_argument(fmt::format(
            "'{}' needs frame and reference (lists of tile medians, null for none), rows, cols, tileSize, width and "
            "height.",
            args[0]));
    }
    // A grid without rows or columns is let through, but a tile or picture without extent is not.
    if (rows < 0 || cols < 0 || tileSize <= 0 || width <= 0 || height <= 0) {
        throw std::invalid_argument("hvtool skypoly: rows and cols must not be negative, tileSize, width and height "
                                    "must be positive");
    }
    const SkyPolynomial2D fit =
        QualityWeightAndSkyFit::FitDifferentialSkyPolynomial(frame, reference, rows, cols, tileSize, width, height);
    Json result;
    result["C0"] = fit.C0;
    result["Cx"] = fit.Cx;
    result["Cy"] = fit.Cy;
    result["Cxx"] = fit.Cxx;
    result["Cxy"] = fit.Cxy;
    result["Cyy"] = fit.Cyy;
    result["Width"] = fit.Width;
    result["Height"] = fit.Height;
    result["ScaleX"] = fit.ScaleX;
    result["ScaleY"] = fit.ScaleY;
    result["IsNonZero"] = fit.IsNonZero();
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
