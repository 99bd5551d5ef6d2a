/*
 * Stitches or only plans a mosaic from panel files, and separately shows how mosaic options read
 * as text. RunMosaic gives Mosaic a stop token; Mosaic parses the words, loads a star database,
 * reads the panels in parallel, lays them out, reports each one and then writes the files. The
 * optional MosaicResult decides the second half: with --plan-only it stays empty and nothing is
 * written. The panel list and the stitch's warped panels share the same panel objects, so trims
 * set through one are seen by the other. JSON goes to standard output, status text to standard
 * error.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "MosaicOptionsJson.h"
#include "OutputOverInput.h"
#include "ProcessPicture.h"
#include "SolvingDatabase.h"
#include "StarDbFolder.h"
#include "StopOnSignals.h"

#include "common/NumberCulture.h"
#include "common/StopBoundContext.h"
#include "install/SolverDatabaseStore.h"
#include "mosaic/EdgeTrimming.h"
#include "mosaic/MosaicPlanning.h"
#include "mosaic/MosaicStitch.h"
#include "mosaic/MosaicTrims.h"
#include "mosaic/PanelLoading.h"
#include "process/tools/OutsideTools.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <numbers>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <tbb/parallel_for.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view MosaicOptionsUsage = "usage: hvtool mosaic-options [JSON] [--decimal-comma]";

// The user's culture as far as hvtool knows it: English, or English with a decimal comma.
NumberCulture UserCulture(bool decimalComma) {
    NumberCulture culture;
    culture.PercentPattern = "n%";
    if (decimalComma) {
        culture.DecimalSeparator = ",";
    }
    return culture;
}

constexpr std::string_view MosaicUsage =
    "usage: hvtool mosaic PANEL... --out OUT.fits [--options JSON] [--label PANEL=TEXT]... [--db FILE | --folder DIR] "
    "[--plan-only] [--preview PREVIEW.fits [--preview-width N]] [--trims TRIMS.json --trimmed-out OUT2.fits]";
constexpr int DefaultPreviewWidth = 1800;
constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;
// One radian is about 57.2958 degrees or 206265 arcseconds, so a layout scale of 0.00001 radians
// is reported as about 2.06 arcseconds.
constexpr double ArcsecPerRadian = DegreesPerRadian * 3600;

// ParseMosaicArguments returns this with at least one panel, Out set, and Trims and TrimmedOut
// either both set or both empty. Labels is keyed by the panel path exactly as typed.
struct MosaicArguments {
    std::vector<std::string> Panels;
    std::optional<std::string> Out;
    std::optional<std::string> Options;
    std::map<std::string, std::string> Labels;
    SolvingDatabase Database;
    bool HasDatabase = false;
    bool PlanOnly = false;
    std::optional<std::string> Preview;
    int PreviewWidth = DefaultPreviewWidth;
    std::optional<std::string> Trims;
    std::optional<std::string> TrimmedOut;
};

MosaicArguments ParseMosaicArguments(Arguments args) {
    MosaicArguments parsed;
    const auto usage = [] { return std::invalid_argument(std::string(MosaicUsage)); };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // The options tested after the database ones all take a value, so one check covers them. A
        // panel may still be the last word, because it does not start with "--".
        const bool hasValue = i + 1 < args.size();
        if (word == "--plan-only") {
            parsed.PlanOnly = true;
        } else if (parsed.Database.Parse(args, i, MosaicUsage)) {
            parsed.HasDatabase = true;
        } else if (!hasValue && word.starts_with("--")) {
            throw usage();
        } else if (word == "--out") {
            parsed.Out = args[++i];
        } else if (word == "--options") {
            parsed.Options = args[++i];
        } else if (word == "--label") {
            const std::string& pair = args[++i];
            // The last '=' divides the pair, so a path may contain one but the text may not:
            // "a=b.fits=North" labels "a=b.fits" as "North". An empty path is refused, an empty
            // text is kept.
            const std::size_t equals = pair.rfind('=');
            if (equals == std::string::npos || equals == 0) {
                throw std::invalid_argument("hvtool mosaic: --label needs PANEL=TEXT");
            }
            parsed.Labels[pair.substr(0, equals)] = pair.substr(equals + 1);
        } else if (word == "--preview") {
            parsed.Preview = args[++i];
        } else if (word == "--preview-width") {
            const double width = NumberArgument("mosaic", "--preview-width", args[++i]);
            // The range is tested before the cast to int, which would be undefined for a value int
            // cannot hold, and the negated form also refuses NaN. A fraction such as 1800.5 fails
            // the floor test.
            if (!(width >= 1 && width <= 100000) || width != std::floor(width)) {
                throw std::invalid_argument("hvtool mosaic: --preview-width must be a whole number from 1 to 100000");
            }
            parsed.PreviewWidth = static_cast<int>(width);
        } else if (word == "--trims") {
            parsed.Trims = args[++i];
        } else if (word == "--trimmed-out") {
            parsed.TrimmedOut = args[++i];
        } else if (!word.starts_with("--")) {
            parsed.Panels.push_back(word);
        } else {
            throw usage();
        }
    }
    // --out is required even with --plan-only, and neither --trims nor --trimmed-out is accepted
    // alone.
    if (parsed.Panels.empty() || !parsed.Out || parsed.Trims.has_value() != parsed.TrimmedOut.has_value()) {
        throw usage();
    }
    // Each output is refused over a panel and over an output named before it.
    std::vector<std::string> taken = parsed.Panels;
    // The trims file is an input too, so no output may replace it.
    if (parsed.Trims) {
        taken.push_back(*parsed.Trims);
    }
    RefuseReplacingInputs("mosaic", *parsed.Out, taken);
    taken.push_back(*parsed.Out);
    if (parsed.Preview) {
        RefuseReplacingInputs("preview", *parsed.Preview, taken);
        taken.push_back(*parsed.Preview);
    }
    if (parsed.TrimmedOut) {
        RefuseReplacingInputs("trimmed mosaic", *parsed.TrimmedOut, taken);
    }
    return parsed;
}

// The planes, with the canvas's sky solution as TAN cards.
void WriteMosaic(const std::string& path, const std::vector<std::vector<float>>& planes, int width, int height,
                 const std::optional<PlateSolution>& plate) {
    // Without a plate the list stays empty, and the file gets no sky cards from here.
    FitsWriter::Cards cards;
    if (plate) {
        for (const auto& card : plate->ToFitsWcsCards(1)) {
            cards.push_back(card);
        }
    }
    // The spans only point into planes, which must stay alive until the file is written.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    WriteFitsFile(path, spans, width, height, &cards);
}

Json PanelJson(const MosaicPanel& panel, const std::optional<MosaicStitcher::SourceRect>& rect,
               const MosaicStitcher::SharedSides& shared) {
    // A plate, rectangle or reason the panel lacks is reported as null rather than left out, so
    // each panel has the same keys.
    Json plate = nullptr;
    if (panel.IsSolved()) {
        plate = Json{{"RaDeg", panel.Plate->RaDeg},
                     {"DecDeg", panel.Plate->DecDeg},
                     {"PixelScaleArcsec", panel.Plate->PixelScaleArcsec},
                     {"RotationDeg", panel.Plate->RotationDeg}};
    }
    Json footprint = Json::array();
    for (const PixelPoint& point : panel.Footprint) {
        footprint.push_back(Json::array({point.X, point.Y}));
    }
    Json valid = nullptr;
    if (rect) {
        valid = Json{{"X0", rect->X0}, {"Y0", rect->Y0}, {"X1", rect->X1}, {"Y1", rect->Y1}};
    }
    const std::optional<std::string> leftOut = panel.WhyNotPlaceable();
    return Json{{"Path", panel.Path},
                {"Label", panel.Label},
                {"Used", panel.IsPlaceable()},
                {"LeftOut", leftOut ? Json(*leftOut) : Json(nullptr)},
                {"PlateSource", panel.IsSolved() ? Json(PanelPlateSourceName(panel.PlateSource)) : Json(nullptr)},
                {"Plate", plate},
                {"Refinement", Json{{"Ar", panel.CanvasRefinement.Ar},
                                    {"Ai", panel.CanvasRefinement.Ai},
                                    {"Br", panel.CanvasRefinement.Br},
                                    {"Bi", panel.CanvasRefinement.Bi}}},
                {"DistortionTerms", panel.Distortion.IsIdentity() ? 0 : PanelDistortionWarp::TermCount},
                {"Bounds",
                 Json{{"X0", panel.BoundsX0}, {"Y0", panel.BoundsY0}, {"X1", panel.BoundsX1}, {"Y1", panel.BoundsY1}}},
                {"ValidRect", valid},
                {"SharedEdges", Json::array({shared[0], shared[1], shared[2], shared[3]})},
                {"Footprint", footprint}};
}

// Where the stitch's warped panels and their source rectangles hold the panel; none without a stitch or when it was
// left out.
std::optional<std::size_t> StitchedIndex(const std::optional<MosaicResult>& result,
                                         const std::shared_ptr<MosaicPanel>& panel) {
    if (!result) {
        return std::nullopt;
    }
    // Panels are compared as shared pointers, so this finds the same object, not one with an equal
    // path.
    const auto found = std::ranges::find(result->WarpedPanels, panel, &WarpedPanel::Panel);
    const auto index = static_cast<std::size_t>(found - result->WarpedPanels.begin());
    // A panel not found gives an index equal to the number of warped panels and is caught by the
    // first test; the second keeps the index within SourceRects, which the caller reads with it.
    if (found == result->WarpedPanels.end() || index >= result->SourceRects.size()) {
        return std::nullopt;
    }
    return index;
}

int Mosaic(Arguments args, std::stop_token stop) {
    const auto started = std::chrono::steady_clock::now();
    const MosaicArguments parsed = ParseMosaicArguments(args);
    const MosaicOptions options = parsed.Options ? ParseMosaicOptions(*parsed.Options) : MosaicOptions{};
    // Trims are parsed before the panels are loaded, so unreadable ones fail early rather than
    // after the stitch.
    const std::optional<std::vector<MosaicPanelTrim>> trims =
        parsed.Trims ? std::optional(ParseMosaicTrims(*parsed.Trims)) : std::nullopt;

    // Panels without a solution in their file are solved blind with the named database, or else with the installed
    // one when there is one; without any they can still be placed from a solved neighbour's stars.
    PlateSolving solving;
    if (parsed.HasDatabase) {
        parsed.Database.LoadInto(solving);
    } else {
        solving.Load(SolverDatabaseStore(DefaultStarDbFolder()));
    }
    const PictureSolving solver(solving);
    const MosaicStitcher::PanelSources sources{.Pictures = {}, .Solver = &solver, .KeepPixels = true};
    // Standard error keeps the JSON on standard output free of other text. The lambda captures
    // nothing, so the loading threads can share it.
    const auto status = [](std::string_view text) { fmt::print(stderr, "{}\n", text); };

    // The panels are read side by side (each keeps its pixels for the stitch either way); the first failure in the
    // order they were named is the one reported.
    std::vector<std::shared_ptr<MosaicPanel>> panels(parsed.Panels.size());
    // Each task writes only its own slot in panels and failures, so the two vectors need no lock.
    std::vector<std::exception_ptr> failures(parsed.Panels.size());
    tbb::parallel_for(std::size_t{0}, parsed.Panels.size(), [&](std::size_t i) {
        // An exception leaving the body would make TBB cancel the remaining tasks and pass on one
        // that depends on timing. A stop is caught the same way and rethrown after the loop.
        try {
            ThrowIfStopped(stop);
            const std::string& path = parsed.Panels[i];
            // The label is looked up by the path as typed, so "./a.fits" does not match a label
            // given for "a.fits".
            const auto label = parsed.Labels.find(path);
            panels[i] = MosaicStitcher::LoadPanelFromFile(
                path, sources, status, label == parsed.Labels.end() ? std::nullopt : std::optional(label->second));
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    // Both branches set layout, but only a stitch sets result; the code below tests result to know
    // whether there are pixels to write.
    std::optional<MosaicResult> result;
    std::shared_ptr<MosaicLayout> layout;
    if (parsed.PlanOnly) {
        layout = std::make_shared<MosaicLayout>(MosaicStitcher::PlanLayout(panels, options));
    } else {
        ProgressLines progress;
        const OutsideTools tools(ProgramSearchRoots::FromEnvironment());
        result = MosaicStitcher::Stitch(
            panels, options, [&](double fraction) { progress(fraction); }, status, stop, nullptr, &tools);
        layout = result->Layout;
    }
    if (const std::string leftOut = MosaicStitcher::LeftOutText(panels); !leftOut.empty()) {
        status(leftOut);
    }

    Json output{{"Summary", result ? Json(result->Summary) : Json(nullptr)},
                {"Width", layout->Width},
                {"Height", layout->Height},
                {"Key", options.ToString(NumberCulture::Invariant())},
                {"Description", options.Describe(UserCulture(false))},
                {"Layout", Json{{"CenterRaDeg", layout->CenterRa * DegreesPerRadian},
                                {"CenterDecDeg", layout->CenterDec * DegreesPerRadian},
                                {"ScaleArcsec", layout->Scale * ArcsecPerRadian},
                                {"RotationDeg", layout->Plate.RotationDeg},
                                {"Projection", MosaicProjectionName(layout->Projection)}}},
                {"Panels", Json::array()}};
    // Shared edges are worked out against this list, so a panel that was left out cannot count as
    // a neighbour. The trims are imported into the same list.
    std::vector<std::shared_ptr<MosaicPanel>> used;
    for (const auto& panel : panels) {
        if (panel->IsPlaceable()) {
            used.push_back(panel);
        }
    }
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const MosaicPanel& panel = *panels[i];
        const MosaicStitcher::SharedSides shared = MosaicStitcher::SharedEdges(panel, used);
        std::optional<MosaicStitcher::SourceRect> rect;
        if (const std::optional<std::size_t> stitched = StitchedIndex(result, panels[i])) {
            // The stitch read the panel and found its valid data already.
            rect = result->SourceRects[*stitched];
        } else if (panel.IsPlaceable()) {
            // Reached with --plan-only, or for a placeable panel the stitch has no rectangle for;
            // the bounds are then found from the panel's own pixels. A panel that is not placeable
            // keeps a null rectangle.
            const PanelPlanes planes = panel.LoadPlanes(stop);
            const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
            rect = MosaicStitcher::FindValidDataBounds(panel, spans, panel.Width, panel.Height,
                                                       options.EdgeCropFraction, shared);
        }
        output["Panels"].push_back(PanelJson(panel, rect, shared));
    }

    if (result) {
        std::optional<MosaicStitcher::BinnedMosaicPreviewCache> cache;
        std::vector<std::vector<float>> preview;
        if (parsed.Preview) {
            // The preview is made from the panels already warped for the stitch, and before the
            // trims are imported, so it shows the untrimmed mosaic.
            cache =
                MosaicStitcher::BuildBinnedPreviewCache(result->WarpedPanels, result->Width, result->Height,
                                                        result->Planes, parsed.PreviewWidth);
            preview = MosaicStitcher::ComposeBinnedPreviewPlanes(*cache, options.MultiBandBlend);
        }
        std::vector<std::vector<float>> trimmed;
        if (trims) {
            // Importing trims changes the panels that the warped panels point to, so it comes
            // after the untrimmed preview and the panel report. Recomposing from the warped panels
            // needs no second stitch and is given the same canvas size, so the trimmed file is
            // written with the same plate.
            MosaicPanel::ImportPanelTrims(used, trims);
            trimmed = MosaicStitcher::RecomposeFromWarped(result->WarpedPanels, result->Width, result->Height,
                                                          options.MultiBandBlend, options.FlattenPanelsFirst, stop);
        }
        ThrowIfStopped(stop);
        // Everything is made before anything is written, so a stop leaves no output behind.
        WriteMosaic(*parsed.Out, result->Planes, result->Width, result->Height, result->Plate);
        if (cache) {
            // The plate describes the full-size canvas, so the binned preview is written without
            // one.
            WriteMosaic(*parsed.Preview, preview, cache->BinnedWidth, cache->BinnedHeight, std::nullopt);
            output["Preview"] =
                Json{{"Bin", cache->Bin}, {"Width", cache->BinnedWidth}, {"Height", cache->BinnedHeight}};
        }
        if (trims) {
            WriteMosaic(*parsed.TrimmedOut, trimmed, result->Width, result->Height, result->Plate);
        }
    }
    output["Seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace

int RunMosaic(Arguments args) {
    // RunStoppable supplies the stop token that Mosaic checks while loading and before writing.
    return RunStoppable(args, Mosaic);
}

int RunMosaicOptions(Arguments args) {
    std::optional<std::string> optionsText;
    bool decimalComma = false;
    // The first plain word is the options text; a second one, or an unknown option, ends in the
    // usage error.
    for (const std::string& word : args) {
        if (word == "--decimal-comma") {
            decimalComma = true;
        } else if (!word.starts_with("--") && !optionsText) {
            optionsText = word;
        } else {
            throw std::invalid_argument(std::string(MosaicOptionsUsage));
        }
    }
    const MosaicOptions options = optionsText ? ParseMosaicOptions(*optionsText) : MosaicOptions{};
    const NumberCulture culture = UserCulture(decimalComma);
    // Both texts use the chosen culture here, while the Key that Mosaic reports is made with the
    // invariant one.
    const Json output{{"Key", options.ToString(culture)}, {"Description", options.Describe(culture)}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
