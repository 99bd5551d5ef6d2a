/*
 * Runs three narrowband commands on FITS pictures: splitting a dual-band picture into two line
 * files, blending Ha and optionally OIII into an RGB picture, and tuning a narrowband picture for
 * a palette. Each command reads its arguments, refuses an output that would replace an input,
 * loads and checks the pictures, computes, then writes FITS and prints a JSON summary. Bad input
 * is reported by throwing, and 0 is returned only after the files are written. A stop token is
 * tested between the costly steps, and the last test comes before the first write. The option
 * parsers share one table-driven template.
 */
#include "ColourOptions.h"
#include "Commands.h"
#include "FitsOutput.h"
#include "ProcessPicture.h"

#include "colour/DualBandExtract.h"
#include "colour/FilterRole.h"
#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandBlend.h"
#include "colour/NarrowbandCombineOptions.h"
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
constexpr std::string_view TuneUsage =
    "usage: hvtool nb-tune IN.fits OUT.fits --palette hoo|sho [--options JSON] [--bin N]";
constexpr std::string_view MosaicRefused =
    "The picture is a colour-filter mosaic: it is split or blended once debayered.";

// Has to run before an output is opened, since writing over an input would destroy the source.
// Empty entries are skipped, which lets a caller pass "" for an optional picture that wasn't
// given.
void RefuseReplacing(const std::string& output, std::initializer_list<std::string> inputs) {
    for (const std::string& input : inputs) {
        if (!input.empty() && SameFile(output, input)) {
            throw std::invalid_argument(
                fmt::format("The output would replace {}, which it is made from.", EchoedPath(input)));
        }
    }
}

} // namespace

namespace {

// A record of numbers from a JSON object with its field names; missing fields keep the record's defaults.
template <typename Record, std::size_t N>
Record ParseNumberFields(const std::string& given, const std::pair<const char*, double Record::*> (&fields)[N]) {
    // N is deduced from the table passed in, so the caller needs no separate count. The object is
    // walked rather than the table, which is how a misspelt name is noticed instead of being
    // silently ignored.
    const Json object = ParseJsonText(OptionsText(given), "The options text");
    if (!object.is_object()) {
        throw std::invalid_argument("hvtool: --options must be a JSON object");
    }
    Record options;
    for (const auto& [name, value] : object.items()) {
        bool known = false;
        for (const auto& [field, member] : fields) {
            if (name == field) {
                if (!value.is_number()) {
                    throw std::invalid_argument(fmt::format("hvtool: option {} must be a number", name));
                }
                // Writes through the member pointer of the matching row. With {"Threshold": 2},
                // only Threshold changes, to 2.0, and the other fields keep their defaults.
                options.*member = value.template get<double>();
                known = true;
            }
        }
        if (!known) {
            throw std::invalid_argument(fmt::format("hvtool: unknown option {}", EchoedText(name)));
        }
    }
    return options;
}

} // namespace

// The table is the full list of names --options accepts for ha-blend; a field of HaBlendOptions
// without a row can't be set from JSON.
HaBlendOptions ParseBlendOptions(const std::string& given) {
    static const std::pair<const char*, double HaBlendOptions::*> fields[] = {
        {"RedAmount", &HaBlendOptions::RedAmount},         {"LuminanceAmount", &HaBlendOptions::LuminanceAmount},
        {"Threshold", &HaBlendOptions::Threshold},         {"ContinuumScale", &HaBlendOptions::ContinuumScale},
        {"BalmerBlue", &HaBlendOptions::BalmerBlue},       {"Smoothing", &HaBlendOptions::Smoothing},
        {"OiiiAmount", &HaBlendOptions::OiiiAmount}};
    return ParseNumberFields(given, fields);
}

// Serves nb-tune in the way ParseBlendOptions serves ha-blend, with each of its names mapped to a
// double of the combine record.
NarrowbandCombineOptions ParseCombineOptions(const std::string& given) {
    using Options = NarrowbandCombineOptions;
    static const std::pair<const char*, double Options::*> fields[] = {
        {"SmoothOiii", &Options::SmoothOiii}, {"SmoothHa", &Options::SmoothHa}, {"SmoothSii", &Options::SmoothSii},
        {"GainOiii", &Options::GainOiii},     {"GainHa", &Options::GainHa},     {"GainSii", &Options::GainSii},
        {"ChromaSmooth", &Options::ChromaSmooth}};
    return ParseNumberFields(given, fields);
}

namespace {

// The callers run this before they index Planes or pass them on as red, green and blue. The text
// in what becomes the entire message, so it should be a full sentence.
void RequirePlanes(const ProcessPicture& picture, std::size_t count, std::string_view what) {
    if (picture.Planes.size() != count) {
        throw std::invalid_argument(std::string(what));
    }
}

// The reduction factor a preview was made with, a whole number from 1 to 64.
int BinArgument(std::string_view command, const std::string& text) {
    const double value = NumberArgument(command, "--bin", text);
    // The range test is written negated so that NaN, which fails each comparison, is refused too.
    // 2.5 is in range but differs from its floor of 2 and is refused; 8 passes both tests. After
    // this the cast to int is exact.
    if (!(value >= 1 && value <= 64) || value != std::floor(value)) {
        throw std::invalid_argument(fmt::format("hvtool {}: --bin must be a whole number from 1 to 64", command));
    }
    return static_cast<int>(value);
}

int SplitCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> positional;
    std::optional<std::string> lineOut;
    std::optional<std::string> oiiiOut;
    std::optional<std::string> lineName;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that comes last has no value, so it misses its own branch and falls through to
        // the "--" test, which throws the usage text. A repeated option keeps its last value.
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
    // Both outputs are required: the split always writes two files.
    if (positional.size() != 1 || !lineOut || !oiiiOut) {
        throw std::invalid_argument(std::string(SplitUsage));
    }
    const std::string& in = positional[0];
    // Checked ahead of the read, so a bad output path costs no loading or splitting time.
    RefuseReplacing(*lineOut, {in});
    RefuseReplacing(*oiiiOut, {in});
    const ProcessPicture picture = ReadProcessPicture(in, MosaicRefused);
    // A --line-name from the user wins over the header. Otherwise any answer but SiiOiii gives
    // "Ha", so lineName holds a value from here on, as the split below requires.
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
    // Last chance to stop. No test sits between the two writes, so a stop request isn't acted on
    // here with just one of the pair written.
    ThrowIfStopped(stop);
    const FitsWriter::Cards cards = HeaderCards(in, picture.Image.Header);
    // WriteFitsFile takes a list of planes, hence the one-element arrays. The spans only view the
    // data in split, which must outlive both writes.
    const std::span<const float> line[] = {split.Line};
    const std::span<const float> oiii[] = {split.Oiii};
    WriteFitsFile(*lineOut, line, width, height, &cards);
    WriteFitsFile(*oiiiOut, oiii, width, height, &cards);
    // The ordered JSON type prints the keys in the order given here.
    const Json output{{"LineSigma", split.LineSigma}, {"OiiiSigma", split.OiiiSigma}, {"Note", split.Note}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

int BlendCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> positional;
    std::optional<std::string> oiiiPath;
    // NaN marks a ratio that wasn't given on the command line and is handed to Prepare as it is,
    // so no ordinary number has to be set aside for that meaning.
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
            // Replaces the whole record: a second --options starts from the defaults again and
            // doesn't add to the first.
            options = ParseBlendOptions(args[++i]);
        } else if (args[i] == "--bin" && hasValue) {
            bin = BinArgument("ha-blend", args[++i]);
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
    // All the inputs are compared, and an absent OIII path becomes "", which RefuseReplacing
    // skips.
    RefuseReplacing(out, {positional[0], positional[1], oiiiPath.value_or("")});
    const ProcessPicture rgb = ReadProcessPicture(positional[0], MosaicRefused);
    RequirePlanes(rgb, 3, "The picture to blend into needs red, green and blue.");
    const ProcessPicture ha = ReadProcessPicture(positional[1], MosaicRefused);
    // Guards the Planes[0] used further down; the OIII picture gets the same test when there is
    // one.
    RequirePlanes(ha, 1, "The Ha picture must have one plane.");
    std::optional<ProcessPicture> oiii;
    if (oiiiPath) {
        oiii = ReadProcessPicture(*oiiiPath, MosaicRefused);
        RequirePlanes(*oiii, 1, "The OIII picture must have one plane.");
    }
    const int width = rgb.Image.Width;
    const int height = rgb.Image.Height;
    // The RGB picture sets the size, and a missing OIII picture is carried as nullptr and skipped.
    // Width and height are compared separately, so an 80 x 100 line picture is refused for a 100 x
    // 80 RGB even though the pixel counts agree. Prepare gets a single width and height for all
    // planes, so this must come first.
    for (const ProcessPicture* line : std::initializer_list<const ProcessPicture*>{&ha, oiii ? &*oiii : nullptr}) {
        if (line != nullptr && (line->Image.Width != width || line->Image.Height != height)) {
            throw std::invalid_argument(
                "The line pictures must have the size of the picture to blend into: line them up first.");
        }
    }
    ThrowIfStopped(stop);
    // Prepare takes the pictures, ratios and bin, while the amounts in options come in only at
    // Apply. bin goes nowhere else: the output is written at the full width and height of the RGB
    // picture.
    NarrowbandBlend::Plan plan = NarrowbandBlend::Prepare(
        rgb.Planes, ha.Planes[0], haRatio, width, height, bin,
        oiii ? std::optional<std::span<const float>>(oiii->Planes[0]) : std::nullopt, oiiiRatio,
        NumberCulture::Invariant(), stop);
    ThrowIfStopped(stop);
    const std::vector<NarrowbandBlend::Plane> blended = plan.Apply(options);
    ThrowIfStopped(stop);
    // These are views into blended, which has to stay alive and unchanged until the file is
    // written.
    const std::vector<std::span<const float>> planes(blended.begin(), blended.end());
    // The header cards come from the RGB picture; those of the line pictures aren't carried over.
    const FitsWriter::Cards cards = HeaderCards(positional[0], rgb.Image.Header);
    WriteFitsFile(out, planes, width, height, &cards);
    fmt::print("{}\n", Json{{"Note", plan.Note()}}.dump(2));
    return 0;
}

int TuneCommand(Arguments args, std::stop_token stop) {
    std::vector<std::string> positional;
    // Left empty until --palette is read, because the palette has no default and its absence must
    // be told apart from a choice.
    std::optional<ColourPalette> palette;
    NarrowbandCombineOptions options;
    int bin = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--palette" && hasValue) {
            const std::string& name = args[++i];
            // Only the lower-case names are accepted, so past this test anything that isn't "sho"
            // must be "hoo".
            if (name != "hoo" && name != "sho") {
                throw std::invalid_argument(std::string(TuneUsage));
            }
            palette = name == "sho" ? ColourPalette::Sho : ColourPalette::Hoo;
        } else if (args[i] == "--options" && hasValue) {
            options = ParseCombineOptions(args[++i]);
        } else if (args[i] == "--bin" && hasValue) {
            bin = BinArgument("nb-tune", args[++i]);
        } else if (args[i].starts_with("--")) {
            throw std::invalid_argument(std::string(TuneUsage));
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2 || !palette) {
        throw std::invalid_argument(std::string(TuneUsage));
    }
    const std::string& out = positional[1];
    RefuseReplacing(out, {positional[0]});
    const ProcessPicture picture = ReadProcessPicture(positional[0], MosaicRefused);
    // PrepareNarrowbandSmooth is given the planes as a set, so the count is settled before it
    // runs.
    RequirePlanes(picture, 3, "The picture to tune needs red, green and blue.");
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    // The stop token goes into the preparation itself, and the next test here follows Apply. As in
    // BlendCommand, bin affects the plan and not the output size.
    const NarrowbandSmoothPlan plan =
        NarrowbandBlend::PrepareNarrowbandSmooth(picture.Planes, *palette, width, height, bin, stop);
    const std::vector<NarrowbandSmoothPlan::Plane> tuned = plan.Apply(options);
    ThrowIfStopped(stop);
    const std::vector<std::span<const float>> outPlanes(tuned.begin(), tuned.end());
    const FitsWriter::Cards cards = HeaderCards(positional[0], picture.Image.Header);
    WriteFitsFile(out, outPlanes, width, height, &cards);
    // The note is built from the options and palette, not from the plan, so it tells which
    // settings were used.
    fmt::print("{}\n", Json{{"Note", options.Describe(*palette, NumberCulture::Invariant())}}.dump(2));
    return 0;
}

} // namespace

// The command bodies have internal linkage, so other sources reach them through these wrappers.
// RunStoppable calls the body with the arguments and the stop token its ThrowIfStopped tests rely
// on.
int RunNarrowbandTune(Arguments args) {
    return RunStoppable(args, TuneCommand);
}

int RunSplitDualBand(Arguments args) {
    return RunStoppable(args, SplitCommand);
}

int RunHaBlend(Arguments args) {
    return RunStoppable(args, BlendCommand);
}

} // namespace halvorn::hvtool
