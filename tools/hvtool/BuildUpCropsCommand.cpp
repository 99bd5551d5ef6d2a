/*
 * Rebuilds the crops of a stack's build-up around a chosen point, using the report the stack left
 * behind. UsedFrames turns the report into frames sorted by step, with their transforms, sky,
 * scale and weight. The first of them is the reference for the sky levels and for the calibration
 * masters. BuildUpRegion then computes the crops inside one window, and each is converted and
 * written as a FITS file, followed by window.json with the window's place. Arguments and report
 * are checked before the output folder is created.
 */
#include "Commands.h"
#include "LayerFiles.h"
#include "NumberArguments.h"

#include "common/JsonFile.h"
#include "pictures/FitsReader.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/buildup/BuildUpRegion.h"
#include "stacking/buildup/BuildUpSnapshots.h"
#include "stacking/buildup/HalfFloat.h"
#include "stackrecords/StackOptions.h"
#include "stores/AtomicFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool buildup-crops REPORT.json --centre X Y --out DIR [--dark F] "
                                   "[--bias F] [--flat F] [--dark-flat F]";

// Step serves only to sort the frames; the crops use just the RegionFrame.
struct UsedFrame {
    int Step = 0;
    RegionFrame Frame;
};

// Being noreturn, it lets callers carry on after a failed check without a return of their own.
[[noreturn]] void BadReport(const std::string& what) {
    throw std::invalid_argument(fmt::format("The stack report is not usable: {}.", what));
}

// The type check turns a wrong entry into a message that names the value, in place of the JSON
// library's own type error.
double Number(const Json& value, const char* name) {
    if (!value.is_number()) {
        BadReport(fmt::format("a frame's {} is not a number", name));
    }
    return value.get<double>();
}

// The frames the stack used, in the order it added them, as the crops need them.
std::vector<UsedFrame> UsedFrames(const Json& report) {
    if (!report.is_object() || !report.contains("Frames") || !report["Frames"].is_array()) {
        BadReport("it lists no frames");
    }
    std::vector<UsedFrame> used;
    for (const Json& entry : report["Frames"]) {
        // Entries not marked as used, or without a whole-number step, are skipped quietly; it is
        // an error only if none remain.
        if (!entry.is_object() || !entry.value("Used", false) || !entry.contains("Step") ||
            !entry["Step"].is_number_integer()) {
            continue;
        }
        // A frame without a registration object keeps the identity, which leaves its pixels where
        // they are.
        SimilarityTransform transform = SimilarityTransform::Identity();
        if (entry.contains("Registration") && entry["Registration"].is_object()) {
            const Json& t = entry["Registration"]["Transform"];
            if (!t.is_array() || t.size() != 6) {
                BadReport("a frame's transform is not six numbers");
            }
            // The array's order is fixed: Ar, Ai, Br, Bi, Sx, Sy.
            transform = SimilarityTransform{.Ar = Number(t[0], "transform"),
                                            .Ai = Number(t[1], "transform"),
                                            .Br = Number(t[2], "transform"),
                                            .Bi = Number(t[3], "transform"),
                                            .Sx = Number(t[4], "transform"),
                                            .Sy = Number(t[5], "transform")};
        }
        std::vector<double> sky;
        // A missing PlaneSky gives an empty list here. Only the first frame's list is checked for
        // that later, as it sets the number of channels.
        for (const Json& value : entry.value("PlaneSky", Json::array())) {
            sky.push_back(Number(value, "sky"));
        }
        used.push_back(
            UsedFrame{.Step = entry["Step"].get<int>(),
                      .Frame = RegionFrame{.Path = entry.value("Path", ""),
                                           .Transform = transform,
                                           .Sky = std::make_shared<const std::vector<double>>(std::move(sky)),
                                           .Scale = Number(entry["Scale"], "scale"),
                                           .Weight = Number(entry["Weight"], "weight"),
                                           .Noise = Number(entry["Noise"], "noise")}});
    }
    if (used.empty()) {
        BadReport("no frame was used");
    }
    // The order matters beyond the crops' sequence: callers take front() as the reference frame.
    // The check above guarantees that there is one.
    std::sort(used.begin(), used.end(), [](const UsedFrame& a, const UsedFrame& b) { return a.Step < b.Step; });
    return used;
}

} // namespace

// Remakes a finished stack's build-up crops for a new detail point from the stack's report.
int RunBuildUpCrops(Arguments args) {
    std::optional<std::string> reportPath;
    std::optional<std::pair<int, int>> centre;
    std::optional<std::filesystem::path> out, dark, bias, flat, darkFlat;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Whether a word follows this one. An option at the end without its value matches no
        // branch and ends in the usage text, as does a second report path.
        const bool value = i + 1 < args.size();
        if (word == "--centre" && i + 2 < args.size()) {
            centre = std::pair{WholeArgument(args[i + 1], Usage), WholeArgument(args[i + 2], Usage)};
            i += 2;
        } else if (word == "--out" && value) {
            out = args[++i];
        } else if (word == "--dark" && value) {
            dark = args[++i];
        } else if (word == "--bias" && value) {
            bias = args[++i];
        } else if (word == "--flat" && value) {
            flat = args[++i];
        } else if (word == "--dark-flat" && value) {
            darkFlat = args[++i];
        } else if (!word.starts_with("--") && !reportPath) {
            reportPath = word;
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!reportPath || !centre || !out) {
        throw std::invalid_argument(std::string(Usage));
    }
    const Json report = ReadJsonFile(*reportPath, "stack report", MostJsonListBytes);
    const std::vector<UsedFrame> used = UsedFrames(report);
    const int width = report.value("Width", 0);
    const int height = report.value("Height", 0);
    if (width < 1 || height < 1) {
        BadReport("it has no stack size");
    }
    // The stack's sky per channel is its reference's, the frame it added first.
    const std::vector<double> skies = *used.front().Frame.Sky;
    if (skies.empty()) {
        BadReport("the reference frame has no sky per channel");
    }

    std::optional<CalibrationMasters> masters;
    // The reference frame is read from disk only when a master is named; otherwise the crops are
    // computed with a null Masters pointer.
    if (dark || bias || flat || darkFlat) {
        // The masters are brought to the lights' units and exposure, as the stack brought them.
        const FitsImage reference = FitsReader::Read(used.front().Frame.Path);
        masters = CalibrationMasters::Load(dark, bias, flat, reference.GetDouble({"EXPTIME", "EXPOSURE"}), darkFlat,
                                           CalibrationMasters::RangeOf(reference));
    }
    // From here on only the window counts, not the centre: it sets the size of the crops and is
    // what window.json records.
    const StackResult::Region window = BuildUpSnapshots::CropRect(width, height, centre->first, centre->second);
    std::vector<RegionFrame> frames;
    for (const UsedFrame& frame : used) {
        frames.push_back(frame.Frame);
    }
    // Masters points into the optional above, which must outlive this call. The debayer choice is
    // the default of StackOptions and is not read from the report.
    const std::vector<std::vector<std::uint16_t>> crops =
        BuildUpRegion::Crops(frames,
                             {.Masters = masters ? &*masters : nullptr,
                              .X = window.X,
                              .Y = window.Y,
                              .Width = window.Width,
                              .Height = window.Height,
                              .StackHeight = height,
                              .Skies = skies,
                              .Bilinear = StackOptions{}.BilinearDebayer},
                             {}, {});

    std::filesystem::create_directories(*out);
    // The cast comes before the multiplication, so the product is computed as size_t and not as
    // int.
    const std::size_t n = static_cast<std::size_t>(window.Width) * window.Height;
    Json files = Json::array();
    for (std::size_t i = 0; i < crops.size(); ++i) {
        // Half-precision quarters, rows top-down, back to linear planes stored bottom-up.
        EditLayer::PlaneList planes(skies.size(), std::vector<float>(n));
        // Channels follow one another in a crop, n values each. In a window 5 wide and 4 high, n
        // is 20: channel 1, row 0, column 2 is read at 20 + 0 + 2 = 22 and goes to 3 * 5 + 2 = 17
        // in planes[1], the bottom-up place of the top row. A stored 0.25 becomes 1.0.
        for (std::size_t c = 0; c < skies.size(); ++c) {
            for (int j = 0; j < window.Height; ++j) {
                for (int k = 0; k < window.Width; ++k) {
                    planes[c][static_cast<std::size_t>(window.Height - 1 - j) * window.Width + k] =
                        4 * HalfFloat::ToFloat(crops[i][c * n + static_cast<std::size_t>(j) * window.Width + k]);
                }
            }
        }
        // Numbers start at 1 and are padded to three digits, so names sort in build-up order up to
        // crop-999.
        const std::string path = (*out / fmt::format("crop-{:03}.fits", i + 1)).string();
        WriteLayerPlanes(path, planes, window.Width, window.Height);
        files.push_back(path);
    }
    const Json windowJson{{"X", window.X}, {"Y", window.Y}, {"Width", window.Width}, {"Height", window.Height}};
    const std::filesystem::path windowPath = *out / "window.json";
    // Written after the last crop, so a run that fails while writing crops does not leave a new
    // window.json.
    app::AtomicFile::Write(windowPath, windowJson.dump(2) + "\n");
    fmt::print("{}\n", Json{{"Window", windowJson}, {"Crops", files}}.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
