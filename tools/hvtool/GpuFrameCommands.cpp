/*
 * Takes single pictures through the accelerator's stages and prints what each stage found as JSON.
 * The header command parses headers and opens no accelerator; the other two get theirs from
 * OpenBackEnd and work on its default stream. The frame command runs in a fixed order, as each
 * step uses the one before: masters, calibration, debayering for a mosaic, background, star
 * detection, then the planes read back to the host. The warp command sends plane after plane
 * through one pair of device buffers. Where a FITS file is written, that happens before the JSON
 * is printed, so a failed write leaves stdout empty.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "TransformJson.h"

#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "gpu/DeviceChoice.h"
#include "gpu/FitsFormat.h"
#include "gpu/GpuCalibrationMasters.h"
#include "gpu/SimilarityTransform.h"
#include "gpu/Stage1GpuCalibrator.h"
#include "gpu/Stage2StarDetector.h"
#include "gpu/Stage3GpuWarper.h"
#include "gpu/Stage4BackgroundAndWeighting.h"
#include "pictures/FitsReader.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/Resampler.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace halvorn::hvtool {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view FrameUsage = "gpu-frame FILE [--backend opencl|processor] [--bias F] [--dark F] "
                                        "[--flat F] [--dark-flat F] [--debayer super|bilinear|mhc] [--out OUT.fits]";
constexpr std::string_view WarpUsage =
    "gpu-warp IN OUT --transform Ar Ai Br Bi [Sx Sy] [--bicubic] [--undershoot L] [--backend opencl|processor]";
constexpr double DefaultSaturation = 59000;
// Applied to a saturation value from the header, so 65535 becomes 60292.2; DefaultSaturation is
// used without this share.
constexpr double SaturationShare = 0.92;
constexpr float DetectionSigma = 5.0f;
constexpr float CosmeticThreshold = 6.0f;
constexpr double ApertureRadius = 8;
constexpr int MinPixels = 4;
constexpr int DetectionTile = 64;
// Tile size for the printed PlaneSky levels; star detection works from the background made with
// DetectionTile.
constexpr int SkyTile = 128;
constexpr double DetectionFwhm = 3.5;
constexpr double FullScale = 65535;

// The accelerator of --backend: the device choice's pick without one; OpenCL fails when no OpenCL device works.
std::unique_ptr<tarnwick::Accelerator> OpenBackEnd(const tarnwick::ComputeContext& context,
                                                   const std::optional<std::string>& backend) {
    const auto options = tarnwick::DeviceChoiceOptions::FromEnvironment();
    // Without a named back end the choice is left to SelectWorkingAccelerator, the same call
    // gpu-info uses to report its accelerator.
    if (!backend) {
        return tarnwick::SelectWorkingAccelerator(context.Devices(), std::nullopt, context, options);
    }
    // The first device of kind Cpu is opened straight from the list, without a survey.
    if (*backend == "processor") {
        for (const auto& device : context.Devices()) {
            if (device.Kind == tarnwick::AcceleratorKind::Cpu) {
                return context.Open(device);
            }
        }
    } else if (*backend == "opencl") {
        // Survey order decides between several OpenCL devices: the first usable one is opened and
        // unusable ones are passed over.
        for (const auto& verdict : tarnwick::SurveyDevices(context.Devices(), context, options)) {
            if (verdict.Usable && verdict.Device.Kind == tarnwick::AcceleratorKind::OpenCl) {
                return context.Open(verdict.Device);
            }
        }
        // The option was valid and the machine cannot serve it, hence a runtime_error and not the
        // invalid_argument used for a wrong word.
        throw std::runtime_error("No OpenCL device can be used (see hvtool gpu-info for the reasons).");
    }
    throw std::invalid_argument(fmt::format("hvtool: --backend takes opencl or processor, not '{}'", *backend));
}

// A missing layout becomes JSON null, so the key that holds it is printed for frames without a
// colour pattern too.
Json LayoutJson(const std::optional<tarnwick::BayerLayout>& layout) {
    if (!layout) {
        return nullptr;
    }
    return Json{{"RedRow", layout->RedRow},
                {"RedCol", layout->RedCol},
                {"BlueRow", layout->BlueRow},
                {"BlueCol", layout->BlueCol}};
}

Json HeaderJson(const tarnwick::FitsMetadata& metadata) {
    // Starting from an explicit object prints a header without entries as {} and not as null.
    // Assigning by key keeps one entry per keyword, a later value replacing an earlier one.
    Json header = Json::object();
    for (const auto& [key, value] : metadata.Header) {
        header[key] = value;
    }
    return Json{{"Path", metadata.Path},
                {"DataOffset", metadata.DataOffset},
                {"BitPix", metadata.BitPix},
                {"Naxis", metadata.Naxis},
                {"Width", metadata.Width},
                {"Height", metadata.Height},
                {"Planes", metadata.Planes},
                {"BScale", metadata.BScale},
                {"BZero", metadata.BZero},
                {"Exposure", metadata.Exposure},
                {"HasSaturate", metadata.HasSaturate},
                {"Saturate", metadata.Saturate},
                {"TotalPixels", metadata.TotalPixels()},
                {"IsMosaic", metadata.IsMosaic()},
                {"Bayer", LayoutJson(metadata.Bayer)},
                {"Header", header}};
}

// A master's full-size pixels (the raw mosaic of a colour master) and its exposure.
struct MasterFile {
    std::vector<float> Pixels;
    // RunGpuFrame uses this for the dark alone, as DarkExposure.
    std::optional<double> Exposure;
};

MasterFile ReadMaster(const std::string& path) {
    const auto picture = FitsReader::Read(path);
    // Both conditions must hold before the raw mosaic is preferred; otherwise the samples come
    // from Data.
    const bool mosaic = !picture.Raw.empty() && picture.RawWidth > 0;
    MasterFile master;
    const std::span<const float> pixels = mosaic ? std::span<const float>(picture.Raw) : picture.Data;
    // The samples are copied because picture, and with it the span, ends with this function.
    master.Pixels.assign(pixels.begin(), pixels.end());
    master.Exposure = picture.GetDouble({"EXPTIME", "EXPOSURE"});
    return master;
}

// Matching is exact and sensitive to case: "mhc" is accepted and "MHC" throws.
tarnwick::OscDebayerMode DebayerModeOf(const std::string& text) {
    static const std::map<std::string, tarnwick::OscDebayerMode> Modes{
        {"super", tarnwick::OscDebayerMode::SuperPixel},
        {"bilinear", tarnwick::OscDebayerMode::Bilinear},
        {"mhc", tarnwick::OscDebayerMode::MalvarHeCutler}};
    const auto found = Modes.find(text);
    if (found == Modes.end()) {
        throw std::invalid_argument(
            fmt::format("hvtool gpu-frame: --debayer takes super, bilinear or mhc, not '{}'", text));
    }
    return found->second;
}

Json StarJson(const tarnwick::kernels::GpuStar& star) {
    return Json{{"X", star.X},
                {"Y", star.Y},
                {"Flux", star.Flux},
                {"SigmaMajor", star.SigmaMajor},
                {"SigmaMinor", star.SigmaMinor},
                {"Ellipticity", star.Ellipticity},
                {"Fwhm", star.Fwhm},
                {"MeanRadius", star.MeanRadius},
                {"Background", star.Background},
                {"ApertureFlux", star.ApertureFlux},
                {"Saturated", star.Saturated}};
}

} // namespace

int RunGpuHeader(Arguments args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvtool gpu-header FILE...");
    }
    Json files = Json::array();
    // Nothing is printed until the last file is parsed, so one file that throws suppresses the
    // output for those before it.
    for (const auto& path : args) {
        files.push_back(HeaderJson(tarnwick::FitsFormat::ParseHeaderFast(path)));
    }
    fmt::print("{}\n", files.dump(2));
    return 0;
}

// One frame as a staged run treats its reference: masters, stage 1 with the cosmetic pass, the layout check and
// debayer, the detection background, stage 2 and the star-size figures.
int RunGpuFrame(Arguments args) {
    if (args.empty()) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", FrameUsage));
    }
    std::map<std::string, std::string> options;
    for (std::size_t at = 1; at < args.size(); ++at) {
        static const std::vector<std::string> Known{"--backend",   "--bias",    "--dark", "--flat",
                                                    "--dark-flat", "--debayer", "--out"};
        // The options here all take a value, so words are consumed in twos, and a known name in
        // last place is a usage error like an unknown one.
        if (std::find(Known.begin(), Known.end(), args[at]) == Known.end() || at + 1 >= args.size()) {
            throw std::invalid_argument(fmt::format("usage: hvtool {}", FrameUsage));
        }
        // A repeated option keeps its last value: after --bias a.fits --bias b.fits the bias is
        // b.fits.
        options[args[at]] = args[at + 1];
        ++at;
    }
    const auto option = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = options.find(name);
        return found == options.end() ? std::nullopt : std::optional(found->second);
    };
    // Resolved before a device is opened, so a wrong word fails early. For a frame that is not a
    // mosaic the mode is checked here and has no further effect.
    const auto mode = DebayerModeOf(option("--debayer").value_or("super"));
    // Declared ahead of the accelerator, buffers and stages because locals are destroyed in
    // reverse order: the context has to outlast what was opened from it.
    const tarnwick::ComputeContext context;
    const auto accelerator = OpenBackEnd(context, option("--backend"));
    const auto& path = args[0];
    const auto metadata = tarnwick::FitsFormat::ParseHeaderFast(path);
    // The sizes are cast to std::size_t below, where a negative number would turn into an enormous
    // buffer size.
    if (metadata.Width <= 0 || metadata.Height <= 0) {
        throw InvalidDataException(fmt::format("{} holds no image in its primary header: the GPU path reads "
                                               "uncompressed 16-bit integer and 32-bit float FITS frames.",
                                               path));
    }
    // One count of the data: 1 for ADU frames, 1/65535 for float frames in 0 ... 1.
    const double dataUnit =
        CalibrationMasters::RangeOf(FitsReader::Read(path)) == SampleRange::Unit ? 1 / FullScale : 1;

    // Holds an entry only for options that were given; the lambda below answers with an empty span
    // for the rest. Those spans point into this map, so its entries must stay in place while they
    // are used.
    std::map<std::string, MasterFile> masters;
    for (const std::string name : {"--bias", "--dark", "--flat", "--dark-flat"}) {
        if (const auto masterPath = option(name)) {
            masters[name] = ReadMaster(*masterPath);
        }
    }
    const auto pixels = [&](const std::string& name) {
        const auto found = masters.find(name);
        return found == masters.end() ? std::span<const float>() : std::span<const float>(found->second.Pixels);
    };
    // The contains test comes first because operator[] would insert an empty dark master when none
    // was given.
    const auto darkExposure = masters.contains("--dark") ? masters["--dark"].Exposure : std::nullopt;
    // The four spans are told apart by position: bias, dark, flat, dark flat. They have one type,
    // so the compiler would not notice a swap.
    const tarnwick::GpuCalibrationMasters gpuMasters(
        *accelerator, metadata.Width, metadata.Height,
        {pixels("--bias"), pixels("--dark"), pixels("--flat"), pixels("--dark-flat")},
        {.IsMosaic = metadata.IsMosaic(),
         .DarkExposure = darkExposure,
         .SubtractOffsetFromDark = true,
         .DataUnit = dataUnit},
        {});

    tarnwick::Stage1GpuCalibrator stage1(*accelerator, gpuMasters, dataUnit);
    auto& stream = accelerator->DefaultStream();
    // Each factor is widened before multiplying. As int, 50000 * 50000 = 2500000000 would overflow
    // the limit of 2147483647.
    const auto n = static_cast<std::size_t>(metadata.Width) * static_cast<std::size_t>(metadata.Height);
    const auto calibrated = accelerator->AllocateOf<float>(n);
    // Working memory lent first to the cosmetic pass and later to DetectStars; no result may be
    // kept in it between the two.
    const auto scratch = accelerator->AllocateOf<float>(n);
    const auto preloaded = stage1.PreloadRawFitsPayload(path, 0);
    // DarkScale stays empty here, since the dark's exposure already went in with the masters.
    stage1.CalibratePreloadedSlotOnGpu(preloaded, 0, calibrated.View(), stream,
                                       {.DarkScale = std::nullopt,
                                        .Pedestal = 0.0f,
                                        .ClampNegative = false,
                                        .CosmeticThreshold = CosmeticThreshold,
                                        .Scratch = scratch.View()});

    std::vector<std::string> notes = gpuMasters.Notes();
    std::vector<tarnwick::DeviceBuffer> planes;
    // These two start as the frame's size and change to the debayered size for a mosaic. The
    // metadata keeps the original, which is printed as FrameWidth and FrameHeight.
    int width = metadata.Width;
    int height = metadata.Height;
    // Once set, this also marks the frame as colour for the rest of the function: it decides the
    // aperture, the number of planes and where they are taken from.
    std::optional<tarnwick::BayerLayout> layout;
    const tarnwick::DeviceBuffer* detectionPlane = &calibrated;
    if (preloaded.IsMosaic()) {
        // Waits for the calibration to finish, so that the samples read to the host are the final
        // ones.
        stream.Synchronize();
        const auto mosaic = stream.Read<float>(calibrated.View());
        const auto checked = preloaded.Bayer->Validate(mosaic, metadata.Width, metadata.Height);
        // The debayer and the printed Layout use the pattern that Validate returns, which need not
        // be the one the header gave.
        layout = checked.Layout;
        if (!checked.Note.empty()) {
            notes.push_back(checked.Note);
        }
        const auto size = tarnwick::Stage1GpuCalibrator::DebayeredSize(width, height, mode);
        width = size[0];
        height = size[1];
        // Planes 0 to 2 are the colour planes that are measured and written later. Plane 3 serves
        // star detection and is not part of the output.
        for (int k = 0; k < 4; ++k) {
            planes.push_back(
                accelerator->AllocateOf<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)));
        }
        stage1.LaunchDebayer(stream, calibrated.View(), planes[0].View(), planes[1].View(), planes[2].View(),
                             planes[3].View(), *layout, mode);
        // A pointer into the vector: adding a plane after this line could move the elements and
        // leave it dangling.
        detectionPlane = &planes[3];
    }
    // Computed anew because width and height may have changed since n. The views below take their
    // length in bytes: a plane of 100 by 50 has 5000 samples, and at four bytes each that makes
    // 20000.
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const tarnwick::Stage4BackgroundAndWeighting stage4(*accelerator);
    const auto background = stage4.ComputeTileBackground(stream, detectionPlane->View(0, count * sizeof(float)), width,
                                                         height, DetectionTile);
    // The limit must be in the units of the samples. A header value is taken to be so already,
    // while the default is scaled: for a frame in 0 to 1 it becomes 59000 / 65535, about 0.9003.
    const double saturation =
        (metadata.HasSaturate ? SaturationShare * metadata.Saturate : DefaultSaturation * dataUnit);
    // A super pixel joins two by two sensor pixels, so the radius of 8 is halved to 4 and covers
    // the same patch of sky.
    const bool superPixel = layout && mode == tarnwick::OscDebayerMode::SuperPixel;
    const tarnwick::Stage2StarDetector detector(*accelerator, DetectionFwhm);
    const auto scratch2 = accelerator->AllocateOf<float>(n);
    // The detector must get the same plane, width and height that the background was computed
    // from, since the threshold is set in terms of that background's noise.
    const auto stars =
        detector.DetectStars(stream, detectionPlane->View(0, count * sizeof(float)), width, height, background,
                             scratch.View(), scratch2.View(),
                             {.ThresholdSigma = DetectionSigma,
                              .Saturation = static_cast<float>(saturation),
                              .ApertureRadius = static_cast<float>(superPixel ? ApertureRadius / 2 : ApertureRadius),
                              .MinPixels = MinPixels});
    const auto quality = tarnwick::Stage4BackgroundAndWeighting::MeasureFramePsfQuality(stars);

    std::vector<std::vector<float>> hostPlanes;
    Json planeSky = Json::array();
    // A mosaic gives its three colour planes; any other frame gives the calibrated buffer as its
    // one plane.
    const std::size_t colourPlanes = layout ? 3 : 1;
    for (std::size_t k = 0; k < colourPlanes; ++k) {
        const auto view = (layout ? planes[k] : calibrated).View(0, count * sizeof(float));
        planeSky.push_back(stage4.MeasureSkyLevel(stream, view, width, height, SkyTile));
        hostPlanes.push_back(stream.Read<float>(view));
    }
    Json starList = Json::array();
    for (const auto& star : stars) {
        starList.push_back(StarJson(star));
    }
    const Json result{{"Accelerator", tarnwick::AcceleratorNote(accelerator->Info())},
                      {"Width", width},
                      {"Height", height},
                      {"FrameWidth", metadata.Width},
                      {"FrameHeight", metadata.Height},
                      {"Layout", LayoutJson(layout)},
                      {"Notes", notes},
                      {"HotPixelCount", gpuMasters.HotPixelCount()},
                      {"Sky", background.SkyLevel},
                      {"Noise", background.Noise},
                      {"PlaneSky", planeSky},
                      {"StarCount", stars.size()},
                      {"MedianFwhm", quality.MedianFwhm},
                      {"MedianEllipticity", quality.MedianEllipticity},
                      {"EffectiveFwhm", quality.EffectiveFwhm},
                      {"Stars", starList}};
    // The file holds the calibrated or debayered samples. The background is reported in the JSON
    // and not subtracted from them here.
    if (const auto out = option("--out")) {
        std::vector<std::span<const float>> spans(hostPlanes.begin(), hostPlanes.end());
        WriteFitsFile(*out, spans, width, height);
    }
    fmt::print("{}\n", result.dump(2));
    return 0;
}

// hvtool warp through the device's warp kernels: each output pixel sampled at the transform's source position.
int RunGpuWarp(Arguments args) {
    if (args.size() < 2) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", WarpUsage));
    }
    // Stays empty until --transform is seen, which is how a missing one is noticed after the loop.
    std::optional<SimilarityTransform> transform;
    bool bicubic = false;
    float undershoot = Resampler::NoUndershootGuard;
    std::optional<std::string> backend;
    for (std::size_t at = 2; at < args.size(); ++at) {
        if (args[at] == "--transform") {
            const auto numbers = TransformArgument(args, at, "gpu-warp");
            // Filled by position, so the numbers must arrive in the field order Ar, Ai, Br, Bi,
            // Sx, Sy.
            transform = SimilarityTransform{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
        } else if (args[at] == "--bicubic") {
            bicubic = true;
        } else if (args[at] == "--undershoot" && at + 1 < args.size()) {
            undershoot = static_cast<float>(NumberArgument("gpu-warp", "--undershoot", args[++at]));
        } else if (args[at] == "--backend" && at + 1 < args.size()) {
            backend = args[++at];
        } else {
            throw std::invalid_argument(fmt::format("usage: hvtool {}", WarpUsage));
        }
    }
    if (!transform) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", WarpUsage));
    }
    // Scaling by s has the determinant s * s, so a scale of 1e-8 gives 1e-16 and is refused, while
    // 1e-7 gives 1e-14 and passes.
    if (std::fabs(transform->M00() * transform->M11() - transform->M01() * transform->M10()) < 1e-15) {
        throw std::invalid_argument("hvtool gpu-warp: the transform squeezes the picture to a line or a point and "
                                    "cannot be drawn");
    }
    const auto picture = FitsReader::Read(args[0]);
    // These spans borrow the picture's samples, so picture has to live until the last upload.
    std::vector<std::span<const float>> inputs;
    if (picture.Planes.empty()) {
        inputs.push_back(picture.Data);
    } else {
        inputs.assign(picture.Planes.begin(), picture.Planes.end());
    }
    const tarnwick::ComputeContext context;
    const auto accelerator = OpenBackEnd(context, backend);
    const tarnwick::Stage3GpuWarper warper(*accelerator);
    // Converted once on the host; the planes all use the same map and therefore stay in register.
    const auto sourceMap = tarnwick::ToDevice(tarnwick::SourceOf(*transform, 0, 0));
    const auto count = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
    // One input and one output buffer serve all planes, which limits device memory to two planes.
    // It also means a plane must be read back before the next one is uploaded and warped.
    const auto input = accelerator->AllocateOf<float>(count);
    const auto output = accelerator->AllocateOf<float>(count);
    auto& stream = accelerator->DefaultStream();
    std::vector<std::vector<float>> warped;
    for (const auto& plane : inputs) {
        stream.Upload(plane, input.View());
        warper.Warp(stream, input.View(), output.View(), picture.Width, picture.Height, sourceMap, bicubic, undershoot);
        // The warp has to be complete before the output buffer is read and then reused.
        stream.Synchronize();
        warped.push_back(stream.Read<float>(output.View()));
    }
    std::vector<std::span<const float>> spans(warped.begin(), warped.end());
    WriteFitsFile(args[1], spans, picture.Width, picture.Height);
    const Json result{{"Accelerator", tarnwick::AcceleratorNote(accelerator->Info())},
                      {"Width", picture.Width},
                      {"Height", picture.Height},
                      {"Planes", warped.size()},
                      {"Interpolation", bicubic ? "bicubic" : "lanczos3"},
                      {"Output", args[1]}};
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
