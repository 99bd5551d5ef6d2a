/*
 * Measures two stacks separately, then sets the measurements side by side as a table, a verdict
 * and a list of metrics in JSON. The measuring does not need the stacks to match in size. The
 * optional difference picture does, because it works pixel by pixel, and it is made last. JSON is
 * printed at the very end, so a refused difference leaves stdout empty even though the
 * measurements were finished.
 */
#include "Commands.h"
#include "NumberArguments.h"
#include "PngFile.h"

#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "pictures/FitsReader.h"
#include "stacking/StackDiff.h"
#include "stacking/StackMeasure.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage = "usage: hvtool compare A.fits B.fits [--label-a T] [--label-b T] [--frames-a N] "
                                   "[--frames-b N] [--diff OUT.png] [--side N]";
constexpr int DefaultSide = 1600;

// An absent value becomes an explicit null, so the key stays in the output and a reader can tell
// "not known" from zero.
Json OptionalJson(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// FwhmArcsec and Eccentricity are optional in a measurement and may come out as null; the other
// fields are written as they are. The ordered JSON type keeps the keys in the order listed here.
Json MeasurementJson(const StackMeasurement& m) {
    return Json{{"Label", m.Label},
                {"Frames", m.Frames},
                {"Stars", m.Stars},
                {"Fwhm", m.Fwhm},
                {"FwhmArcsec", OptionalJson(m.FwhmArcsec)},
                {"Eccentricity", OptionalJson(m.Eccentricity)},
                {"Noise", m.Noise},
                {"StarSnr", m.StarSnr},
                {"Sky", m.Sky}};
}

Json MetricJson(const StackMetric& metric) {
    return Json{{"Name", metric.Name},
                {"Value", metric.Value},
                {"Change", metric.Change ? Json(*metric.Change) : Json(nullptr)},
                {"Better", metric.Better ? Json(*metric.Better) : Json(nullptr)}};
}

// A mono image keeps its pixels in Data with Planes empty and gives one span; a colour image gives
// one span per plane. The spans refer to the image's own buffers, so the image must outlive them.
std::vector<std::span<const float>> PlanesOf(const FitsImage& image) {
    std::vector<std::span<const float>> planes;
    if (image.Planes.empty()) {
        planes.emplace_back(image.Data.data(), image.Data.size());
    }
    for (const FloatBuffer& plane : image.Planes) {
        planes.emplace_back(plane.data(), plane.size());
    }
    return planes;
}

} // namespace

// Measures two stacks of one target with the frame analyser and compares them, with a difference picture.
int RunCompare(Arguments args) {
    std::vector<std::string> files;
    std::optional<std::string> labelA, labelB, diff;
    int framesA = 0;
    int framesB = 0;
    int side = DefaultSide;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // An option in last place has no value, matches none of the branches that need one, and
        // ends at the usage error because it starts with "--".
        const bool value = i + 1 < args.size();
        if (word == "--label-a" && value) {
            labelA = args[++i];
        } else if (word == "--label-b" && value) {
            labelB = args[++i];
        } else if (word == "--frames-a" && value) {
            framesA = WholeArgument(args[++i], Usage);
        } else if (word == "--frames-b" && value) {
            framesB = WholeArgument(args[++i], Usage);
        } else if (word == "--diff" && value) {
            diff = args[++i];
        } else if (word == "--side" && value) {
            side = WholeArgument(args[++i], Usage);
        } else if (!word.starts_with("--")) {
            files.push_back(word);
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    // Exactly two files are needed. A frame count of 0 is allowed, since that is what stands when
    // --frames-a or --frames-b is left out.
    if (files.size() != 2 || side < 1 || framesA < 0 || framesB < 0) {
        throw std::invalid_argument(std::string(Usage));
    }
    const FitsImage a = FitsReader::Read(files[0]);
    const FitsImage b = FitsReader::Read(files[1]);
    // Without a label the file name minus its folder and last extension is used: "stacks/m31.fits"
    // becomes "m31".
    const StackMeasurement measuredA = StackMeasure::Measure(
        FrameAnalyzer::Analyze(a, files[0]), labelA.value_or(std::filesystem::path(files[0]).stem().string()), framesA);
    const StackMeasurement measuredB = StackMeasure::Measure(
        FrameAnalyzer::Analyze(b, files[1]), labelB.value_or(std::filesystem::path(files[1]).stem().string()), framesB);

    Json output{{"A", MeasurementJson(measuredA)},
                {"B", MeasurementJson(measuredB)},
                {"Table", StackMeasure::Compare(measuredA, measuredB)},
                {"Verdict", StackMeasure::Verdict(measuredA, measuredB)}};
    Json metrics = Json::array();
    for (const StackMetric& metric : StackMeasure::Metrics(measuredB, measuredA)) {
        metrics.push_back(MetricJson(metric));
    }
    output["Metrics"] = metrics;
    if (diff) {
        // Equal size is required because one width and height are passed for both sets of planes;
        // with different sizes the same index would mean different places in the two pictures.
        if (a.Width != b.Width || a.Height != b.Height) {
            throw std::invalid_argument(
                fmt::format("The stacks differ in size ({} x {} and {} x {}); align them first.", a.Width, a.Height,
                            b.Width, b.Height));
        }
        const auto planesA = PlanesOf(a);
        const auto planesB = PlanesOf(b);
        const std::optional<StackDiffResult> result = StackDiff::Difference(planesA, planesB, a.Width, a.Height, side);
        // Difference reports by an empty result that it has nothing to show, and the message names
        // the possible causes together because the result does not tell them apart.
        if (!result) {
            throw std::invalid_argument(
                "The stacks cannot be compared pixel by pixel: their colours differ, the picture "
                "is too small for the side, or they do not differ at all.");
        }
        // The PNG is written before its entry is added, so the "Diff" part of the JSON names a
        // file that has been written.
        WritePng(*diff, *result->Preview);
        output["Diff"] = Json{{"Out", *diff},
                              {"Width", result->Preview->Width},
                              {"Height", result->Preview->Height},
                              {"Gain", result->Gain},
                              {"Sigma", result->Sigma}};
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
