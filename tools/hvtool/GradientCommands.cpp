/*
 * Removes or merely assesses the gradient of a picture, lists the outside programs that can be
 * found, and measures dark-sky levels. The first two run through RunStoppable, which gives them a
 * stop token that they hand on to the slow steps. The gradient command samples the picture in
 * tiles once, feeds those samples to both the assessment and the removal, and writes files only
 * after the removal has finished. Results go to stdout as one JSON object.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "OptionsText.h"
#include "OutputOverInput.h"
#include "OutsideFlags.h"
#include "ProcessPicture.h"
#include "ToolCommands.h"
#include "ToolOptionsJson.h"

#include "common/EchoedText.h"
#include "common/InvariantNumber.h"
#include "common/JsonText.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "common/ReaderErrors.h"
#include "common/SameFile.h"
#include "common/StopBoundContext.h"
#include "pictures/FitsReader.h"
#include "process/GradientAssessment.h"
#include "process/GradientTiles.h"
#include "process/Gradients.h"
#include "process/tools/GraXpert.h"
#include "process/tools/GraXpertLocator.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstro.h"
#include "process/tools/SkyLevels.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view GradientUsage =
    "usage: hvtool gradient IN (OUT | --assess-only) [--options JSON] [--model MODEL.fits] [--graxpert PATH] "
    "[--decimal-comma]";
constexpr std::string_view ToolsUsage =
    "usage: hvtool tools [--graxpert PATH] [--id X] [--rc-astro P] [--starnet P] [--deepsnr P] "
    "[--star-removal auto|rcastro|starnetastro] [--noise-reduction auto|rcastro|starnetastro]";
constexpr std::string_view MosaicRefused =
    "The picture is a colour-filter mosaic: gradients are removed from debayered pictures.";
constexpr std::string_view SkyLevelsUsage = "usage: hvtool sky-levels IN";
} // namespace

// GradientOptions from a JSON object with its field names; missing fields keep the defaults.
GradientOptions ParseGradientOptions(const std::string& given) {
    const Json object = ParseJsonText(OptionsText(given), "The options text");
    if (!object.is_object()) {
        throw std::invalid_argument("hvtool gradient: --options must be a JSON object");
    }
    GradientOptions options;
    // Builds the exception and returns it; the throw is at the place of use.
    const auto wrong = [](const std::string& name, std::string_view kind) {
        return std::invalid_argument(fmt::format("hvtool gradient: option {} must be {}", name, kind));
    };
    for (const auto& [name, value] : object.items()) {
        if (name == "Method") {
            // A value that is not a string yields no method, and so meets the same error as an
            // unknown name.
            const std::optional<GradientMethod> method =
                value.is_string() ? GradientMethodFromName(value.get<std::string>()) : std::nullopt;
            if (!method) {
                throw wrong(name, "\"BuiltIn\", \"Ai\" or \"SampleFree\"");
            }
            options.Method = *method;
        } else if (name == "Divide" || name == "Local" || name == "AutoSkipNebula") {
            // The type is checked before get<bool>, so the user sees the option's name and not a
            // JSON library error. The conditional below yields the field itself, which lets one
            // assignment serve three names.
            if (!value.is_boolean()) {
                throw wrong(name, "true or false");
            }
            (name == "Divide"  ? options.Divide
             : name == "Local" ? options.Local
                               : options.AutoSkipNebula) = value.get<bool>();
        } else if (name == "Smoothing" || name == "Smoothness") {
            // Whole numbers count as numbers too, so 1 is accepted and stored as 1.0.
            if (!value.is_number()) {
                throw wrong(name, "a number");
            }
            (name == "Smoothing" ? options.Smoothing : options.Smoothness) = value.get<double>();
        } else if (name == "Degree") {
            // A value written as 2.0 is a floating-point number to the JSON library and is
            // refused. 3000000000 is an integer but lies above INT32_MAX, so it is refused before
            // the cast to int.
            if (!value.is_number_integer() || value.get<std::int64_t>() < INT32_MIN ||
                value.get<std::int64_t>() > INT32_MAX) {
                throw wrong(name, "a whole number");
            }
            options.Degree = static_cast<int>(value.get<std::int64_t>());
        } else {
            // Unknown names are an error, so a misspelt option cannot quietly run with the
            // default.
            throw std::invalid_argument(fmt::format("hvtool gradient: unknown option {}", name));
        }
    }
    return options;
}

namespace {

Json AdviceJson(const GradientAdvice& advice) {
    return Json{{"ShouldSkip", advice.ShouldSkip},
                {"CleanSkyFraction", advice.CleanSkyFraction},
                {"StructureContrastSigma", advice.StructureContrastSigma},
                {"EmptyQuadrants", advice.EmptyQuadrants},
                {"Reason", advice.Reason}};
}

void WritePlanes(const std::string& path, const std::vector<SharedPlane>& planes, int width, int height,
                 const FitsWriter::Cards& cards) {
    std::vector<std::span<const float>> spans;
    for (const SharedPlane& plane : planes) {
        // The planes are dereferenced without a test, so callers must pass no null entry. The
        // spans borrow the samples, and planes keeps them alive during the write.
        spans.emplace_back(*plane);
    }
    WriteFitsFile(path, spans, width, height, &cards);
}

// The flattened picture and its model are written over neither the input nor each other: a linear stack lost
// that way cannot be made again without its frames.
void RefuseReplacingTheInput(const std::string& input, const std::string& output,
                             const std::optional<std::string>& model) {
    const std::string inputs[] = {input};
    RefuseReplacingInputs("flattened picture", output, inputs);
    if (model) {
        RefuseReplacingInputs("model", *model, inputs);
    }
    // The two calls above compare each output with the input alone; this one compares the outputs
    // with each other.
    if (model && SameFile(*model, output)) {
        throw std::invalid_argument(
            fmt::format("The flattened picture and its model cannot both be {}.", EchoedPath(output)));
    }
}

void PrintStatus(std::string_view text) {
    // Progress goes to stderr so that stdout carries nothing but the JSON.
    fmt::print(stderr, "{}\n", text);
}

int Gradient(Arguments args, std::stop_token stop) {
    std::vector<std::string> files;
    bool assessOnly = false;
    bool decimalComma = false;
    std::optional<std::string> optionsText;
    std::optional<std::string> modelPath;
    std::optional<std::string> graXpertPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // An option that needs a value but stands last matches no branch for its name and ends in
        // the usage error.
        const bool hasValue = i + 1 < args.size();
        if (word == "--assess-only") {
            assessOnly = true;
        } else if (word == "--decimal-comma") {
            decimalComma = true;
        } else if (word == "--options" && hasValue) {
            optionsText = args[++i];
        } else if (word == "--model" && hasValue) {
            modelPath = args[++i];
        } else if (word == "--graxpert" && hasValue) {
            graXpertPath = args[++i];
        } else if (!word.starts_with("--")) {
            // Two leading dashes mark an option, so a word such as -a.fits is taken as a file
            // name.
            files.push_back(word);
        } else {
            throw std::invalid_argument(std::string(GradientUsage));
        }
    }
    // Assessing takes one file and removing takes two. No model can be asked for with
    // --assess-only, because no fit is made.
    if (files.size() != (assessOnly ? 1u : 2u) || (assessOnly && modelPath)) {
        throw std::invalid_argument(std::string(GradientUsage));
    }
    if (!assessOnly) {
        // Runs before the picture is read and the fit started, so a clash of paths costs no
        // computing. The second file exists only on this branch.
        RefuseReplacingTheInput(files[0], files[1], modelPath);
    }
    const GradientOptions options = optionsText ? ParseGradientOptions(*optionsText) : GradientOptions{};
    // Affects the wording of the options and the advice. The JSON numbers keep their decimal
    // point, as a comma would break the syntax.
    NumberCulture culture;
    if (decimalComma) {
        culture.DecimalSeparator = ",";
    }
    OutsideTools tools(ProgramSearchRoots::FromEnvironment());
    if (graXpertPath) {
        tools.SetGraXpertCustomPath(*graXpertPath);
    }

    const ProcessPicture picture = ReadProcessPicture(files[0], MosaicRefused);
    // Taken with the picture: nothing reads the input again once the fit is under way.
    const FitsWriter::Cards cards = assessOnly ? FitsWriter::Cards{} : HeaderCards(files[0], picture.Image.Header);
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    const GradientFit::TileGrid grid = GradientFit::GridOf(width, height);
    // The tiles are sampled once, for the assessment and the built-in fit alike.
    const std::vector<GradientFit::TileLevels> samples = GradientFit::SamplePlanes(picture.Planes, width, height, stop);
    // The advice is printed in both modes; within this function it does not decide whether the
    // removal is run.
    const GradientAdvice advice = GradientFit::AssessFromSamples(picture.Planes, width, height, samples, culture);
    Json output{{"Options", options.ToString(culture)},
                {"Description", options.Describe(culture)},
                {"UsesGraXpert", options.UsesGraXpert()},
                {"Arguments", options.Arguments()},
                {"TilesX", grid.TilesX},
                {"TilesY", grid.TilesY},
                {"Width", width},
                {"Height", height},
                {"PlaneCount", picture.Planes.size()},
                {"Advice", AdviceJson(advice)}};
    if (!assessOnly) {
        // A steady clock is not moved by changes to the system time, so the difference is a true
        // duration.
        const auto started = std::chrono::steady_clock::now();
        const GradientFit::Removal removal =
            Gradients::RemoveWithLevels(picture.Planes, width, height, options, tools, PrintStatus, stop, samples);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
        // A stop requested during the removal ends the command here, before either file is
        // written.
        ThrowIfStopped(stop);
        WritePlanes(files[1], removal.Result.Planes, width, height, cards);
        if (modelPath) {
            WritePlanes(*modelPath, removal.Result.Model, width, height, cards);
        }
        output["CommonLevel"] = removal.CommonLevel ? Json(*removal.CommonLevel) : Json(nullptr);
        output["Planes"] = Json::array();
        // Degrees and Levels run in parallel with one entry per plane, so Levels must be at least
        // as long as Degrees.
        for (std::size_t p = 0; p < removal.Degrees.size(); ++p) {
            output["Planes"].push_back(Json{{"Degree", removal.Degrees[p]}, {"Level", removal.Levels[p]}});
        }
        output["Seconds"] = seconds.count();
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

int Tools(Arguments args, std::stop_token stop) {
    OutsideTools tools(ProgramSearchRoots::FromEnvironment());
    std::vector<std::string> ids;
    // TakeOutsideFlag needs a place for this value; the listing does not print it.
    double referencePeak = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--graxpert" && i + 1 < args.size()) {
            tools.SetGraXpertCustomPath(args[++i]);
        } else if (args[i] == "--id" && i + 1 < args.size()) {
            // May be given several times; the ids are collected in the order typed.
            ids.push_back(args[++i]);
        } else if (!TakeOutsideFlag("tools", args, i, tools, referencePeak)) {
            throw std::invalid_argument(std::string(ToolsUsage));
        }
    }
    Json output;
    if (const auto graXpert = GraXpert::Find(tools)) {
        // Asked only once the program is found. A found program of unknown version prints its path
        // with a null Version, while a program that is not found makes the whole entry null.
        const std::optional<std::string> version = GraXpert::Version(tools, stop);
        output["GraXpert"] = Json{{"Path", graXpert->string()}, {"Version", version ? Json(*version) : Json(nullptr)}};
    } else {
        output["GraXpert"] = nullptr;
    }
    if (const auto rcAstro = RcAstro::Find(tools)) {
        // Starts as an array so that a program that offers no tools prints [] and not null.
        Json listed = Json::array();
        for (const RcTool& tool : RcAstro::Tools(tools, stop)) {
            listed.push_back(Json{{"Key", tool.Key}, {"Name", tool.Name}});
        }
        output["RcAstro"] = Json{{"Path", rcAstro->string()}, {"Tools", listed}};
    } else {
        output["RcAstro"] = nullptr;
    }
    // Merges the keys into the same object; a key that is already there would be overwritten.
    output.update(OutsideRoutesJson(tools, ids, stop));
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace

// Removes a picture's gradient with the built-in fit or GraXpert, and says whether the field suits it at all.
int RunGradient(Arguments args) {
    return RunStoppable(args, Gradient);
}

// Which outside programs are found, where, and what they offer.
int RunTools(Arguments args) {
    return RunStoppable(args, Tools);
}

// The dark-sky levels the outside-tool bridges measure, plane by plane.
int RunSkyLevels(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(SkyLevelsUsage));
    }
    const ProcessPicture picture = ReadProcessPicture(args[0], MosaicRefused);
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    Json output{{"Planes", Json::array()}};
    for (const std::span<const float> plane : picture.Planes) {
        // One call gives the level and the noise together, while the two medians beside them come
        // from calls of their own.
        const auto [level, noise] = RcAstro::DarkSkyMedianAndSigma(plane, width, height);
        output["Planes"].push_back(Json{{"DataMedian", RcAstro::DataMedian(plane)},
                                        {"DarkSkyMedian", RcAstro::DarkSkyMedian(plane, width, height)},
                                        {"DarkSkyLevel", level},
                                        {"DarkSkyNoise", noise}});
    }
    // The joint measure takes exactly three planes, one per element of the returned array. For any
    // other number the key is left out.
    if (picture.Planes.size() == 3) {
        const std::array<double, 3> joint = RcAstro::JointDarkSkyMedians(picture.Planes, width, height);
        output["JointDarkSkyMedians"] = joint;
    }
    fmt::print("{}\n", output.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
