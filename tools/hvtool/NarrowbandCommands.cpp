#include "ColourOptions.h"
#include "Commands.h"
#include "FitsOutput.h"
#include "ProcessPicture.h"

#include "colour/DualBandExtract.h"
#include "colour/FilterRole.h"
#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandBlend.h"
#include "common/EchoedText.h"
#include "common/JsonText.h"
#include "common/NumberCulture.h"
#include "common/SameFile.h"
#include "common/StopBoundContext.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view SplitUsage =
    "usage: hvtool split-dualband IN --line-out LINE.fits --oiii-out OIII.fits [--line-name Ha|SII]";
constexpr std::string_view BlendUsage =
    "usage: hvtool ha-blend RGB.fits HA.fits OUT.fits [--oiii OIII.fits] [--k-ha V] [--k-oiii V] [--options JSON] "
    "[--bin N]";
constexpr std::string_view MosaicRefused =
    "The picture is a colour-filter mosaic: it is split or blended once debayered.";

void RefuseReplacing(const std::string& output, std::initializer_list<std::string> inputs) {
    for (const std::string& input : inputs) {
        if (!input.empty() && SameFile(output, input)) {
            throw std::invalid_argument(
                fmt::format("The output would replace {}, which it is made from.", EchoedPath(input)));
        }
    }
}

// HaBlendOptions from a JSON object with its field names; missing fields keep their defaults.
HaBlendOptions ParseBlendOptions(const std::string& given) {
    const Json object = ParseJsonText(OptionsText(given));
    if (!object.is_object()) {
        throw std::invalid_argument("hvtool: --options must be a JSON object");
    }
    HaBlendOptions options;
    const std::pair<const char*, double HaBlendOptions::*> fields[] = {
        {"RedAmount", &HaBlendOptions::RedAmount},         {"LuminanceAmount", &HaBlendOptions::LuminanceAmount},
        {"Threshold", &HaBlendOptions::Threshold},         {"ContinuumScale", &HaBlendOptions::ContinuumScale},
        {"BalmerBlue", &HaBlendOptions::BalmerBlue},       {"Smoothing", &HaBlendOptions::Smoothing},
        {"OiiiAmount", &HaBlendOptions::OiiiAmount}};
    for (const auto& [name, value] : object.items()) {
        bool known = false;
        for (const auto& [field, member] : fields) {
            if (name == field) {
                if (!value.is_number()) {
                    throw std::invalid_argument(fmt::format("hvtool: option {} must be a number", name));
                }
                options.*member = value.get<double>();
                known = true;
            }
        }
        if (!known) {
            throw std::invalid_argument(fmt::format("hvtool: unknown option {}", EchoedText(name)));
        }
    }
    return options;
}

void RequirePlanes(const ProcessPicture& picture, std::size_t count, std::string_view what) {
    if (picture.Planes.size() != count) {
        throw std::invalid_argument(std::string(what));
    }
}

int SplitCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> positional;
    std::optional<std::string> lineOut;
    std::optional<std::string> oiiiOut;
    std::optional<std::string> lineName;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--line-out" && hasValue) {
            lineOut = args[++i];
        } else if (args[i] == "--oiii-out" && hasValue) {
            oiiiOut = args[++i];
        } else if (args[i] == "--line-name" && hasValue) {
            lineName = args[++i];
            if (*lineName != "Ha" && *lineName != "SII") {
                throw std::invalid_argument(std::string(SplitUsage));
            }
        } else if (args[i].starts_with("--")) {
            throw std::invalid_argument(std::string(SplitUsage));
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 1 || !lineOut || !oiiiOut) {
        throw std::invalid_argument(std::string(SplitUsage));
    }
    const std::string& in = positional[0];
    RefuseReplacing(*lineOut, {in});
    RefuseReplacing(*oiiiOut, {in});
    const ProcessPicture picture = ReadProcessPicture(in, MosaicRefused);
    if (!lineName) {
        // An SII-with-OIII filter puts SII in the red pixels.
        const std::optional<std::string> filter = picture.Image.Get({"FILTER", "FILTER1", "FILT-1"});
        lineName = FilterRole::DualBandOf(filter, true) == FilterRole::SiiOiii ? "SII" : "Ha";
    }
    ThrowIfStopped(stop);
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    const DualBandPlanes split =
        DualBandExtract::Split(picture.Planes, width, height, *lineName, NumberCulture::Invariant());
    ThrowIfStopped(stop);
    const FitsWriter::Cards cards = HeaderCards(in, picture.Image.Header);
    const std::span<const float> line[] = {split.Line};
    const std::span<const float> oiii[] = {split.Oiii};
    WriteFitsFile(*lineOut, line, width, height, &cards);
    WriteFitsFile(*oiiiOut, oiii, width, height, &cards);
    const Json output{{"LineSigma", split.LineSigma}, {"OiiiSigma", split.OiiiSigma}, {"Note", split.Note}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

int BlendCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> positional;
    std::optional<std::string> oiiiPath;
    double haRatio = std::numeric_limits<double>::quiet_NaN();
    double oiiiRatio = std::numeric_limits<double>::quiet_NaN();
    HaBlendOptions options;
    int bin = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--oiii" && hasValue) {
            oiiiPath = args[++i];
        } else if (args[i] == "--k-ha" && hasValue) {
            haRatio = NumberArgument("ha-blend", "--k-ha", args[++i]);
        } else if (args[i] == "--k-oiii" && hasValue) {
            oiiiRatio = NumberArgument("ha-blend", "--k-oiii", args[++i]);
        } else if (args[i] == "--options" && hasValue) {
            options = ParseBlendOptions(args[++i]);
        } else if (args[i] == "--bin" && hasValue) {
            const double value = NumberArgument("ha-blend", "--bin", args[++i]);
            if (!(value >= 1 && value <= 64) || value != std::floor(value)) {
                throw std::invalid_argument("hvtool ha-blend: --bin must be a whole number from 1 to 64");
            }
            bin = static_cast<int>(value);
        } else if (args[i].starts_with("--")) {
            throw std::invalid_argument(std::string(BlendUsage));
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3) {
        throw std::invalid_argument(std::string(BlendUsage));
    }
    const std::string& out = positional[2];
    RefuseReplacing(out, {positional[0], positional[1], oiiiPath.value_or("")});
    const ProcessPicture rgb = ReadProcessPicture(positional[0], MosaicRefused);
    RequirePlanes(rgb, 3, "The picture to blend into needs red, green and blue.");
    const ProcessPicture ha = ReadProcessPicture(positional[1], MosaicRefused);
    RequirePlanes(ha, 1, "The Ha picture must have one plane.");
    std::optional<ProcessPicture> oiii;
    if (oiiiPath) {
        oiii = ReadProcessPicture(*oiiiPath, MosaicRefused);
        RequirePlanes(*oiii, 1, "The OIII picture must have one plane.");
    }
    const int width = rgb.Image.Width;
    const int height = rgb.Image.Height;
    for (const ProcessPicture* line : std::initializer_list<const ProcessPicture*>{&ha, oiii ? &*oiii : nullptr}) {
        if (line != nullptr && (line->Image.Width != width || line->Image.Height != height)) {
            throw std::invalid_argument(
                "The line pictures must have the size of the picture to blend into: line them up first.");
        }
    }
    ThrowIfStopped(stop);
    NarrowbandBlend::Plan plan = NarrowbandBlend::Prepare(
        rgb.Planes, ha.Planes[0], haRatio, width, height, bin,
        oiii ? std::optional<std::span<const float>>(oiii->Planes[0]) : std::nullopt, oiiiRatio,
        NumberCulture::Invariant(), stop);
    ThrowIfStopped(stop);
    const std::vector<NarrowbandBlend::Plane> blended = plan.Apply(options);
    ThrowIfStopped(stop);
    const std::vector<std::span<const float>> planes(blended.begin(), blended.end());
    const FitsWriter::Cards cards = HeaderCards(positional[0], rgb.Image.Header);
    WriteFitsFile(out, planes, width, height, &cards);
    fmt::print("{}\n", Json{{"Note", plan.Note()}}.dump(2));
    return 0;
}

} // namespace

int RunSplitDualBand(Arguments args) {
    return RunStoppable(args, SplitCommand);
}

int RunHaBlend(Arguments args) {
    return RunStoppable(args, BlendCommand);
}

} // namespace halvorn::hvtool
