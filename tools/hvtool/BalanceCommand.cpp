/*
 * Loads a picture as balanced planes, writes them to a FITS file and prints the size, sky levels
 * and gains that go with them.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "OutputOverInput.h"

#include "workflow/EditorPlanes.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "balance FILE OUT.fits";

} // namespace

int RunBalance(Arguments args) {
    if (args.size() != 2) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", Usage));
    }
    // Checked before the input is read, so a refused output name costs no work and leaves the
    // input untouched.
    RefuseReplacingInputs("balanced picture", args[1], args.first(1));
    const PictureWithStars read = EditorPlanes::ReadFileWithCompanionStars(args[0]);
    const BalancedPlanes& picture = read.Picture;
    // The views borrow the planes inside read, which must stay alive until the file is written.
    const std::vector<std::span<const float>> views(picture.Planes.begin(), picture.Planes.end());
    WriteFitsFile(args[1], views, picture.Width, picture.Height);

    Json result;
    result["Output"] = args[1];
    result["Width"] = picture.Width;
    result["Height"] = picture.Height;
    result["Planes"] = picture.Planes.size();
    result["Sky"] = picture.Sky;
    result["Gains"] = picture.Gains;
    result["Debayered"] = picture.Debayered;
    // Only the path of the companion stars is reported, or null without one; the file gets the
    // picture's planes alone.
    result["Stars"] = read.StarsPath ? Json(read.StarsPath->string()) : Json(nullptr);
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
