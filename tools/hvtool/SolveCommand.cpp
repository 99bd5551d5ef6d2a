#include "Commands.h"

#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"
#include "solve/StarDatabase.h"
#include "workflow/FrameSolving.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool solve FILE [--db DB.vddb] [--from-pixels]";
// JSON has no NaN or infinity: such values print as null.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// The installed database: "starsolve.vddb" in the "stardb" folder of the local data folder.
std::filesystem::path InstalledDatabase() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    if (dataHome != nullptr && *dataHome != '\0') {
        folder = dataHome;
    } else if (home != nullptr && *home != '\0') {
        folder = std::filesystem::path(home) / ".local" / "share";
    } else {
        throw std::invalid_argument(fmt::format("No star database: name one with --db. {}", Usage));
    }
    return folder / "Halvorn" / "stardb" / "starsolve.vddb";
}

Json SolutionJson(const Solution& solution, int width, int height) {
    const PlateSolution plate{.RaDeg = solution.RaDeg,
                              .DecDeg = solution.DecDeg,
                              .PixelScaleArcsec = solution.PixelScaleArcsec,
                              .RotationDeg = solution.RotationDeg,
                              .FovWidthDeg = solution.FovWidthDeg,
                              .FovHeightDeg = solution.FovHeightDeg,
                              .Matched = solution.Matched,
                              .SensorWidth = width,
                              .SensorHeight = height,
                              .CdXX = solution.Wcs.Cd()[0][0],
                              .CdXY = solution.Wcs.Cd()[0][1],
                              .CdYX = solution.Wcs.Cd()[1][0],
                              .CdYY = solution.Wcs.Cd()[1][1]};
    Json cards = Json::object();
    for (const auto& [keyword, value] : plate.ToFitsWcsCards(1)) {
        cards[keyword] = value;
    }
    return Json{{"RaDeg", Number(solution.RaDeg)},
                {"DecDeg", Number(solution.DecDeg)},
                {"PixelScaleArcsec", Number(solution.PixelScaleArcsec)},
                {"RotationDeg", Number(solution.RotationDeg)},
                {"Parity", solution.Parity},
                {"FovWidthDeg", Number(solution.FovWidthDeg)},
                {"FovHeightDeg", Number(solution.FovHeightDeg)},
                {"Matched", solution.Matched},
                {"RmsPx", Number(solution.RmsPx)},
                {"FalseAlarmProbability", Number(solution.FalseAlarmProbability)},
                {"WcsCards", cards}};
}

} // namespace

// Solves a frame blindly against a star database: from its measured stars, or with --from-pixels from the
// stars the solver's own extraction finds (ranked by flux, then by peak when that fails).
int RunSolve(Arguments args) {
    std::optional<std::string> file;
    std::optional<std::filesystem::path> databasePath;
    bool fromPixels = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) {
            databasePath = args[++i];
        } else if (args[i] == "--from-pixels") {
            fromPixels = true;
        } else if (!args[i].starts_with("--") && !file) {
            file = args[i];
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!file) {
        throw std::invalid_argument(std::string(Usage));
    }
    if (!databasePath) {
        databasePath = InstalledDatabase();
    }
    const std::shared_ptr<const StarDatabase> database = StarDatabase::Open(*databasePath);
    const FitsImage image = FitsReader::Read(*file);

    const auto start = std::chrono::steady_clock::now();
    const FrameSolving::Outcome outcome = FrameSolving::Solve(
        image, database, fromPixels ? FrameSolving::Source::Pixels : FrameSolving::Source::Stars, {});
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    Json result{{"File", *file},
                {"Database", databasePath->string()},
                {"Source", fromPixels ? "pixels" : "stars"},
                {"Width", outcome.Width},
                {"Height", outcome.Height},
                {"Stars", outcome.Stars},
                {"Solved", outcome.Attempt.Found.has_value()}};
    if (outcome.Attempt.Found) {
        result.update(SolutionJson(*outcome.Attempt.Found, outcome.Width, outcome.Height));
    } else {
        result["Reason"] = outcome.Reason.value_or(std::string());
    }
    result["PatternsTried"] = outcome.Attempt.PatternsTried;
    result["TimeMs"] = Number(elapsed.count());
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
