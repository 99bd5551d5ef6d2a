#include "Commands.h"

#include "measure/StarDetector.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"
#include "solve/PlateSolver.h"
#include "solve/SolverExtractor.h"
#include "solve/StarDatabase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool solve FILE [--db DB.vddb] [--from-pixels]";
constexpr int MinimumStars = 6;
// The solver's own extraction: at most 200 stars per ranking, 5 noise units, tiles of 64 binned pixels, and a
// shorter time budget per attempt, as the solving service uses them.
constexpr int ExtractedStarLimit = 200;
constexpr double ExtractionSigma = 5;
constexpr int ExtractionTile = 64;
constexpr double PixelTimeBudgetMs = 1500;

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

// A star of the measured plane at full resolution: a Bayer frame is measured on its 2x2-binned plane.
SolveStar FullResolution(double x, double y, double flux, int bin) {
    return {.X = (0.5 + x) * bin - 0.5, .Y = (0.5 + y) * bin - 0.5, .Flux = flux};
}

// The measured stars of the frame, found with the frame analysis settings.
std::vector<SolveStar> MeasuredStars(const FitsImage& image, int bin) {
    std::vector<SolveStar> stars;
    for (const Star& star : StarDetector::DetectWithDefaults(image)) {
        stars.push_back(FullResolution(star.X, star.Y, star.Flux, bin));
    }
    return stars;
}

// The data plane as 16-bit samples: rounded, held to 0 ... 65535, NaN as 0.
std::vector<std::uint16_t> SixteenBit(const FitsImage& image) {
    std::vector<std::uint16_t> pixels;
    pixels.reserve(image.Data.size());
    for (const float sample : image.Data) {
        const double value = static_cast<double>(sample) + 0.5;
        pixels.push_back(value >= 0 ? static_cast<std::uint16_t>(std::min(value, 65535.0)) : 0);
    }
    return pixels;
}

std::vector<SolveStar> ToFullResolution(const std::vector<SolveStar>& stars, int bin) {
    std::vector<SolveStar> mapped;
    for (const SolveStar& star : stars) {
        mapped.push_back(FullResolution(star.X, star.Y, star.Flux, bin));
    }
    return mapped;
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
    return Json{{"raDeg", Number(solution.RaDeg)},
                {"decDeg", Number(solution.DecDeg)},
                {"pixelScaleArcsec", Number(solution.PixelScaleArcsec)},
                {"rotationDeg", Number(solution.RotationDeg)},
                {"parity", solution.Parity},
                {"fovWidthDeg", Number(solution.FovWidthDeg)},
                {"fovHeightDeg", Number(solution.FovHeightDeg)},
                {"matched", solution.Matched},
                {"rmsPx", Number(solution.RmsPx)},
                {"falseAlarmProbability", Number(solution.FalseAlarmProbability)},
                {"wcsCards", cards}};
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
    const int bin = FitsReader::AnalysisBin(image);
    const int width = image.Width * bin;
    const int height = image.Height * bin;

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<SolveStar>> starLists;
    SolveOptions options;
    if (fromPixels) {
        options.TimeBudgetMs = PixelTimeBudgetMs;
        if (const auto extracted = SolverExtractor::Extract(SixteenBit(image), image.Width, image.Height,
                                                            ExtractedStarLimit, ExtractionSigma, ExtractionTile)) {
            starLists.push_back(ToFullResolution(extracted->ByFlux, bin));
            if (extracted->ByPeak != extracted->ByFlux) {
                starLists.push_back(ToFullResolution(extracted->ByPeak, bin));
            }
        }
    } else {
        starLists.push_back(MeasuredStars(image, bin));
    }

    const PlateSolver solver(database, options);
    PlateSolver::Attempt attempt;
    int patternsTried = 0;
    for (const std::vector<SolveStar>& stars : starLists) {
        attempt = solver.TrySolve(stars, width, height);
        patternsTried += attempt.PatternsTried;
        if (attempt.Found) {
            break;
        }
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    Json result{{"file", *file},
                {"database", databasePath->string()},
                {"source", fromPixels ? "pixels" : "stars"},
                {"width", width},
                {"height", height},
                {"stars", starLists.empty() ? 0 : starLists.front().size()},
                {"solved", attempt.Found.has_value()}};
    if (attempt.Found) {
        result.update(SolutionJson(*attempt.Found, width, height));
    } else if (starLists.empty() || starLists.front().size() < MinimumStars) {
        result["reason"] = fmt::format("fewer than {} stars", MinimumStars);
    } else {
        result["reason"] = attempt.OutOfTime ? "time budget spent" : "no pattern matched";
    }
    result["patternsTried"] = patternsTried;
    result["timeMs"] = Number(elapsed.count());
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
