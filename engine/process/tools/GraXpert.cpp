/*
 * Has GraXpert estimate a picture's background and then removes that background here.
 * RemoveGradient maps each plane onto 0..1, writes the planes to a temporary folder, starts the
 * program through RunProgram and reads the background back through ReadBackground. The scale kept
 * for each plane in Exchange turns the background into picture values again, so it must live from
 * writing to correction. The correction then subtracts or divides, sample by sample, aiming at a
 * sky level taken from the background's medians. Version is a separate, short run that only asks
 * the program for its version.
 */
#include "process/tools/GraXpert.h"

#include "common/ChildProcess.h"
#include "common/NanOrder.h"
#include "common/StopBoundContext.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/GradientTiles.h"
#include "process/tools/GraXpertException.h"
#include "process/tools/GraXpertLocator.h"
#include "process/tools/GraXpertOutput.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ProgramQuery.h"
#include "process/tools/RcAstroException.h"
#include "process/tools/ToolExchange.h"
#include "process/tools/ToolFolder.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

namespace halvorn::GraXpert {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds VersionTimeLimit{15};
constexpr std::size_t MedianSamples = 100000;
constexpr double DivisorMin = 1e-6;
constexpr double DivisorShareOfSky = 0.001;
constexpr std::string_view ProgramName = "GraXpert";

double SampledMedian(std::span<const float> plane, bool zerosCount) {
    const std::size_t step = std::max<std::size_t>(1, plane.size() / MedianSamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (zerosCount ? std::isfinite(plane[i]) : GradientFit::IsData(plane[i])) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.empty()) {
        return 0;
    }
    // For an even count this is the upper of the two middle values, the third of four; nth_element
    // orders only as far as needed to place it.
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end(), NanOrder{});
    return *middle;
}

// How one plane was squeezed into 0..1 for the program.
struct Exchange {
    // A program value n stands for Minimum + n x Range in the picture. Every plane has its own
    // pair, so planes must not be mapped back with each other's.
    double Minimum = 0;
    double Range = 1;
};

// The plane as the program gets it: data values mapped from their range onto 0..1, blank pixels at the mapped
// data median. Fails when the plane holds no range of values.
std::vector<float> Normalised(std::span<const float> plane, Exchange& exchange) {
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (const float value : plane) {
        if (GradientFit::IsData(value)) {
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    // The infinities used as starting values make this test also catch a plane without any data
    // value, not only one whose values are all equal. It also keeps Range above 0 for the division
    // below.
    if (!(lowest < highest)) {
        throw GraXpertException("The picture is flat: there is no gradient to find.");
    }
    exchange = {.Minimum = lowest, .Range = static_cast<double>(highest) - lowest};
    // For data from 100 to 1100, a value of 350 becomes 0.25. The clamp also covers the blank
    // level: if the sampling meets no data, DataMedian returns 0, which may lie outside the range.
    const auto map = [&](double value) {
        return static_cast<float>(std::clamp((value - exchange.Minimum) / exchange.Range, 0.0, 1.0));
    };
    const float blank = map(DataMedian(plane));
    std::vector<float> normalised(plane.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, plane.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            normalised[i] = GradientFit::IsData(plane[i]) ? map(plane[i]) : blank;
        }
    });
    return normalised;
}

// The program's background file, after its size has been checked against the picture's from the header alone, and
// its planes: refused when they hold no number where the picture has data, or are the very picture it was sent.
FitsImage ReadBackground(const fs::path& path, std::span<const std::span<const float>> planes, int width, int height,
                         std::span<const std::span<const float>> sent) {
    // The shared exchange helpers report with RcAstroException; it is turned into
    // GraXpertException with the same message, so callers meet this tool's own type.
    try {
        FitsImage background = ToolExchange::ReadResult(path, width, height, planes.size(), ProgramName, "gradient",
                                                        "GraXpert gave back a gradient of another size.");
        const std::vector<std::span<float>> got = ToolExchange::PlanesOf(background);
        ToolExchange::RequireWorkDone(got, sent, ProgramName, "gradient");
        for (std::size_t p = 0; p < planes.size(); ++p) {
            for (std::size_t i = 0; i < got[p].size(); ++i) {
                // Gaps count only where the picture has data. Elsewhere a non-finite background
                // does no harm to the corrected plane, because blank pixels are not corrected.
                if (GradientFit::IsData(planes[p][i]) && !std::isfinite(got[p][i])) {
                    throw GraXpertException("GraXpert gave back a gradient with gaps (samples that are not a "
                                            "number). Check that GraXpert is up to date, then try again.");
                }
            }
        }
        return background;
    } catch (const RcAstroException& error) {
        throw GraXpertException(error.what());
    }
}

} // namespace

std::optional<std::string> Version(const OutsideTools& tools, std::stop_token stop) {
    const std::optional<fs::path> program = Find(tools);
    if (!program) {
        return std::nullopt;
    }
    try {
        const ChildOutput answer = ChildProcess::RunToEnd(*program, {"-v"}, std::move(stop), VersionTimeLimit);
        // Both streams are searched together, so it does not matter on which of them the program
        // prints its version.
        return ProgramQuery::GraXpertVersion(answer.Output + answer.Exit.Errors);
    } catch (const std::system_error&) {
        return std::nullopt;
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

std::string RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                       const StatusReceiver& status, const ToolFolder& folder, std::chrono::seconds timeLimit,
                       std::stop_token stop) {
    // The optional lets the try block cover the start alone while the child lives on after it; a
    // system_error from the later steps is thus not reported as a failed start.
    std::optional<ChildProcess> child;
    try {
        child.emplace(program, arguments,
                      ChildProcess::Options{.WorkingFolder = {}, .Name = std::string(ProgramName),
                                            .RunMark = folder.RunMark()});
    } catch (const std::system_error& error) {
        throw GraXpertException("GraXpert did not start: " + error.code().message());
    }
    OutputFollower follower(status);
    const ChildProcess::LineReceiver follow = [&](std::string_view line) { follower(line); };
    // Both streams feed one follower, and its last error line is read only after Finish has
    // returned, when the run is over.
    const ChildExit exit = child->Finish(std::move(stop), follow, follow, timeLimit);
    std::string lastError = follower.LastErrorLine();
    if (exit.ExitCode != 0) {
        // The program's own error line is preferred to the general description of the exit code or
        // signal.
        if (!lastError.empty()) {
            throw GraXpertException("GraXpert: " + lastError);
        }
        throw GraXpertException(exit.Describe(ProgramName));
    }
    // An error line with exit code 0 is not a failure yet; RemoveGradient uses it as the reason if
    // the background file turns out to be absent.
    return lastError;
}

GradientResult RemoveGradient(std::span<const std::span<const float>> planes, int width, int height,
                              const GradientOptions& options, const OutsideTools& tools, const StatusReceiver& status,
                              std::stop_token stop) {
    const auto report = [&](std::string_view text) {
        if (status) {
            status(text);
        }
    };
    // The shape is checked before anything indexes the planes, and the program is looked up before
    // a folder is made or a file written.
    GradientFit::RequirePictureShape(planes, width, height);
    const std::optional<fs::path> program = Find(tools);
    if (!program) {
        throw GraXpertException("GraXpert was not found. Choose it in Settings.");
    }
    ThrowIfStopped(stop);
    // Declared before anything runs in it: the program is reaped before its folder goes.
    const ToolFolder folder("veldrin-gx-");
    const fs::path input = folder.Path() / "in.fits";
    const fs::path outputBase = folder.Path() / "out";

    report("Writing the picture\u2026");
    std::vector<Exchange> exchanges(planes.size());
    std::vector<FloatBuffer> normalised;
    for (std::size_t p = 0; p < planes.size(); ++p) {
        std::vector<float> plane = Normalised(planes[p], exchanges[p]);
        normalised.emplace_back(plane.begin(), plane.end());
        ThrowIfStopped(stop);
    }
    FitsWriter::WritePlanes(input, normalised, width, height);

    // The output is given as a base name without extension, and the background is expected at that
    // name plus "_background.fits". The option arguments go in before the input path, which comes
    // last.
    std::vector<std::string> arguments{"-cli", "-cmd", "background-extraction", "-output", outputBase.string(), "-bg"};
    const std::vector<std::string> optionArguments = options.Arguments();
    arguments.insert(arguments.end(), optionArguments.begin(), optionArguments.end());
    arguments.push_back(input.string());
    report(options.Method == GradientMethod::Ai ? "Finding the gradient (GraXpert, first use downloads its model)\u2026"
                                                : "Finding the gradient (GraXpert)\u2026");
    const std::string lastError = RunProgram(*program, arguments, status, folder, tools.RunTimeLimit(), stop);

    const fs::path backgroundPath = fs::path(outputBase.string() + "_background.fits");
    std::error_code missing;
    // The error_code form returns false instead of throwing when the file cannot be queried, so
    // that case ends in the same message as an absent file.
    if (!fs::is_regular_file(backgroundPath, missing)) {
        throw GraXpertException(lastError.empty() ? "GraXpert gave back no gradient." : "GraXpert: " + lastError);
    }
    report("Reading the result\u2026");
    // These spans look into `normalised`, which must stay filled until ReadBackground has compared
    // the result with what was sent; it is cleared straight afterwards to release the memory.
    const std::vector<std::span<const float>> sent(normalised.begin(), normalised.end());
    const FitsImage background = ReadBackground(backgroundPath, planes, width, height, sent);
    normalised.clear();
    std::vector<std::span<const float>> backgroundPlanes;
    // A single-plane image may hold its samples in Data with Planes empty. Either way the spans
    // only view `background`, which has to outlive the correction loop.
    if (background.Planes.empty()) {
        backgroundPlanes.emplace_back(background.Data);
    } else {
        backgroundPlanes.assign(background.Planes.begin(), background.Planes.end());
    }
    ThrowIfStopped(stop);

    std::vector<double> skies(planes.size());
    for (std::size_t p = 0; p < planes.size(); ++p) {
        // The sky is the background's median in picture units: a median of 0.25 with range 1000
        // and minimum 100 gives 350.
        skies[p] = Median(backgroundPlanes[p]) * exchanges[p].Range + exchanges[p].Minimum;
    }
    std::vector<double> targets = skies;
    if (planes.size() == 3) {
        std::array<double, 3> sorted{skies[0], skies[1], skies[2]};
        std::sort(sorted.begin(), sorted.end(), NanOrder{});
        // All three colour planes aim at the middle sky level, which also evens out a colour cast
        // of the sky: skies of 300, 350 and 500 all go to 350. A mono plane keeps its own level.
        targets.assign(3, sorted[1]);
    }
    GradientResult result;
    for (std::size_t p = 0; p < planes.size(); ++p) {
        const Exchange& exchange = exchanges[p];
        const std::span<const float> plane = planes[p];
        const std::span<const float> fitted = backgroundPlanes[p];
        std::vector<float> model(plane.size());
        // Starting from a copy lets blank pixels keep their input value when the loop skips them;
        // the model is still written for them.
        std::vector<float> corrected(plane.begin(), plane.end());
        const double divisorMin = std::max(DivisorMin, DivisorShareOfSky * std::abs(skies[p]));
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, plane.size()), [&](const auto& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const double m = exchange.Minimum + static_cast<double>(fitted[i]) * exchange.Range;
                model[i] = static_cast<float>(m);
                const float value = plane[i];
                if (!GradientFit::IsData(value)) {
                    continue;
                }
                // With value 420, background 360 and target 350, subtraction gives 410 and
                // division 420 x 350 / 360, about 408.3. The floor on the divisor keeps a
                // background near or below 0 from blowing up the result or turning its sign.
                corrected[i] = options.Divide ? static_cast<float>(value * targets[p] / std::max(m, divisorMin))
                                              : static_cast<float>(value - (m - targets[p]));
            }
        });
        result.Planes.push_back(std::make_shared<const std::vector<float>>(std::move(corrected)));
        result.Model.push_back(std::make_shared<const std::vector<float>>(std::move(model)));
    }
    return result;
}

double DataMedian(std::span<const float> plane) {
    return SampledMedian(plane, false);
}

// Zeros count because RemoveGradient uses this on the mapped background, where 0 is a real level:
// the minimum of the plane's data.
double Median(std::span<const float> plane) {
    return SampledMedian(plane, true);
}

} // namespace halvorn::GraXpert
