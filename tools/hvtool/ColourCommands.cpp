/*
 * Implements the colour commands: querying Gaia stars in a cone, calibrating a picture's colours
 * by its stars, showing the expected colour ratios or guessed options, and lining one picture up
 * with another. The commands that read pictures check paths and arguments before reading, and
 * write their files before printing, so JSON on standard output means the work was done. Status
 * lines and notices go to standard error. The two commands that may query Gaia run through
 * RunStoppable, which hands them the stop token they pass on.
 */
#include "Commands.h"
#include "ColourOptions.h"
#include "FitsOutput.h"
#include "ProcessPicture.h"

#include "common/EchoedText.h"
#include "common/JsonText.h"
#include "common/NumberCulture.h"
#include "common/SameFile.h"
#include "pictures/FitsReader.h"
#include "process/GaiaCone.h"
#include "process/GaiaConeQuery.h"
#include "process/PictureAlign.h"
#include "process/PictureAlignment.h"
#include "process/SpccColourModel.h"
#include "process/SpccOptions.h"
#include "process/StarColourCalibrator.h"
#include "sky/PlateSolution.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"
#include "SolvingDatabase.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view GaiaConeUsage =
    "usage: hvtool gaia-cone RA DEC RADIUS [--gaia-hosts A,B,C] [--attempt-seconds S]";
constexpr std::string_view SpccModelUsage =
    "usage: hvtool spcc-model (--ratios BPRP... | --guess FITS [--colour]) [--options JSON]";
constexpr std::string_view CalibrateUsage =
    "usage: hvtool colour-calibrate IN OUT [--stars STARS STARS_OUT] [--options JSON] [--no-plate] "
    "[--db FILE | --folder DIR] [--gaia-hosts A,B,C] [--attempt-seconds S]";
constexpr std::string_view Uncalibratable =
    "The picture cannot be colour-calibrated: it needs three planes and at least 20 unsaturated stars.";
constexpr std::string_view AlignUsage = "usage: hvtool align IN REF OUT";
constexpr std::string_view MosaicRefused =
    "The picture is a colour-filter mosaic: pictures are lined up once debayered.";

Json Optional(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Gathers RA, DEC and RADIUS from whatever the cone settings don't claim, runs one query and
// prints its stars. Options and positions may be mixed in any order.
int GaiaConeCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> positional;
    ConeSettings cone;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Parse moves i onto the option's value when it takes one, and the loop's own increment
        // then steps past it.
        if (cone.Parse(args, i)) {
            continue;
        }
        // Two dashes mark an option, so a declination such as -29.0 stays positional. An unknown
        // option, or a known one whose value is missing, ends here with the usage text.
        if (args[i].starts_with("--") && args[i].size() > 2) {
            throw std::invalid_argument(std::string(GaiaConeUsage));
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3) {
        throw std::invalid_argument(std::string(GaiaConeUsage));
    }
    const double ra = NumberArgument("gaia-cone", "RA", positional[0]);
    const double dec = NumberArgument("gaia-cone", "DEC", positional[1]);
    const double radius = NumberArgument("gaia-cone", "RADIUS", positional[2]);
    const GaiaConeQuery::Answer answer = GaiaConeQuery(cone.QueryOptions()).Fetch(ra, dec, radius, stop);
    Json stars = Json::array();
    for (const GaiaCatalogStar& star : answer.Stars) {
        stars.push_back(Json{{"RaDeg", star.RaDeg},
                             {"DecDeg", star.DecDeg},
                             {"GMag", star.GMag},
                             {"BpRp", star.BpRp},
                             {"TeffK", Optional(star.TeffK)},
                             {"EbpRp", Optional(star.EbpRp)}});
    }
    // FromCache and CachePath let the caller tell a stored answer from a fresh one; the path is
    // null when the answer has none.
    const Json output{{"Query", answer.Query},
                      {"CachePath", answer.CachePath ? Json(answer.CachePath->string()) : Json(nullptr)},
                      {"FromCache", answer.FromCache},
                      {"Count", answer.Stars.size()},
                      {"Stars", std::move(stars)}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

// Writes the enum values by their member names, the same names that ParseSpccOptions accepts, so
// the printed object can be given back through --options.
Json OptionsJson(const SpccOptions& options) {
    return Json{{"Mode", MemberName(options.Mode)},
                {"Sensor", MemberName(options.Sensor)},
                {"Filters", MemberName(options.Filters)},
                {"WhiteReference", MemberName(options.WhiteReference)},
                {"NeutralizeBackground", options.NeutralizeBackground}};
}

// Copies the samples, because the picture's planes are views while the layer needs vectors of its
// own. The picture therefore stays unchanged and can still supply its header when the result is
// written.
EditLayer LayerOf(const ProcessPicture& picture, bool isStars) {
    EditLayer::PlaneList planes;
    for (const std::span<const float> plane : picture.Planes) {
        planes.emplace_back(plane.begin(), plane.end());
    }
    return EditLayer(std::move(planes), picture.Image.Width, picture.Image.Height, 1024, isStars);
}

// Takes the pixels from the layer but the header cards from the picture it was made from. The
// spans refer to the layer's memory, so the layer must live until the file is written.
void WriteLayer(const std::string& path, const EditLayer& layer, const ProcessPicture& source,
                const std::string& sourcePath) {
    const std::vector<std::span<const float>> spans(layer.Planes().begin(), layer.Planes().end());
    const FitsWriter::Cards cards = HeaderCards(sourcePath, source.Image.Header);
    WriteFitsFile(path, spans, layer.Width(), layer.Height(), &cards);
}

// Runs in a fixed order: parse, refuse clashing paths, read the pictures, find a plate, load the
// solving database, calibrate, write. Failures up to and including the calibration leave the
// output files untouched.
int CalibrateCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> positional;
    std::optional<std::pair<std::string, std::string>> starsFiles;
    std::optional<SpccOptions> options;
    bool usePlate = true;
    SolvingDatabase database;
    ConeSettings cone;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The shared option groups are tried first; each reports whether it took the argument and
        // has then moved i past what it used.
        if (cone.Parse(args, i) || database.Parse(args, i, CalibrateUsage)) {
            continue;
        }
        // The stars option needs two more arguments. With fewer, the test fails and the argument
        // falls through to the "--" branch below, which throws the usage text.
        if (args[i] == "--stars" && i + 2 < args.size()) {
            starsFiles.emplace(args[i + 1], args[i + 2]);
            i += 2;
        } else if (args[i] == "--options" && i + 1 < args.size()) {
            options = ParseSpccOptions(args[++i]);
        } else if (args[i] == "--no-plate") {
            usePlate = false;
        } else if (args[i].starts_with("--")) {
            throw std::invalid_argument(std::string(CalibrateUsage));
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        throw std::invalid_argument(std::string(CalibrateUsage));
    }
    const std::string& in = positional[0];
    const std::string& out = positional[1];
    // Compares both outputs with both inputs. Without a stars file the second entry is the main
    // picture again, which repeats a check but spares a separate case.
    for (const std::string& input : {in, starsFiles ? starsFiles->first : in}) {
        if (SameFile(out, input) || (starsFiles && SameFile(starsFiles->second, input))) {
            throw std::invalid_argument(
                fmt::format("The calibrated picture would replace {}, which it is made from.", EchoedPath(input)));
        }
    }
    if (starsFiles && SameFile(out, starsFiles->second)) {
        // The stars layer, written second, would silently take the calibrated picture's place.
        throw std::invalid_argument(fmt::format(
            "The calibrated picture and its stars layer cannot both be written to {}.", EchoedPath(out)));
    }
    const ProcessPicture picture = ReadProcessPicture(in, MosaicRefused);
    std::optional<ProcessPicture> starsPicture;
    // Both inputs are read before the calibration starts, so an unreadable stars file is reported
    // before any solving or querying.
    if (starsFiles) {
        starsPicture = ReadProcessPicture(starsFiles->first, MosaicRefused);
    }
    // An empty plate means that --no-plate was given or that the header yields no solution; the
    // calibrator receives it in either case.
    std::optional<PlateSolution> plate;
    if (usePlate) {
        plate = PlateSolution::FromFitsHeader(picture.Image.Header, picture.Image.Width, picture.Image.Height);
    }
    PlateSolving solving;
    try {
        // Catches runtime errors alone. A std::invalid_argument is a logic error, so one thrown
        // here would still end the command instead of being taken for a missing database.
        database.LoadInto(solving);
    } catch (const std::runtime_error& error) {
        // Without a database the calibration takes the stellar locus and says why.
        fmt::print(stderr, "{}\n", error.what());
    }
    const PictureSolving solver(solving);
    const GaiaConeQuery catalogue(cone.QueryOptions());
    // The calibrator receives a pointer to the solver, so solver, and solving before it, are
    // locals that last until the calibration is over.
    const StarColourCalibrator calibrator(&solver, catalogue, NumberCulture::Invariant());
    const EditLayer layer = LayerOf(picture, false);
    // Held in a named optional because Calibrate takes a plain pointer to it; a temporary would be
    // gone before the call. No stars file becomes a null pointer.
    const std::optional<EditLayer> stars =
        starsPicture ? std::optional<EditLayer>(LayerOf(*starsPicture, true)) : std::nullopt;
    // The options go in as an optional, so "none given" stays distinct from a set of default
    // values. The callback sends progress to standard error to keep standard output pure JSON.
    const std::optional<StarColorCalibrationResult> result = calibrator.Calibrate(
        layer, stars ? &*stars : nullptr, 1024, plate, options,
        [](std::string_view status) { fmt::print(stderr, "{}\n", status); }, stop);
    if (!result) {
        throw std::invalid_argument(std::string(Uncalibratable));
    }
    WriteLayer(out, *result->Sky, picture, in);
    // The second file is written when the result carries a stars layer. Reading starsPicture is
    // valid here because it was filled whenever starsFiles was set.
    if (starsFiles && result->Stars) {
        WriteLayer(starsFiles->second, *result->Stars, *starsPicture, starsFiles->first);
    }
    // SolvedPlate and FallbackReason become null when absent, while a missing list of matches is
    // reported as 0.
    const Json output{{"UsedMode", MemberName(result->UsedMode)},
                      {"StarCount", result->StarCount},
                      {"RedRatio", result->RedRatio},
                      {"BlueRatio", result->BlueRatio},
                      {"RedGain", result->RedGain},
                      {"BlueGain", result->BlueGain},
                      {"ScatterPercent", result->ScatterPercent},
                      {"FallbackReason", result->FallbackReason ? Json(*result->FallbackReason) : Json(nullptr)},
                      {"Matches", result->Matches ? result->Matches->size() : 0},
                      {"Plate", PlateJson(result->SolvedPlate)},
                      {"Report", result->FormatReport(options)}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace

int RunColourCalibrate(Arguments args) {
    return RunStoppable(args, CalibrateCommand);
}

int RunGaiaCone(Arguments args) {
    return RunStoppable(args, GaiaConeCommand);
}

// Has two modes that exclude each other: --ratios lists the expected red and blue ratios for given
// colours, and --guess shows the options detected from a FITS header.
int RunSpccModel(Arguments args) {
    std::vector<double> colours;
    std::optional<std::string> guess;
    bool colour = false;
    SpccOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--ratios") {
            // Takes numbers until the next argument that starts with two dashes. From "--ratios
            // -0.2 0.8 --options X" it collects -0.2 and 0.8, as a single dash doesn't end the
            // list.
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                colours.push_back(NumberArgument("spcc-model", "--ratios", args[++i]));
            }
        } else if (args[i] == "--guess" && i + 1 < args.size()) {
            guess = args[++i];
        } else if (args[i] == "--colour") {
            colour = true;
        } else if (args[i] == "--options" && i + 1 < args.size()) {
            options = ParseSpccOptions(args[++i]);
        } else {
            throw std::invalid_argument(std::string(SpccModelUsage));
        }
    }
    // True when both modes are given or neither is. With ratios alone the sides are false and
    // true, with a guess alone true and false, and both of these pass.
    if (colours.empty() == !guess.has_value()) {
        throw std::invalid_argument(std::string(SpccModelUsage));
    }
    if (guess) {
        // The guess needs the header alone: a camera's raw mosaic, whose header names its sensor and its colour
        // filters, is the frame it is most often asked of.
        const FitsImage header = FitsReader::ReadHeaderOnly(*guess);
        // The header's address is used during this call alone, while the local image is still
        // alive.
        fmt::print("{}\n", Json{{"Options", OptionsJson(SpccOptions::AutoDetect(&header.Header, colour))}}.dump(2));
        return 0;
    }
    Json ratios = Json::array();
    for (const double bpRp : colours) {
        // Without --options the ratios are computed for a default SpccOptions.
        const SpccCalibration::ColourRatios expected = SpccCalibration::ExpectedRatios(bpRp, options);
        ratios.push_back(Json{{"BpRp", bpRp}, {"Rg", expected.Rg}, {"Bg", expected.Bg}});
    }
    fmt::print("{}\n", Json{{"Ratios", std::move(ratios)}}.dump(2));
    return 0;
}

// Moves the first picture onto the second and writes it under a third name. The reference is read
// for its stars and its size, and its pixels don't enter the output.
int RunAlign(Arguments args) {
    if (args.size() != 3) {
        throw std::invalid_argument(std::string(AlignUsage));
    }
    // Refuses an output that names either input, before anything is read, since writing it would
    // destroy a source picture.
    if (SameFile(args[2], args[0]) || SameFile(args[2], args[1])) {
        throw std::invalid_argument(
            fmt::format("The lined-up picture {} would replace one it is made from.", EchoedPath(args[2])));
    }
    const ProcessPicture picture = ReadProcessPicture(args[0], MosaicRefused);
    const ProcessPicture reference = ReadProcessPicture(args[1], MosaicRefused);
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    // Equal sizes are required because one width and height serve the star search in both pictures
    // as well as the alignment.
    if (reference.Image.Width != width || reference.Image.Height != height) {
        throw std::invalid_argument(fmt::format("The pictures must be of one size to be lined up: {} is {} x {}, "
                                                "{} is {} x {}.",
                                                EchoedPath(args[0]), width, height, EchoedPath(args[1]),
                                                reference.Image.Width, reference.Image.Height));
    }
    // A copy in the vector form that Align takes. It also serves as the output when the alignment
    // finds that nothing needs to move.
    std::vector<std::vector<float>> planes;
    for (const std::span<const float> plane : picture.Planes) {
        planes.emplace_back(plane.begin(), plane.end());
    }
    const PictureAlign::Alignment alignment =
        PictureAlign::Align(planes, PictureAlign::FindStars(picture.Planes, width, height),
                            PictureAlign::FindStars(reference.Planes, width, height), width, height,
                            NumberCulture::Invariant());
    // Built before the outcome is tested but printed at the very end, so a failed match or a
    // failed write leaves no JSON behind.
    const Json output{{"Message", alignment.Message},
                      {"Moved", alignment.Result == PictureAlign::Alignment::Outcome::Moved},
                      {"Inliers", alignment.Inliers},
                      {"ShiftX", alignment.Transform.Br},
                      {"ShiftY", alignment.Transform.Bi},
                      {"RotationDeg", alignment.Transform.RotationDegrees()},
                      {"Scale", alignment.Transform.Scale()}};
    // A failed match is an expected result and not a usage error: the message goes to standard
    // error, the exit code is 1, and no file is written.
    if (alignment.Result == PictureAlign::Alignment::Outcome::Unmatched) {
        fmt::print(stderr, "{}\n", alignment.Message);
        return 1;
    }
    std::vector<std::span<const float>> written;
    // When the picture was not moved, its original samples are written, so a successful run
    // produces the output file in either case. Both choices are named objects that outlive the
    // spans taken from them.
    for (const std::vector<float>& plane : alignment.Result == PictureAlign::Alignment::Outcome::Moved
                                               ? alignment.Planes
                                               : planes) {
        written.emplace_back(plane);
    }
    // The cards come from the picture that was moved, not from the reference.
    const FitsWriter::Cards cards = HeaderCards(args[0], picture.Image.Header);
    WriteFitsFile(args[2], written, width, height, &cards);
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
