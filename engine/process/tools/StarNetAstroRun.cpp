// A picture through StarNet2 or DeepSNR: scaled, padded, written, run, read back, blended and its sky put back.
#include "process/tools/StarNetAstro.h"

#include "common/ChildProcess.h"
#include "common/StopBoundContext.h"
#include "pictures/FitsWriter.h"
#include "process/tools/RcAstroException.h"
#include "process/tools/SkyLevels.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ToolExchange.h"
#include "process/tools/ToolFolder.h"
#include "process/tools/ToolLine.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

// A side shorter than this is padded up to it and a longer one is left alone, so a 300 x 2000
// picture travels as 512 x 2000.
constexpr int PaddedSideMin = 512;
constexpr std::size_t CollectedTextMost = 64 * 1024;
// A sky shift smaller than this is not applied, which leaves the samples of that plane exactly as
// they were.
constexpr double SkyChangeMin = 1e-7;

// Zero and non-finite samples count as holes without data. Run sends a fill value in their place
// and copies them back untouched, and RestoreSkies passes over them.
bool IsData(float value) {
    return value != 0 && std::isfinite(value);
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// The program's standard error: progress lines reported, the last error kept, other text collected (at most
// 64 KiB) for a failing exit.
class ErrorStreamFollower {
public:
    // The receiver is held by reference, so it must outlive the follower.
    explicit ErrorStreamFollower(const ProgressReceiver& progress) : m_progress(progress) {}

    // A line that parses as a JSON object goes to Follow and no further, even when its event is
    // unknown. One that merely starts with a brace and does not parse is collected like plain
    // text.
    void operator()(std::string_view line) {
        if (line.empty()) {
            return;
        }
        if (line.front() == '{') {
            // A message whose members have the wrong kinds is passed over, neither followed nor collected as the
            // program's words.
            if (std::optional<ToolLine> parsed = ToolLine::Parse(line)) {
                Follow(*parsed);
                return;
            }
        }
        const std::lock_guard lock(m_mutex);
        // The limit cuts the text of a line, not the line break after it. With 65,530 bytes
        // collected, a 100-byte line adds its first 6 bytes and the break, which gives 65,538, and
        // later lines are dropped.
        if (m_collected.size() < CollectedTextMost) {
            m_collected.append(line.substr(0, CollectedTextMost - m_collected.size()));
            m_collected.append("\r\n");
        }
    }

    // The first line of the last error message, else of the collected text, trimmed.
    std::string FailureLine() const {
        const std::lock_guard lock(m_mutex);
        // An error event with an empty message leaves m_error empty, so the collected text speaks
        // instead. That text is trimmed before its first line is cut off, or leading blank lines
        // would give an empty answer.
        const std::string text = m_error.empty() ? Trimmed(m_collected) : m_error;
        return Trimmed(std::string_view(text).substr(0, text.find('\n')));
    }

private:
    void Follow(ToolLine& line) {
        const std::optional<std::string> event = line.Text("event");
        if (event == "progress") {
            const std::optional<double> percent = line.Number("percent");
            // Wrong() means something only after the member has been read, so Number comes first.
            // A percent of 150 is reported as 1.0 and one of -5 as 0.0.
            if (!line.Wrong() && percent && m_progress) {
                m_progress(std::clamp(*percent / 100, 0.0, 1.0));
            }
        } else if (event == "error") {
            const std::optional<std::string> message = line.Text("message");
            if (!line.Wrong()) {
                // The lock covers the two strings that FailureLine also reads. Progress is
                // reported outside it, so a slow receiver does not hold up the collecting.
                const std::lock_guard lock(m_mutex);
                m_error = message.value_or("");
            }
        }
    }

    const ProgressReceiver& m_progress;
    mutable std::mutex m_mutex;
    std::string m_error;
    std::string m_collected;
};

} // namespace

// Starts the program, feeds its lines to a follower and waits for its end within the time limit. A
// failed start and a non-zero exit code both become an RcAstroException, worded from the program's
// own failure line where there is one.
void StarNetAstro::RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                              const ProgressReceiver& progress, const StatusReceiver& status,
                              const ToolFolder& folder, std::chrono::seconds timeLimit,
                              std::stop_token stop) const {
    // The second argument is taken to be the input file, as in the list Run builds, so its folder
    // becomes the working folder. With fewer than two arguments the path stays empty.
    const fs::path workingFolder = arguments.size() > 1 ? fs::path(arguments[1]).parent_path() : fs::path();
    std::optional<ChildProcess> child;
    try {
        // The run mark is the tool folder's name, by which ReclaimAbandoned can find this process
        // later if the folder is left behind.
        child.emplace(program, arguments,
                      ChildProcess::Options{.WorkingFolder = workingFolder, .Name = m_name, .RunMark = folder.RunMark()});
    } catch (const std::system_error& error) {
        throw RcAstroException(m_name + " did not start: " + error.code().message());
    }
    if (status) {
        status(m_name + " is working\u2026");
    }
    ErrorStreamFollower follower(progress);
    // The follower owns a mutex and cannot be copied, so the receiver refers to it. FailureLine
    // below therefore reads what this same object gathered.
    const ChildProcess::LineReceiver follow = [&](std::string_view line) { follower(line); };
    const ChildExit exit = child->Finish(std::move(stop), {}, follow, timeLimit);
    // The exit code alone decides: an error event from a program that exits with 0 is not raised.
    if (exit.ExitCode != 0) {
        const std::string line = follower.FailureLine();
        if (!line.empty()) {
            throw RcAstroException(m_name + ": " + line);
        }
        throw RcAstroException(exit.Describe(m_name));
    }
}

// Expects at least one plane, each holding width x height samples row by row without gaps. The
// steps share one mapping and the scaled planes: these are written out, compared with the result,
// and then serve as the starting point of the blend.
RcResult StarNetAstro::Run(std::span<const std::span<const float>> planes, int width, int height, bool stars,
                           double strength, const ProgressReceiver& progress, const StatusReceiver& status,
                           const OutsideTools& tools, std::stop_token stop, double referencePeak) const {
    const auto report = [&](const std::string& text) {
        if (status) {
            status(text);
        }
    };
    const std::optional<fs::path> program = Find(tools);
    if (!program) {
        throw RcAstroException(m_name + " is not on this computer: choose it in Settings.");
    }
    ThrowIfStopped(stop);
    // Declared before the program runs in it: the program is reaped before its folder goes.
    const ToolFolder folder("veldrin-" + m_baseName + "-");
    // One mapping serves all the planes, so the proportions between the colours survive the trip.
    const ToolExchange exchange = ToolExchange::Of(planes, referencePeak);
    // The skies are measured on the untouched planes, for RestoreSkies to compare with after the
    // blend. This is done for three planes only; other pictures keep the level that the blend
    // gives them.
    std::optional<std::array<double, 3>> skiesBefore;
    if (planes.size() == 3) {
        skiesBefore = std::array<double, 3>{};
        for (std::size_t p = 0; p < 3; ++p) {
            (*skiesBefore)[p] = RcAstro::DarkSkyMedian(planes[p], width, height);
        }
    }
    // Padding is added at the right and the bottom. The picture stays in the top left corner, so x
    // and y mean the same in both sizes and only the row length differs.
    const int paddedWidth = std::max(width, PaddedSideMin);
    const int paddedHeight = std::max(height, PaddedSideMin);
    const std::size_t paddedRow = static_cast<std::size_t>(paddedWidth);
    const std::size_t rowLength = static_cast<std::size_t>(width);
    const fs::path input = folder.Path() / "in.fits";
    const fs::path output = folder.Path() / "out.fits";
    report("Writing the picture\u2026");

    std::vector<FloatBuffer> scaled;
    for (const std::span<const float> plane : planes) {
        // The fill goes into the padding and into samples without data. It is a typical value of
        // the plane, so neither shows up as a hard black edge in what the program sees.
        const float fill = exchange.Scaled(RcAstro::DataMedian(plane));
        FloatBuffer padded(paddedRow * static_cast<std::size_t>(paddedHeight), fill);
        StopBoundContext context(stop);
        tbb::parallel_for(
            tbb::blocked_range<int>(0, height),
            [&](const tbb::blocked_range<int>& rows) {
                for (int y = rows.begin(); y != rows.end(); ++y) {
                    const float* from = plane.data() + static_cast<std::size_t>(y) * rowLength;
                    float* to = padded.data() + static_cast<std::size_t>(y) * paddedRow;
                    for (std::size_t x = 0; x < rowLength; ++x) {
                        to[x] = IsData(from[x]) ? exchange.Scaled(from[x]) : fill;
                    }
                }
            },
            context.Context());
        // A cancelled parallel_for simply returns, with some rows still holding only the fill.
        // This check keeps such a half-copied plane from being sent.
        context.ThrowIfStopped();
        scaled.push_back(std::move(padded));
    }
    FitsWriter::WritePlanes(input, scaled, paddedWidth, paddedHeight);

    // The input path must stay the second argument, because RunProgram takes its working folder
    // from there.
    RunProgram(*program, {"-i", input.string(), "-o", output.string(), "--linear", "--machine-progress", "-q"},
               progress, status, folder, tools.RunTimeLimit(), stop);

    report("Reading the result\u2026");
    // The result must have the padded size, not the size of the picture.
    FitsImage image = ToolExchange::ReadResult(output, paddedWidth, paddedHeight, planes.size(), m_name, "result",
                                               m_name + " gave back a picture of another size.");
    ThrowIfStopped(stop);
    const std::vector<std::span<float>> results = ToolExchange::PlanesOf(image);
    const std::vector<std::span<const float>> sent(scaled.begin(), scaled.end());
    // The comparison is with the scaled planes that were written, since the caller's own planes
    // hold other numbers.
    ToolExchange::RequireWorkDone(results, sent, m_name, "result");
    // std::clamp hands NaN through, and one NaN strength would then spoil every blended sample, so
    // it counts as 0.
    const double blend = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
    std::vector<std::vector<float>> blended(planes.size(), std::vector<float>(planes[0].size()));
    // Without stars the outer vector is empty and no star plane is allocated.
    std::vector<std::vector<float>> starPlanes(stars ? planes.size() : 0, std::vector<float>(planes[0].size(), 0.0F));
    for (std::size_t p = 0; p < planes.size(); ++p) {
        tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y != rows.end(); ++y) {
                for (std::size_t x = 0; x < rowLength; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * rowLength + x;
                    const std::size_t paddedAt = static_cast<std::size_t>(y) * paddedRow + x;
                    const float u = planes[p][at];
                    // A hole gets its original value back, not the fill that was sent for it, and
                    // its star sample stays 0.
                    if (!IsData(u)) {
                        blended[p][at] = u;
                        continue;
                    }
                    const double sent = scaled[p][paddedAt];
                    // A non-finite result falls back to what was sent, so the sample stays
                    // unchanged and shows no star.
                    const double back = std::isfinite(results[p][paddedAt]) ? results[p][paddedAt] : sent;
                    // Blends in the scaled range, then undoes the mapping. With Offset 0.1 and
                    // Range 2, a value of 0.9 was sent as 0.5; if 0.3 comes back at strength 0.5,
                    // the blend is 0.4 and the sample becomes 0.4 x 2 - 0.1 = 0.7.
                    blended[p][at] =
                        static_cast<float>(((back - sent) * blend + sent) * exchange.Range - exchange.Offset);
                    if (stars) {
                        // Takes the full difference whatever the strength, and needs no offset
                        // because that cancels out: 0.5 sent and 0.3 back give 0.2 x 2 = 0.4.
                        // Samples the program made brighter give 0.
                        starPlanes[p][at] = static_cast<float>(std::max(0.0, sent - back) * exchange.Range);
                    }
                }
            }
        });
    }
    std::vector<std::span<float>> blendedSpans(blended.begin(), blended.end());
    if (skiesBefore) {
        // Works through spans into the blended vectors, so it has to come before those are moved
        // into the result.
        RestoreSkies(blendedSpans, *skiesBefore, width, height);
    }
    RcResult result;
    if (stars) {
        std::vector<std::span<float>> starSpans(starPlanes.begin(), starPlanes.end());
        ZeroStarsPedestal(starSpans, width, height);
        result.Stars.emplace();
        for (std::vector<float>& plane : starPlanes) {
            result.Stars->push_back(std::make_shared<const std::vector<float>>(std::move(plane)));
        }
    }
    for (std::vector<float>& plane : blended) {
        result.Planes.push_back(std::make_shared<const std::vector<float>>(std::move(plane)));
    }
    result.Device = "cpu";
    return result;
}

// Shifts each plane by its own difference: a sky of 0.10 before and 0.08 now adds 0.02 to every
// sample with data. Nothing is clamped afterwards.
void StarNetAstro::RestoreSkies(std::span<const std::span<float>> planes, const std::array<double, 3>& before,
                                int width, int height) {
    for (std::size_t p = 0; p < planes.size() && p < before.size(); ++p) {
        const double now = RcAstro::DarkSkyMedian(planes[p], width, height);
        const float difference = static_cast<float>(before[p] - now);
        // Written as a negated "all hold" so that a NaN in any of the numbers also skips the
        // plane.
        if (!(before[p] > 0 && now > 0 && std::abs(difference) >= SkyChangeMin)) {
            continue;
        }
        for (float& value : planes[p]) {
            // Without this test the shift would turn holes of 0 into samples that look like data.
            if (IsData(value)) {
                value += difference;
            }
        }
    }
}

// Lowers each star plane by its own remaining sky level, so that the empty parts between stars lie
// at 0. With a level of 0.002, a sample of 0.005 becomes 0.003 and one of 0.001 becomes 0.
void StarNetAstro::ZeroStarsPedestal(std::span<const std::span<float>> planes, int width, int height) {
    for (const std::span<float> plane : planes) {
        const double level = RcAstro::DarkSkyMedian(plane, width, height);
        if (!(level > 0)) {
            continue;
        }
        const float pedestal = static_cast<float>(level);
        for (float& value : plane) {
            const float lowered = value - pedestal;
            value = lowered > 0 && std::isfinite(lowered) ? lowered : 0.0F;
        }
    }
}

} // namespace halvorn
