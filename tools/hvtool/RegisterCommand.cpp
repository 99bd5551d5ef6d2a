/*
 * Measures how frames lie relative to a reference frame by matching their stars, and prints one
 * JSON entry per frame. ParseRegister collects the files, the reference first, and the limits for
 * the match. Each file then becomes a list of stars, either detected on the picture by FrameStars
 * or read from JSON by ListedStars, and from there on both kinds are treated alike. One
 * StarRegistration is built from the reference's stars and used for all the frames. The report is
 * printed after the last frame, so a file that cannot be read ends the command without a partial
 * report.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "TransformJson.h"

#include "common/InvariantNumber.h"
#include "common/JsonFile.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"
#include "registration/StarRegistration.h"
#include "stackrecords/StackOptions.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// Has no "usage: hvtool" in front; ParseRegister adds it when it throws.
constexpr std::string_view Usage = "register REF FRAME... [--min-scale S] [--max-scale S] [--min-matches N] "
                                   "[--tolerance PX] | register --stars REF.json FRAME.json... [same options]";

// The star detection of the stacker: 256-pixel tiles, 5 sigmas, regions of 5 to 5000 pixels.
constexpr int TileSize = 256;
// SaturationLevel is not set here because it depends on the picture; DetectStars fills it into a
// copy.
constexpr DetectionOptions StackerDetection{.ThresholdSigma = 5, .MinPixels = 5, .MaxPixels = 5000};

// The defaults are taken from the stacker's own options and tolerance, so a run without flags
// follows the stacker when those change.
struct RegisterRequest {
    std::vector<std::string> Files; // the reference first
    bool StarLists = false;
    double MinScale = StackOptions{}.MinScale;
    double MaxScale = StackOptions{}.MaxScale;
    int MinMatches = StackOptions{}.MinMatches;
    double TolerancePx = StarRegistration::StackerTolerancePx;
};

double PositiveNumber(const std::string& option, const std::string& text) {
    const double value = NumberArgument("register", option, text);
    // Written as !(value > 0) so that NaN is refused along with zero and negative numbers;
    // infinity needs the second test.
    if (!(value > 0) || !std::isfinite(value)) {
        throw std::invalid_argument(fmt::format("hvtool register: {} needs a positive number, not '{}'", option, text));
    }
    return value;
}

// Options and files may come in any order, but the first file is always the reference. An option
// that lacks its value falls through to the "unknown option" error.
RegisterRequest ParseRegister(Arguments args) {
    RegisterRequest request;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& word = args[at];
        const bool hasValue = at + 1 < args.size();
        if (word == "--stars") {
            request.StarLists = true;
        } else if (word == "--min-scale" && hasValue) {
            request.MinScale = PositiveNumber(word, args[++at]);
        } else if (word == "--max-scale" && hasValue) {
            request.MaxScale = PositiveNumber(word, args[++at]);
        } else if (word == "--tolerance" && hasValue) {
            request.TolerancePx = PositiveNumber(word, args[++at]);
        } else if (word == "--min-matches" && hasValue) {
            const auto count = ParseInvariantInt(args[++at]);
            if (!count || *count < 1) {
                throw std::invalid_argument(
                    fmt::format("hvtool register: --min-matches needs a whole number of stars, not '{}'", args[at]));
            }
            request.MinMatches = *count;
        } else if (word.starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool register: unknown option '{}'", word));
        } else {
            request.Files.push_back(word);
        }
    }
    if (request.Files.size() < 2) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", Usage));
    }
    // Can be tested only after all words are read, since either limit may come first or be left at
    // its default: a lone --min-scale above the default maximum is refused too. Equal limits are
    // allowed.
    if (request.MinScale > request.MaxScale) {
        throw std::invalid_argument(fmt::format("hvtool register: the smallest scale {} is above the largest {}",
                                                request.MinScale, request.MaxScale));
    }
    return request;
}

std::vector<Star> DetectStars(const FitsImage& picture) {
    const TileBackground grid = StarDetector::ComputeTileBackground(picture, TileSize);
    DetectionOptions options = StackerDetection;
    options.SaturationLevel = StarDetector::SaturationLevel(picture, Stats::MaxOrZero(picture.Data));
    return StarDetector::Detect(picture, grid, options);
}

// The stars the stacker would find on the frame, without calibration masters: a colour mosaic is reduced to the
// luminance of its super-pixels, as the stacker's preparation gives it.
std::vector<Star> FrameStars(const std::string& path) {
    FitsImage picture = FitsReader::Read(path);
    const auto layout = BayerLayout::From(picture.Header);
    // Without a colour layout in the header, or without raw values, the picture's own data is used
    // at full size.
    if (!layout || picture.Raw.empty()) {
        return DetectStars(picture);
    }
    const int width = picture.RawWidth;
    // The height follows from the count of values: 24,000,000 raw values at a width of 6000 give
    // 4000 rows, and a luminance of 3000 by 2000. Star positions on such a frame, and so the
    // shifts and the tolerance, are in these halved pixels.
    const int height = static_cast<int>(picture.Raw.size() / static_cast<std::size_t>(width));
    const BayerLayout::Validation checked = layout->Validate(picture.Raw, width, height);
    // Uses the layout that came out of the validation, not the one read from the header.
    const auto planes = Debayer::SuperPixel(picture.Raw, width, height, checked.Layout);
    FitsImage luminance;
    luminance.Data = Debayer::Luminance(planes);
    luminance.Width = width / 2;
    luminance.Height = height / 2;
    luminance.Header = std::move(picture.Header);
    return DetectStars(luminance);
}

// Any other value that is not a number throws a JSON exception, which ListedStars turns into its
// own message.
double NumberOrNan(const Json& value) {
    return value.is_null() ? std::numeric_limits<double>::quiet_NaN() : value.get<double>();
}

// A star list as JSON: a list of {X, Y, Flux, Saturated}, or hvtool detect's report holding one under "Stars".
// Null numbers (how hvtool prints values that are not numbers) are read as NaN.
std::vector<Star> ListedStars(const std::string& path) {
    const Json root = ReadJsonFile(path, "star list", MostJsonListBytes);
    try {
        // X, Y and Flux must be present in each entry, though they may be null; Saturated may be
        // left out and then counts as false. An empty list is accepted and gives no stars.
        const Json& list = root.is_object() ? root.at("Stars") : root;
        if (!list.is_array()) {
            throw std::invalid_argument("not a list");
        }
        std::vector<Star> stars;
        for (const Json& entry : list) {
            stars.push_back(Star{.X = NumberOrNan(entry.at("X")),
                                 .Y = NumberOrNan(entry.at("Y")),
                                 .Flux = NumberOrNan(entry.at("Flux")),
                                 .Saturated = entry.value("Saturated", false)});
        }
        // Both handlers below are empty on purpose: a missing key, a wrong type and a root that is
        // no list all end in the one message after them.
        return stars;
    } catch (const nlohmann::json::exception&) {
    } catch (const std::invalid_argument&) {
    }
    throw std::invalid_argument(
        fmt::format("'{}' is not a JSON list of stars {{\"X\", \"Y\", \"Flux\", \"Saturated\"}}.", path));
}

Json Measure(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// A frame that could not be matched still gets an entry, with 0 inliers and null for the other
// results, so the entries stay in step with the frames given. Stars is the count before matching
// and is filled in both cases.
Json ResultJson(const std::string& file, std::size_t starCount, const std::optional<RegistrationResult>& result) {
    Json entry;
    entry["File"] = file;
    entry["Stars"] = starCount;
    entry["Transform"] = result ? TransformJson(result->Transform) : Json(nullptr);
    entry["Scale"] = result ? Measure(result->Transform.Scale()) : Json(nullptr);
    entry["RotationDegrees"] = result ? Measure(result->Transform.RotationDegrees()) : Json(nullptr);
    entry["Inliers"] = result ? result->Inliers : 0;
    entry["RmsPx"] = result ? Measure(result->RmsPx) : Json(nullptr);
    entry["FluxRatio"] = result ? Measure(result->FluxRatio) : Json(nullptr);
    return entry;
}

} // namespace

// Registers frames onto a reference frame by their stars, as the stacker does, and lists each frame's transform.
int RunRegister(Arguments args) {
    const RegisterRequest request = ParseRegister(args);
    // The reference and the frames go through the same reader; with --stars the reference has to
    // be a star list as well.
    const auto starsOf = [&](const std::string& file) {
        return request.StarLists ? ListedStars(file) : FrameStars(file);
    };
    StarRegistration registration(starsOf(request.Files.front()), StarRegistration::StandardQuadStars,
                                  StarRegistration::StandardMaxStars);
    Json results = Json::array();
    for (std::size_t i = 1; i < request.Files.size(); ++i) {
        const std::vector<Star> stars = starsOf(request.Files[i]);
        const auto result =
            registration.Register(stars, request.MinScale, request.MaxScale, request.MinMatches, request.TolerancePx);
        results.push_back(ResultJson(request.Files[i], stars.size(), result));
    }
    fmt::print("{}\n", results.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
