/*
 * Two command handlers share this code: one redraws a FITS picture through a transform, the other
 * fits a transform to point pairs from a JSON file. Both settle their options before they open the
 * input, so a mistyped command costs no reading. Bad arguments leave as std::invalid_argument, and
 * a JSON summary on stdout is the last step before the return value 0. The warp reads planes,
 * resamples them by one of two routes and writes a FITS file; the fit writes no file.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "OutputOverInput.h"
#include "TransformJson.h"

#include "common/InvariantNumber.h"
#include "common/JsonFile.h"
#include "pictures/FitsReader.h"
#include "stacking/Resampler.h"
#include "stacking/StackAlign.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view WarpUsage = "warp IN OUT --transform Ar Ai Br Bi [Sx Sy] [--undershoot V] [--stack-align]";
constexpr std::string_view FitUsage = "fit-transform PAIRS.json [--affine ITERATIONS]";

struct WarpRequest {
    SimilarityTransform Transform;
    // Tells a missing --transform from a given one, since the numbers alone cannot show whether
    // they were typed.
    bool HasTransform = false;
    // Read by the plain resampling route in RunWarp; the StackAlign route takes no such value.
    float Undershoot = Resampler::NoUndershootGuard;
    bool StackAlign = false;
};

WarpRequest ParseWarp(Arguments args) {
    WarpRequest request;
    for (std::size_t at = 2; at < args.size(); ++at) {
        if (args[at] == "--transform") {
            // Six numbers are read below whatever was typed, so TransformArgument has to supply
            // the fifth and sixth when Sx and Sy are left out.
            const auto numbers = TransformArgument(args, at, "warp");
            request.Transform = SimilarityTransform{.Ar = numbers[0],
                                                    .Ai = numbers[1],
                                                    .Br = numbers[2],
                                                    .Bi = numbers[3],
                                                    .Sx = numbers[4],
                                                    .Sy = numbers[5]};
            request.HasTransform = true;
        } else if (args[at] == "--undershoot" && at + 1 < args.size()) {
            // The test for a following word guards this increment; a trailing --undershoot without
            // a value falls through to the unknown option error.
            request.Undershoot = static_cast<float>(NumberArgument("warp", "--undershoot", args[++at]));
        } else if (args[at] == "--stack-align") {
            request.StackAlign = true;
        } else {
            throw std::invalid_argument(fmt::format("hvtool warp: unknown option '{}'", args[at]));
        }
    }
    if (!request.HasTransform) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", WarpUsage));
    }
    return request;
}

// Picks one side of the pairs: from [[[1, 2], [3, 4]]], which = 0 gives (1, 2) and which = 1 gives
// (3, 4). A missing element or a coordinate that is not a number throws a JSON exception, which
// RunFitTransform rewords.
std::vector<PixelPoint> PointOf(const Json& pairs, std::size_t which) {
    std::vector<PixelPoint> points;
    for (const Json& pair : pairs) {
        const Json& point = pair.at(which);
        points.push_back(PixelPoint{.X = point.at(0).get<double>(), .Y = point.at(1).get<double>()});
    }
    return points;
}

} // namespace

int RunWarp(Arguments args) {
    if (args.size() < 2) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", WarpUsage));
    }
    RefuseReplacingInputs("warped picture", args[1], args.first(1));
    const WarpRequest request = ParseWarp(args);
    // Pixels are drawn by looking up their source position, which needs the inverse of the
    // transform. A matrix with rows (2, 1) and (4, 2) has the determinant 2 * 2 - 1 * 4 = 0 and
    // therefore no inverse.
    if (request.Transform.IsDegenerate()) {
        throw std::invalid_argument(fmt::format(
            "hvtool warp: the transform squeezes the picture to a line or a point (determinant {}) and "
            "cannot be drawn",
            request.Transform.M00() * request.Transform.M11() - request.Transform.M01() * request.Transform.M10()));
    }
    const FitsImage picture = FitsReader::Read(args[0]);
    std::vector<FloatBuffer> planes;
    // An empty Planes list means a single plane held in Data; copying it into a list of one lets
    // the code below treat both cases alike.
    if (!picture.Planes.empty()) {
        planes.assign(picture.Planes.begin(), picture.Planes.end());
    } else {
        planes.push_back(picture.Data);
    }
    const int width = picture.Width;
    const int height = picture.Height;

    std::vector<FloatBuffer> warped;
    if (request.StackAlign) {
        warped = StackAlign::Resample(planes, width, height, request.Transform);
    } else {
        // The map depends on the transform alone, so one computation serves all planes.
        const SimilarityTransform sourceMap = Resampler::SourceOf(request.Transform, 0, 0);
        for (const FloatBuffer& plane : planes) {
            FloatBuffer output(plane.size());
            Resampler::ResampleRows({.Samples = plane,
                                     .Width = width,
                                     .Height = height,
                                     .Map = sourceMap,
                                     .Undershoot = request.Undershoot},
                                    0, height, 0, width, output);
            warped.push_back(std::move(output));
        }
    }
    // Counts NaN samples over all planes together: a position that is NaN in three planes adds
    // three.
    std::size_t noData = 0;
    std::vector<std::span<const float>> views;
    for (const FloatBuffer& plane : warped) {
        // The views borrow from warped, which must stay unchanged until WriteFitsFile has
        // returned.
        views.emplace_back(plane);
        noData +=
            static_cast<std::size_t>(std::count_if(plane.begin(), plane.end(), [](float v) { return std::isnan(v); }));
    }
    WriteFitsFile(args[1], views, width, height);

    Json result;
    result["Output"] = args[1];
    result["Width"] = width;
    result["Height"] = height;
    result["Planes"] = warped.size();
    result["Transform"] = TransformJson(request.Transform);
    result["NoDataPixels"] = noData;
    fmt::print("{}\n", result.dump(2));
    return 0;
}

int RunFitTransform(Arguments args) {
    if (args.empty()) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", FitUsage));
    }
    // Unset selects the plain fit. A count of 0 is accepted and still selects FitAffine.
    std::optional<int> iterations;
    for (std::size_t at = 1; at < args.size(); ++at) {
        if (args[at] == "--affine" && at + 1 < args.size()) {
            iterations = ParseInvariantInt(args[++at]);
            if (!iterations || *iterations < 0) {
                throw std::invalid_argument(
                    fmt::format("hvtool fit-transform: --affine needs a count of iterations, not '{}'", args[at]));
            }
        } else {
            throw std::invalid_argument(fmt::format("hvtool fit-transform: unknown option '{}'", args[at]));
        }
    }
    // Stands outside the try block so that a read failure keeps its own message; only a wrong
    // shape is reworded below.
    const Json pairs = ReadJsonFile(args[0], "point pairs file", MostJsonListBytes);
    std::vector<PixelPoint> source, target;
    try {
        // Looping over a JSON null would run zero times and pass as an empty list, so the type is
        // checked first.
        if (!pairs.is_array()) {
            throw std::invalid_argument("not a list");
        }
        source = PointOf(pairs, 0);
        target = PointOf(pairs, 1);
    } catch (const std::exception&) {
        throw std::invalid_argument(fmt::format("'{}' is not a JSON list of point pairs [[x, y], [x', y']].", args[0]));
    }
    // Both lists come from the same array, so equal indexes belong to the same pair. A fit without
    // a result prints three nulls and still returns 0.
    const auto fitted = iterations ? SimilarityTransform::FitAffine(source, target, *iterations)
                                   : SimilarityTransform::Fit(source, target);
    Json result;
    result["Transform"] = fitted ? TransformJson(*fitted) : Json(nullptr);
    result["Scale"] = fitted ? Json(fitted->Scale()) : Json(nullptr);
    result["RotationDegrees"] = fitted ? Json(fitted->RotationDegrees()) : Json(nullptr);
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
