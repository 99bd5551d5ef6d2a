/*
 * Renders a picture, with an optional stars layer and looks, through the editor's pipeline into a
 * PNG or TIFF file and prints what was written as JSON. Parse settles everything that can be
 * checked from the words alone, including the mode, which Render relies on being set. RunRender
 * then blocks the stop signals, picks the threads and calls Render, which loads the layers,
 * applies the looks and writes the file in the way the mode asks for. Full and merged renders
 * report progress and can be stopped; the preview and the crop are given neither.
 */
#include "Commands.h"
#include "LayerFiles.h"
#include "NumberArguments.h"
#include "OutputOverInput.h"
#include "PngFile.h"
#include "StopOnSignals.h"
#include "edit/LookJson.h"

#include "common/PartFile.h"
#include "edit/EditPipeline.h"
#include "edit/TiffWriter.h"
#include "export/PictureFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <tbb/task_arena.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage =
    "usage: hvtool render PICTURE OUT.(png|tif) [--stars STARS] [--look FILE] [--stars-look FILE] "
    "[--preview | --crop X Y W H | --full] [--merged] [--hide-stars] [--hide-sky] [--threads N]";
// The editor builds its layers for previews this many pixels across.
constexpr int PreviewSize = 1600;

enum class RenderMode { Preview, Crop, Full, Merged };

struct Options {
    std::string Picture;
    std::filesystem::path Out;
    std::optional<std::string> Stars;
    std::optional<std::string> Look;
    std::optional<std::string> StarsLook;
    // Empty until a mode flag is read; Parse fills in a default from the file's extension, so it
    // has a value by the time Render reads it.
    std::optional<RenderMode> Mode;
    int CropX = 0, CropY = 0, CropWidth = 0, CropHeight = 0;
    bool HideStars = false;
    bool HideSky = false;
    int Threads = 0;
};

// Repeating a mode is accepted, while naming two different ones is a usage error: `--full --full`
// passes and `--full --merged` does not.
void SetMode(Options& options, RenderMode mode) {
    if (options.Mode && *options.Mode != mode) {
        throw std::invalid_argument(std::string(Usage));
    }
    options.Mode = mode;
}

Options Parse(Arguments args) {
    Options options;
    std::vector<std::string> files;
    // Only the reading of words is inside the try, so number errors and SetMode's refusals become
    // the usage text. The checks after it throw outside and keep their own messages.
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& word = args[i];
            const bool value = i + 1 < args.size();
            if (word == "--stars" && value) {
                options.Stars = args[++i];
            } else if (word == "--look" && value) {
                options.Look = args[++i];
            } else if (word == "--stars-look" && value) {
                options.StarsLook = args[++i];
            } else if (word == "--preview") {
                SetMode(options, RenderMode::Preview);
            } else if (word == "--full") {
                SetMode(options, RenderMode::Full);
            } else if (word == "--merged") {
                SetMode(options, RenderMode::Merged);
            } else if (word == "--crop" && i + 4 < args.size()) {
                // Reached only when four more words follow; with fewer, --crop ends in the usage
                // error. Each ++i takes the next word, so the four lines must stay in the order X,
                // Y, W, H.
                SetMode(options, RenderMode::Crop);
                options.CropX = WholeArgument(args[++i], Usage);
                options.CropY = WholeArgument(args[++i], Usage);
                options.CropWidth = WholeArgument(args[++i], Usage);
                options.CropHeight = WholeArgument(args[++i], Usage);
            } else if (word == "--hide-stars") {
                options.HideStars = true;
            } else if (word == "--hide-sky") {
                options.HideSky = true;
            } else if (word == "--threads" && value) {
                options.Threads = WholeArgument(args[++i], Usage);
            } else if (!word.starts_with("--")) {
                files.push_back(word);
            } else {
                throw std::invalid_argument(std::string(Usage));
            }
        }
    } catch (const std::logic_error&) { // stoi's errors, and ours
        throw std::invalid_argument(std::string(Usage));
    }
    // Exactly two files are needed, the picture and then the output. 0 threads is the default and
    // leaves the number to TBB.
    if (files.size() != 2 || options.Threads < 0) {
        throw std::invalid_argument(std::string(Usage));
    }
    options.Picture = files[0];
    options.Out = files[1];
    RefuseReplacingInputs("rendered picture", options.Out, std::span(files).first(1));
    // The comparison is case-sensitive: "out.tif" and "out.tiff" are taken as TIFF, "out.TIF" is
    // refused.
    const std::string extension = options.Out.extension().string();
    const bool tiff = extension == ".tif" || extension == ".tiff";
    if (!tiff && extension != ".png") {
        throw std::invalid_argument("The output must be a .png or a .tif file.");
    }
    // Without a mode flag "out.png" becomes a preview and "out.tif" a full render. Together with
    // the two checks below this leaves preview, crop and full for PNG, and full and merged for
    // TIFF.
    if (!options.Mode) {
        options.Mode = tiff ? RenderMode::Full : RenderMode::Preview;
    }
    if (tiff && (*options.Mode == RenderMode::Preview || *options.Mode == RenderMode::Crop)) {
        throw std::invalid_argument("Previews and crops are written as PNG files.");
    }
    if (!tiff && *options.Mode == RenderMode::Merged) {
        throw std::invalid_argument("Merged planes are written as a float TIFF file.");
    }
    // The default width and height are 0, but they get here only from --crop's own words. The
    // corner X, Y is not checked and goes to RenderCrop as given.
    if (*options.Mode == RenderMode::Crop && (options.CropWidth < 1 || options.CropHeight < 1)) {
        throw std::invalid_argument("A crop needs a width and a height of at least one pixel.");
    }
    return options;
}

// Only the planes are moved out; the width and height are plain members that can still be read in
// the same call.
std::shared_ptr<EditLayer> ReadLayer(const std::string& path, bool isStars) {
    LayerPlanes planes = ReadLayerPlanes(path);
    return std::make_shared<EditLayer>(std::move(planes.Planes), planes.Width, planes.Height, PreviewSize, isStars);
}

std::string_view ModeName(RenderMode mode) {
    switch (mode) {
    case RenderMode::Preview:
        return "Preview";
    case RenderMode::Crop:
        return "Crop";
    case RenderMode::Full:
        return "Full";
    case RenderMode::Merged:
        return "Merged";
    }
    // The switch has no default, so a compiler can warn when a new mode is not handled; this line
    // serves only values outside the enum.
    return "";
}

// The JSON is returned rather than printed, so that nothing reaches the standard output when the
// render is cancelled or fails.
Json Render(const Options& options, const std::stop_token& stop) {
    EditPipeline pipeline(ReadLayer(options.Picture, false));
    if (options.Look) {
        pipeline.SetLook(ReadLookFile(*options.Look, LayerKind::Sky));
    }
    if (options.StarsLook) {
        pipeline.SetStarsLook(ReadLookFile(*options.StarsLook, LayerKind::Stars));
    }
    if (options.Stars) {
        pipeline.SetStars(ReadLayer(*options.Stars, true));
    }
    pipeline.SetHideStars(options.HideStars);
    pipeline.SetHideSky(options.HideSky);

    const RenderMode mode = *options.Mode;
    Json result{{"Picture", options.Picture}, {"Out", options.Out.string()}, {"Mode", ModeName(mode)}};
    ProgressLines progress;
    // Captures by reference: `progress` must live until the render calls below have returned.
    const auto report = [&](double fraction) { progress(fraction); };
    if (mode == RenderMode::Preview || mode == RenderMode::Crop) {
        const PreviewImage image =
            mode == RenderMode::Preview
                ? pipeline.RenderPreview()
                : pipeline.RenderCrop(options.CropX, options.CropY, options.CropWidth, options.CropHeight);
        WritePng(options.Out, image);
        result["Width"] = image.Width;
        result["Height"] = image.Height;
        result["Channels"] = 3;
    } else if (mode == RenderMode::Full) {
        const StretchedImage image = pipeline.RenderFull(report, stop);
        app::PictureFile::Save(image, options.Out);
        result["Width"] = image.Width;
        result["Height"] = image.Height;
        result["Channels"] = image.Channels;
    } else {
        const EditLayer::PlaneList planes = pipeline.RenderMergedPlanes(report, stop);
        const std::shared_ptr<EditLayer> layer = pipeline.Layer();
        // Set from inside the callback, so the value reported as DividedBy is right only because
        // WriteThroughPart has run the callback before it returns. The writer is given the part's
        // path, not the final one.
        double factor = 1;
        WriteThroughPart(options.Out, [&](const std::filesystem::path& part) {
            factor = TiffWriter::WriteFloat(part, planes, layer->Width(), layer->Height());
        });
        result["Width"] = layer->Width();
        result["Height"] = layer->Height();
        result["Channels"] = static_cast<int>(planes.size());
        result["DividedBy"] = factor;
    }
    return result;
}

} // namespace

// Renders a picture (and its stars layer) through the editor's looks into a PNG or TIFF file.
int RunRender(Arguments args) {
    const Options options = Parse(args);
    // Before any worker thread exists, so that every worker inherits the blocked signals.
    const StopOnSignals signals;
    // Declared outside the try because it is filled inside the arena's callback and printed after
    // the handlers.
    Json result;
    try {
        if (options.Threads > 0) {
            // The arena limits the parallel work started inside execute. One of its slots is kept
            // for the calling thread, so `--threads 4` means this thread and up to three workers.
            // Execute returns when the callback is done and passes its exceptions on, so a
            // cancelled render reaches the handler below on this path too.
            tbb::task_arena arena(options.Threads);
            arena.execute([&] { result = Render(options, signals.Token()); });
        } else {
            result = Render(options, signals.Token());
        }
    } catch (const RenderCancelled& cancelled) {
        // A stop ends the render as every command's stop ends: nothing written, code 130.
        fmt::print(stderr, "{}\n", cancelled.what());
        return CancelledExitCode;
    }
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
