/*
 * Builds a star database from a CSV star list, or opens an existing one and verifies its checksum,
 * and prints the figures of either as one line of JSON. Building parses all options first, then
 * reads the whole catalogue into memory and hands it to the builder, which gets the output path.
 * Both commands describe bands through the same helper, so their reports share those keys.
 * Failures leave as exceptions before any JSON is printed.
 */
#include "Commands.h"

#include "solve/StarDatabase.h"
#include "solve/StarDatabaseBuilder.h"
#include "solve/StarListCsv.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view BuildUsage =
    "usage: hvtool stardb-build --stars CATALOGUE.csv --out FILE.vddb [--format 1|2] [--fov DEG,DEG...]";
constexpr std::string_view CheckUsage = "usage: hvtool stardb-check FILE";

Json BandJson(const StarDatabase::Band& band) {
    return Json{{"FovDeg", band.FovDeg},         {"MaxEdgeRad", band.MaxEdgeRad},
                {"Depth", band.Depth},           {"NumStars", band.NumStars},
                {"ListOffset", band.ListOffset}, {"CellOffsetsOffset", band.CellOffsetsOffset}};
}

// The bands' field diagonals as a comma-separated list of degrees; the builder checks their order and range.
std::vector<double> FieldList(const std::string& text) {
    std::vector<double> fovs;
    std::size_t start = 0;
    // Runs once more when start equals the size, so empty text or a trailing comma gives an empty
    // item and is refused. With "10,20" the items are cut at 0 to 2 and 3 to 5, then start = 6
    // ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        std::size_t used = 0;
        double fov = 0;
        try {
            // Reads as far as the text is a number: "12.5x" uses 4 of 5 characters and is refused
            // below. No number at all, or one out of range, throws a logic_error.
            fov = std::stod(item, &used);
        } catch (const std::logic_error&) {
            used = 0;
        }
        // An empty item needs its own test: its used count of 0 equals its size of 0, so "10,,20"
        // would otherwise add a field of 0 degrees.
        if (item.empty() || used != item.size()) {
            throw std::invalid_argument(std::string(BuildUsage));
        }
        fovs.push_back(fov);
        start = end + 1;
    }
    return fovs;
}

} // namespace

// Reads the words strictly as pairs of flag and value, so a flag without a value is an error. Of a
// repeated flag the last value counts.
int RunStarDbBuild(Arguments args) {
    std::optional<std::string> starsPath;
    std::optional<std::string> outPath;
    StarDatabaseBuilder::Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (i + 1 >= args.size()) {
            throw std::invalid_argument(std::string(BuildUsage));
        }
        const std::string& value = args[++i];
        if (flag == "--stars") {
            starsPath = value;
        } else if (flag == "--out") {
            outPath = value;
        } else if (flag == "--format" && (value == "1" || value == "2")) {
            // Only 1 and 2 reach this line; another format fails the test above and ends in the
            // usage error.
            options.FormatVersion = value == "1" ? 1 : 2;
        } else if (flag == "--fov") {
            // Replaces the whole list; without --fov the builder's own default fields stay in
            // place.
            options.FovDegs = FieldList(value);
        } else {
            throw std::invalid_argument(std::string(BuildUsage));
        }
    }
    if (!starsPath || !outPath) {
        throw std::invalid_argument(std::string(BuildUsage));
    }

    const std::vector<CatalogueStar> stars = StarListCsv::Read(*starsPath);
    const StarDatabaseBuilder::Summary summary = StarDatabaseBuilder::Build(stars, options, *outPath);
    Json bands = Json::array();
    for (size_t b = 0; b < summary.Bands.size(); ++b) {
        Json band = BandJson(summary.Bands[b]);
        // PatternsPerBand runs parallel to Bands, so the same index serves both. The build report
        // alone has this key.
        band["Patterns"] = summary.PatternsPerBand[b];
        bands.push_back(band);
    }
    const Json result{{"File", *outPath},
                      {"FormatVersion", options.FormatVersion},
                      {"CatalogueStars", stars.size()},
                      {"StarCount", summary.StarCount},
                      {"PatternCount", summary.PatternCount},
                      {"SlotCount", summary.SlotCount},
                      {"Bytes", summary.FileBytes},
                      {"Bands", bands}};
    fmt::print("{}\n", result.dump());
    return 0;
}

// Prints a report only for a database whose checksum has been verified; a failed check throws, so
// no figures of a damaged file come out.
int RunStarDbCheck(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(CheckUsage));
    }
    const auto database = StarDatabase::Open(args[0]);
    if (!database->VerifyChecksum()) {
        throw std::runtime_error("The star database failed its integrity check.");
    }
    Json bands = Json::array();
    for (const StarDatabase::Band& band : database->Bands()) {
        bands.push_back(BandJson(band));
    }
    // The checksum is printed as text of 16 hex digits with leading zeros, so 0x1f becomes
    // 000000000000001f. As a JSON number a 64-bit value could lose digits in readers that keep
    // numbers as doubles.
    const Json result{{"File", args[0]},
                      {"FormatVersion", database->FormatVersion()},
                      {"BandCount", database->Bands().size()},
                      {"StarCount", database->StarCount()},
                      {"PatternCount", database->PatternCount()},
                      {"SlotCount", database->SlotCount()},
                      {"Epoch", database->Epoch()},
                      {"Checksum", fmt::format("{:016x}", database->StoredChecksum())},
                      {"Bytes", database->FileBytes()},
                      {"Bands", bands}};
    fmt::print("{}\n", result.dump());
    return 0;
}

} // namespace halvorn::hvtool
