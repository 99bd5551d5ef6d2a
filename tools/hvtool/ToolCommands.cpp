/*
 * Runs the picture tools from the command line and reports which outside programs they are routed
 * to. Sharpening, star removal and denoising with --outside go through RunOutside, while plain
 * denoising and deconvolution work in this process. Each of them follows one order: check the
 * words, read the picture and its header cards, do the timed work, look for a stop, and only then
 * write. The JSON result goes to stdout, progress and status to stderr, so the two can be
 * separated.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "OutputOverInput.h"
#include "OutsideFlags.h"
#include "ProcessPicture.h"
#include "ToolCommands.h"
#include "ToolOptionsJson.h"

#include "common/EchoedText.h"
#include "common/NumberCulture.h"
#include "common/SameFile.h"
#include "common/StopBoundContext.h"
#include "process/Deconvolution.h"
#include "process/WaveletDenoise.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstroRun.h"
#include "process/tools/StarNetAstro.h"
#include "process/tools/ToolRouting.h"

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
using Clock = std::chrono::steady_clock;

constexpr std::string_view CommonFlags =
    "[--rc-astro P] [--starnet P] [--deepsnr P] [--star-removal auto|rcastro|starnetastro] "
    "[--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S]";
constexpr std::string_view MosaicRefused =
    "The picture is a colour-filter mosaic: it is processed once it has been debayered.";
constexpr std::string_view BuiltInDenoiser = "Veldrin wavelets";

// The words of one command line: the two files, the shared outside-tool settings and the command's own flags.
struct ToolCommandLine {
    std::vector<std::string> Files;
    // Starts from the search roots of the environment; the outside-tool flags on the line then
    // change it.
    OutsideTools Tools{ProgramSearchRoots::FromEnvironment()};
    double ReferencePeak = 0;
    // The raw text after --options. Unset means the flag was not given, and the command then uses
    // its defaults without reading any JSON.
    std::optional<std::string> Options;
    std::optional<std::string> StarsPath;
    bool Outside = false;
};

// A result is written over neither its input nor the other result: a linear stack lost that way cannot be made
// again without its frames.
void RefuseReplacingTheInput(const std::string& input, const std::string& output,
                             const std::optional<std::string>& stars) {
    // An array of one, since RefuseReplacingInputs compares the output with a list of inputs.
    const std::string inputs[] = {input};
    RefuseReplacingInputs("result", output, inputs);
    if (stars) {
        RefuseReplacingInputs("stars picture", *stars, inputs);
    }
    // Neither output matches the input at this point, but they can still match each other: with
    // "in.fits out.fits --stars out.fits" the stars would replace the picture just written.
    if (stars && SameFile(*stars, output)) {
        throw std::invalid_argument(
            fmt::format("The picture and its stars cannot both be {}.", EchoedPath(output)));
    }
}

// The parser shared by the commands that can use outside tools. takesStars and takesOutside say
// which of the two special flags the command knows; for the others such a flag ends in the usage
// error, like an unknown one. When --options or --stars is given twice, the last value counts.
void ParseLine(ToolCommandLine& line, std::string_view command, Arguments args, std::string_view usage,
               bool takesStars, bool takesOutside) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A flag that needs a value but is the last word fails its branch, starts with "--" and so
        // falls through to the usage error.
        const bool hasValue = i + 1 < args.size();
        // Tried first, so a word that belongs to the shared outside-tool flags never reaches the
        // tests for the command's own.
        if (TakeOutsideFlag(command, args, i, line.Tools, line.ReferencePeak)) {
            continue;
        }
        if (word == "--options" && hasValue) {
            line.Options = args[++i];
        } else if (word == "--stars" && hasValue && takesStars) {
            line.StarsPath = args[++i];
        } else if (word == "--outside" && takesOutside) {
            line.Outside = true;
        } else if (!word.starts_with("--")) {
            // Only two dashes mark a flag: "-x" is taken as a file name.
            line.Files.push_back(word);
        } else {
            throw std::invalid_argument(std::string(usage));
        }
    }
    // The rest of the code reads Files[0] as the input and Files[1] as the output without looking
    // at the size again, so exactly two must be here.
    if (line.Files.size() != 2) {
        throw std::invalid_argument(std::string(usage));
    }
    // Done before the picture is read, so a refused output costs no work and leaves the files as
    // they were.
    RefuseReplacingTheInput(line.Files[0], line.Files[1], line.StarsPath);
}

void PrintStatus(std::string_view text) {
    if (!text.empty()) {
        fmt::print(stderr, "{}\n", text);
    }
}

// Prints a line for each call, without leaving out repeated values.
void PrintProgress(double fraction) {
    fmt::print(stderr, "progress {:.2f}\n", fraction);
}

void WritePlanes(const std::string& path, const std::vector<SharedPlane>& planes, int width, int height,
                 const FitsWriter::Cards& cards) {
    // The spans only view the planes' floats, so the planes must stay alive until WriteFitsFile
    // returns.
    std::vector<std::span<const float>> spans;
    for (const SharedPlane& plane : planes) {
        spans.emplace_back(*plane);
    }
    WriteFitsFile(path, spans, width, height, &cards);
}

// Runs one outside tool on the input and writes its result (and stars picture); the command's JSON.
Json RunOutside(ToolCommandLine& line, std::string_view id, const std::vector<std::string>& arguments, std::stop_token stop) {
    // Comes before Run and NameOf, so that the program that runs and the name reported both follow
    // from the refreshed routing.
    ToolRouting::Refresh(line.Tools, stop);
    const ProcessPicture picture = ReadProcessPicture(line.Files[0], MosaicRefused);
    // Taken with the picture: nothing reads the input again once the work is under way, and a stop that comes
    // after the work still leaves no output.
    const FitsWriter::Cards cards = HeaderCards(line.Files[0], picture.Image.Header);
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    // The time covers the tool's run alone, not the reading before it or the writing after it. A
    // steady clock keeps a change of the system time out of the result.
    const Clock::time_point started = Clock::now();
    const RcResult result = RcAstro::Run(id, picture.Planes, width, height, arguments, line.StarsPath.has_value(),
                                         PrintProgress, PrintStatus, line.Tools, stop, line.ReferencePeak);
    const std::chrono::duration<double> seconds = Clock::now() - started;
    // The last look at stop. The calls below are not given the token, so a request that comes
    // later does not part the picture from its stars.
    ThrowIfStopped(stop);
    WritePlanes(line.Files[1], result.Planes, width, height, cards);
    // Needs both a path and a picture: Stars is optional in the result, and without it no stars
    // file is written.
    if (line.StarsPath && result.Stars) {
        WritePlanes(*line.StarsPath, *result.Stars, width, height, cards);
    }
    return Json{{"Tool", id},
                {"Program", ToolRouting::NameOf(id, line.Tools)},
                {"Arguments", arguments},
                {"Device", result.Device},
                {"Seconds", seconds.count()}};
}

int Sharpen(Arguments args, std::stop_token stop) {
    const std::string usage = fmt::format("usage: hvtool sharpen IN OUT [--options JSON] {}", CommonFlags);
    ToolCommandLine line;
    ParseLine(line, "sharpen", args, usage, false, false);
    // No --options gives the same settings as an empty JSON object, since BlurOptionsFromJson also
    // starts from a default BlurOptions.
    const BlurOptions options = line.Options ? BlurOptionsFromJson("sharpen", *line.Options) : BlurOptions{};
    fmt::print("{}\n", RunOutside(line, "bxt", options.Arguments(), stop).dump(2));
    return 0;
}

int RemoveStars(Arguments args, std::stop_token stop) {
    const std::string usage =
        fmt::format("usage: hvtool remove-stars IN OUT [--stars STARS.fits] [--options JSON] {}", CommonFlags);
    ToolCommandLine line;
    ParseLine(line, "remove-stars", args, usage, true, false);
    StarRemovalOptions options =
        line.Options ? StarRemovalOptionsFromJson("remove-stars", *line.Options) : StarRemovalOptions{};
    // KeepStars follows --stars alone, whatever the JSON says: {"KeepStars": true} without --stars
    // becomes false. This keeps the tool's arguments in step with the flag that RunOutside passes
    // to Run, which also comes from StarsPath. Only Unscreen is carried over.
    options = StarRemovalOptions{.KeepStars = line.StarsPath.has_value(), .Unscreen = options.Unscreen};
    fmt::print("{}\n", RunOutside(line, "sxt", options.Arguments(), stop).dump(2));
    return 0;
}

int Denoise(Arguments args, std::stop_token stop) {
    const std::string usage = fmt::format("usage: hvtool denoise IN OUT [--options JSON] [--outside] {}", CommonFlags);
    ToolCommandLine line;
    ParseLine(line, "denoise", args, usage, false, true);
    // Both ways start from DenoiseStepDefaults, so a JSON that names one field changes that field
    // and nothing else.
    const DenoiseOptions options = line.Options ? DenoiseOptionsFromJson("denoise", *line.Options) : DenoiseStepDefaults();
    const std::string description = options.Describe(NumberCulture::Invariant());
    // Only this branch uses line.Tools and line.ReferencePeak. The built-in run accepts the
    // outside-tool flags too but passes none of them on.
    if (line.Outside) {
        Json output = RunOutside(line, "nxt", options.Arguments(), stop);
        // Added last, and ordered_json keeps the order of insertion, so Description follows
        // Seconds here while the built-in run prints it before.
        output["Description"] = description;
        fmt::print("{}\n", output.dump(2));
        return 0;
    }
    const ProcessPicture picture = ReadProcessPicture(line.Files[0], MosaicRefused);
    const FitsWriter::Cards cards = HeaderCards(line.Files[0], picture.Image.Header);
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    const Clock::time_point started = Clock::now();
    const std::vector<std::vector<float>> planes =
        WaveletDenoise::Apply(picture.Planes, width, height, options, PrintProgress, stop);
    const std::chrono::duration<double> seconds = Clock::now() - started;
    ThrowIfStopped(stop);
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    WriteFitsFile(line.Files[1], spans, width, height, &cards);
    // Has the same keys as the JSON of RunOutside, so a reader can take either. Tool stays "nxt"
    // for the built-in run as well; Program and Device tell the two apart.
    const Json output{{"Tool", "nxt"},
                      {"Program", BuiltInDenoiser},
                      {"Arguments", options.Arguments()},
                      {"Device", "cpu"},
                      {"Description", description},
                      {"Seconds", seconds.count()}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

// Reads its words itself because it takes neither --options nor the outside-tool flags: "--starnet
// P" is a usage error here.
int Deconvolve(Arguments args, std::stop_token stop) {
    constexpr std::string_view usage = "usage: hvtool deconvolve IN OUT [--fwhm PX] [--strength S]";
    std::vector<std::string> files;
    // Passed on as 0 when no --fwhm is given. The Fwhm printed at the end comes from the result
    // and not from this variable, so it is the width that Apply reports.
    double fwhm = 0;
    double strength = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--fwhm" && hasValue) {
            fwhm = NumberArgument("deconvolve", "--fwhm", args[++i]);
        } else if (args[i] == "--strength" && hasValue) {
            strength = NumberArgument("deconvolve", "--strength", args[++i]);
        } else if (!args[i].starts_with("--")) {
            files.push_back(args[i]);
        } else {
            throw std::invalid_argument(std::string(usage));
        }
    }
    if (files.size() != 2) {
        throw std::invalid_argument(std::string(usage));
    }
    RefuseReplacingTheInput(files[0], files[1], std::nullopt);
    const ProcessPicture picture = ReadProcessPicture(files[0], MosaicRefused);
    const FitsWriter::Cards cards = HeaderCards(files[0], picture.Image.Header);
    const int width = picture.Image.Width;
    const int height = picture.Image.Height;
    const Clock::time_point started = Clock::now();
    const Deconvolution::Result result =
        Deconvolution::Apply(picture.Planes, width, height, fwhm, strength, PrintProgress, stop);
    const std::chrono::duration<double> seconds = Clock::now() - started;
    ThrowIfStopped(stop);
    // Views into result.Planes, which must outlive the write below.
    const std::vector<std::span<const float>> spans(result.Planes.begin(), result.Planes.end());
    WriteFitsFile(files[1], spans, width, height, &cards);
    const Json output{{"Fwhm", result.Fwhm},
                      {"Measured", result.Measured},
                      {"Iterations", result.Iterations},
                      {"Seconds", seconds.count()}};
    fmt::print("{}\n", output.dump(2));
    return 0;
}

Json StandInJson(const StarNetAstro& program, const OutsideTools& tools, std::stop_token stop) {
    const std::optional<std::filesystem::path> path = program.Find(tools);
    if (!path) {
        // Becomes JSON null, so a program that was not found differs from one whose version is not
        // known, which gives an object with a Path and a null Version.
        return nullptr;
    }
    const std::optional<std::string> version = program.Version(tools, std::move(stop));
    return Json{{"Path", path->string()}, {"Version", version ? Json(*version) : Json(nullptr)}};
}

} // namespace

Json OutsideRoutesJson(OutsideTools& tools, const std::vector<std::string>& extraIds, std::stop_token stop) {
    // Must come first: the routes, names and CanRun answers below are all asked of the tools after
    // the refresh.
    ToolRouting::Refresh(tools, stop);
    Json output{{"StarNet2", StandInJson(StarNetAstro::StarNet(), tools, stop)},
                {"DeepSNR", StandInJson(StarNetAstro::DeepSnr(), tools, stop)},
                {"Routes", Json::array()}};
    std::vector<std::string> ids{"bxt", "nxt", "sxt"};
    // Extra ids keep their order after the three fixed ones and are not compared with them, so an
    // extra "nxt" is listed twice.
    ids.insert(ids.end(), extraIds.begin(), extraIds.end());
    for (const std::string& id : ids) {
        const StarNetAstro* routed = ToolRouting::Route(id, tools);
        output["Routes"].push_back(Json{{"Id", id},
                                        {"Route", routed ? routed->Name() : std::string("RC-Astro")},
                                        {"CanRun", ToolRouting::CanRun(id, tools)},
                                        {"Name", ToolRouting::NameOf(id, tools)},
                                        {"Missing", ToolRouting::Missing(id)}});
    }
    return output;
}

// Sharpens a picture with the outside sharpening tool.
int RunSharpen(Arguments args) {
    // RunStoppable supplies the stop token that Sharpen hands down to the tool run; the three
    // commands below work the same way.
    return RunStoppable(args, Sharpen);
}

// Takes the stars out of a picture with the outside star-removal tool, keeping them as a picture when asked.
int RunRemoveStars(Arguments args) {
    return RunStoppable(args, RemoveStars);
}

// Reduces a picture's noise with the built-in wavelets, or the outside noise-reduction tool.
int RunDenoise(Arguments args) {
    return RunStoppable(args, Denoise);
}

// Sharpens a picture with the built-in deconvolution.
int RunDeconvolve(Arguments args) {
    return RunStoppable(args, Deconvolve);
}

} // namespace halvorn::hvtool
