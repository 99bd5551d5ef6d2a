#include "process/tools/RcAstroRun.h"

#include "common/AsciiCase.h"
#include "common/ChildProcess.h"
#include "common/StopBoundContext.h"
#include "pictures/FitsWriter.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstro.h"
#include "process/tools/RcAstroException.h"
#include "process/tools/SkyLevels.h"
#include "process/tools/StarNetAstro.h"
#include "process/tools/ToolExchange.h"
#include "process/tools/ToolFolder.h"
#include "process/tools/ToolLine.h"
#include "process/tools/ToolRouting.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace halvorn::RcAstro {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view ProgramName = "RC-Astro";

// Zero marks an empty pixel, and NaN and infinities count as empty too; NaN differs from 0, hence
// the second test.
bool IsData(float value) {
    return value != 0 && std::isfinite(value);
}

std::string FirstLineTrimmed(std::string_view text) {
    const auto trim = [](std::string_view part) {
        const std::size_t first = part.find_first_not_of(" \t\r\n\f\v");
        if (first == std::string_view::npos) {
            return std::string_view();
        }
        return part.substr(first, part.find_last_not_of(" \t\r\n\f\v") - first + 1);
    };
    // The text is trimmed before the line is cut, so leading empty lines do not count, and the cut
    // line again to drop a "\r": "\n bad file\r\nmore" gives "bad file".
    const std::string_view whole = trim(text);
    return std::string(trim(whole.substr(0, whole.find('\n'))));
}

// RC-Astro's standard output: progress, phases and the model download reported, the device and the last error
// kept. Lines that are not JSON objects, or whose members are of the wrong kind, are skipped.
class OutputFollower {
public:
    // Only references are kept, so both receivers must outlive the follower.
    OutputFollower(const ProgressReceiver& progress, const StatusReceiver& status)
        : m_progress(progress), m_status(status) {}

    void operator()(std::string_view line) {
        if (line.empty() || line.front() != '{') {
            return;
        }
        std::optional<ToolLine> parsed = ToolLine::Parse(line);
        if (!parsed) {
            return;
        }
        ToolLine& fields = *parsed;
        const std::optional<std::string> event = fields.Text("event");
        // Wrong() is asked after each read, so a member of the wrong kind drops the line before
        // its value is used.
        if (fields.Wrong() || !event) {
            return;
        }
        if (*event == "progress") {
            const std::optional<double> done = fields.Number("done");
            if (!fields.Wrong() && done && m_progress) {
                // The tool counts in percent: 42 becomes 0.42, and 130 is held at 1.
                m_progress(std::clamp(*done / 100, 0.0, 1.0));
            }
        } else if (*event == "status") {
            const std::optional<std::string> phase = fields.Text("phase");
            if (!fields.Wrong() && phase && m_status) {
                // Any other phase sends an empty status text.
                m_status(*phase == "initializing" ? "Loading the model\u2026"
                         : *phase == "saving"     ? "Saving\u2026"
                                                  : "");
            }
        } else if (*event == "info") {
            const std::optional<std::string> topic = fields.Text("topic");
            if (fields.Wrong() || !topic) {
                return;
            }
            if (*topic == "device") {
                const std::optional<std::string> device = fields.Text("device");
                if (!fields.Wrong()) {
                    // Guards the text against a read through Device() while lines still arrive. A
                    // device event without a name empties it.
                    const std::lock_guard lock(m_mutex);
                    m_device = device.value_or("");
                }
            } else if (*topic == "modelDownload" && m_status) {
                m_status("Downloading the model (first use)\u2026");
            }
        } else if (*event == "error") {
            const std::optional<std::string> message = fields.Text("message");
            if (!fields.Wrong() && message) {
                const std::lock_guard lock(m_mutex);
                m_error = *message;
            }
        }
    }

    std::string Device() const {
        const std::lock_guard lock(m_mutex);
        return m_device;
    }
    std::string Error() const {
        const std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    const ProgressReceiver& m_progress;
    const StatusReceiver& m_status;
    mutable std::mutex m_mutex;
    std::string m_device;
    std::string m_error;
};

// A result file read back in data units, its rows bottom-up; the main result keeps the input's empty pixels empty.
// `sent` is what the tool was given, to refuse it back unchanged (none for a stars picture).
std::vector<std::vector<float>> ReadBack(const fs::path& path, std::span<const std::span<const float>> input,
                                         std::span<const std::span<const float>> sent, int width, int height,
                                         const ToolExchange& exchange, bool isStars) {
    FitsImage image =
        ToolExchange::ReadResult(path, width, height, input.size(), ProgramName,
                                 isStars ? "stars picture" : "result", "The tool gave back a picture of another size.");
    std::vector<std::span<float>> planes = ToolExchange::PlanesOf(image);
    // Compared while the planes still hold the file's own values, the units in which `sent` was
    // written.
    ToolExchange::RequireWorkDone(planes, sent, ProgramName, isStars ? "stars picture" : "result");
    const std::optional<std::string> rowOrder = image.Get({"ROWORDER"});
    // Without the card the rows are taken as bottom-up. "BOTTOM-UP" does not contain "TOP", so the
    // short search tells the two orders apart.
    const bool topDown = rowOrder && ContainsIgnoringCase(*rowOrder, "TOP");
    std::vector<std::vector<float>> result;
    for (std::size_t p = 0; p < planes.size(); ++p) {
        if (topDown) {
            FlipRows(planes[p], width, height);
        }
        std::vector<float> values(planes[p].size());
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, values.size()), [&](const auto& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const double v = planes[p][i];
                if (isStars) {
                    // No offset is taken off a stars picture: with Range 2 and Offset 0.1, a value
                    // of 0.3 gives 0.6 here and 0.5 in the main result.
                    values[i] = static_cast<float>(v * exchange.Range);
                } else {
                    // The fill that Run put into empty pixels must not show up in the result, so a
                    // zero in the input stays zero.
                    values[i] = input[p][i] == 0 ? 0.0F : static_cast<float>(v * exchange.Range - exchange.Offset);
                }
            }
        });
        result.push_back(std::move(values));
    }
    return result;
}

// Moves each plane into shared, read-only storage without copying its pixels. The given vectors
// must not be read afterwards, and changes to the planes have to come before this call.
std::vector<SharedPlane> Shared(std::vector<std::vector<float>>& planes) {
    std::vector<SharedPlane> shared;
    for (std::vector<float>& plane : planes) {
        shared.push_back(std::make_shared<const std::vector<float>>(std::move(plane)));
    }
    return shared;
}

} // namespace

std::string RunTool(const fs::path& program, const std::vector<std::string>& arguments,
                    const ProgressReceiver& progress, const StatusReceiver& status, const ToolFolder& folder,
                    std::chrono::seconds timeLimit, std::stop_token stop) {
    // Built inside the try so that only a failed start is reworded; a system error from Finish
    // below passes on as it is.
    std::optional<ChildProcess> child;
    try {
        child.emplace(program, arguments,
                      ChildProcess::Options{.WorkingFolder = {}, .Name = std::string(ProgramName),
                                            .RunMark = folder.RunMark()});
    } catch (const std::system_error& error) {
        throw RcAstroException("RC-Astro did not start: " + error.code().message());
    }
    OutputFollower follower(progress, status);
    const ChildProcess::LineReceiver follow = [&](std::string_view line) { follower(line); };
    const ChildExit exit = child->Finish(std::move(stop), follow, {}, timeLimit);
    // The program's own error event is preferred, then the first line of its standard error, then
    // a description of the exit. An error event from a run that ends with code 0 is not raised.
    if (exit.ExitCode != 0) {
        if (std::string error = follower.Error(); !error.empty()) {
            throw RcAstroException(error);
        }
        if (std::string errors = FirstLineTrimmed(exit.Errors); !errors.empty()) {
            throw RcAstroException(errors);
        }
        throw RcAstroException(exit.Describe(ProgramName));
    }
    return follower.Device();
}

RcResult Run(std::string_view id, std::span<const std::span<const float>> planes, int width, int height,
             const std::vector<std::string>& arguments, bool stars, const ProgressReceiver& progress,
             const StatusReceiver& status, const OutsideTools& tools, std::stop_token stop, double referencePeak) {
    if (const StarNetAstro* standIn = ToolRouting::Route(id, tools)) {
        const double strength = id == "nxt" ? ToolRouting::StrengthOf(arguments) : 1.0;
        return standIn->Run(planes, width, height, stars, strength, progress, status, tools, std::move(stop),
                            referencePeak);
    }
    const std::optional<fs::path> program = Find(tools);
    if (!program) {
        throw RcAstroException(id == "sxt" || id == "nxt" ? ToolRouting::Missing(id)
                                                          : "RC-Astro is not installed on this computer.");
    }
    const auto report = [&](std::string_view text) {
        if (status) {
            status(text);
        }
    };
    ThrowIfStopped(stop);
    // Declared before the program runs in it: the program is reaped before its folder goes.
    const ToolFolder folder("veldrin-rc-");
    const ToolExchange exchange = ToolExchange::Of(planes, referencePeak);
    std::optional<std::array<double, 3>> skiesBefore;
    // Measured on the untouched input and only for three planes; the levels are put back into the
    // result at the end.
    if (planes.size() == 3) {
        skiesBefore = JointDarkSkyMedians(planes, width, height);
    }
    const fs::path input = folder.Path() / "in.fits";
    const fs::path output = folder.Path() / "out.fits";
    report("Writing the picture\u2026");
    std::vector<FloatBuffer> scaled;
    {
        for (const std::span<const float> plane : planes) {
            // Empty pixels get the plane's median, scaled like any pixel, so that the tool sees no
            // holes or non-finite values.
            const float fill = exchange.Scaled(DataMedian(plane));
            FloatBuffer values(plane.size());
            StopBoundContext context(stop);
            tbb::parallel_for(
                tbb::blocked_range<std::size_t>(0, plane.size()),
                [&](const auto& range) {
                    for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        values[i] = IsData(plane[i]) ? exchange.Scaled(plane[i]) : fill;
                    }
                },
                context.Context());
            // A cancelled parallel_for returns normally with part of the plane unwritten, so the
            // stop must be raised before the plane is used.
            context.ThrowIfStopped();
            scaled.push_back(std::move(values));
        }
        const FitsWriter::Cards cards{{"ROWORDER", "BOTTOM-UP"}};
        FitsWriter::WritePlanes(input, scaled, width, height, &cards);
    }

    // With stars wanted and no further arguments this runs: sxt in.fits -o out.fits --json
    // --no-banner --stars, with full paths. The follower depends on "--json", as it skips plain
    // text.
    std::vector<std::string> command{std::string(id), input.string(), "-o", output.string(), "--json", "--no-banner"};
    if (stars) {
        command.emplace_back("--stars");
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string device = RunTool(*program, command, progress, status, folder, tools.RunTimeLimit(), stop);

    report("Reading the result\u2026");
    // These spans point into `scaled`, which may be cleared only once ReadBack has compared the
    // result with them.
    const std::vector<std::span<const float>> sent(scaled.begin(), scaled.end());
    std::vector<std::vector<float>> main = ReadBack(output, planes, sent, width, height, exchange, false);
    scaled.clear();
    std::optional<std::vector<std::vector<float>>> starPlanes;
    if (stars) {
        // This name is not passed to the tool: the stars picture is expected beside the output,
        // and its absence fails the run even after exit code 0.
        const fs::path starsPath = folder.Path() / "out-stars.fits";
        std::error_code missing;
        if (!fs::is_regular_file(starsPath, missing)) {
            throw RcAstroException("StarXTerminator gave no stars picture.");
        }
        starPlanes = ReadBack(starsPath, planes, {}, width, height, exchange, true);
        std::vector<std::span<float>> spans(starPlanes->begin(), starPlanes->end());
        ZeroStarsBackgroundPedestal(spans, width, height);
    }
    ThrowIfStopped(stop);
    // The spans write into `main` itself, so this has to come before Shared makes the planes
    // read-only.
    if (skiesBefore) {
        std::vector<std::span<float>> spans(main.begin(), main.end());
        RestoreSkyMedians(spans, *skiesBefore, width, height);
    }
    RcResult result{.Planes = Shared(main), .Stars = std::nullopt, .Device = std::move(device)};
    if (starPlanes) {
        result.Stars = Shared(*starPlanes);
    }
    return result;
}

} // namespace halvorn::RcAstro
