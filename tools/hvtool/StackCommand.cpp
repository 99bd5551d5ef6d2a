/*
 * Turns the command line into a stacking request, runs it, and prints a JSON summary on stdout,
 * while progress and the reason for a stopped build-up go to stderr. ParseStack fills the request;
 * RunStack sets up the thread limit, the signal handling and the optional BuildUpFiles, then gives
 * StackNight callbacks that lead into the latter. BuildUpFiles writes pictures as the steps arrive
 * but its listing only in Finish, after the run has returned. A cancelled run prints no summary
 * and returns its own exit code.
 */
#include "Commands.h"
#include "FitsOutput.h"
#include "PngFile.h"
#include "StopOnSignals.h"
#include "UserMessage.h"

#include "common/InvariantNumber.h"
#include "common/PartFile.h"
#include "stacking/StackCancelled.h"
#include "stacking/buildup/BuildUpRejection.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stacking/buildup/BuildUpStretch.h"
#include "stacking/gpu/GpuHandOff.h"
#include "stackrecords/StackProgress.h"
#include "workflow/StackNight.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <tbb/global_control.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage =
    "stack FRAMES_OR_DIR... --out STACK.fits [--report REPORT.json] [--dark F] [--bias F] [--flat F] "
    "[--dark-flat F] [--exposure S] [--reference N] [--no-reject] [--no-weights] [--no-normalize] [--bilinear] "
    "[--kappa LOW HIGH] [--min-matches N] [--buildup DIR] [--crop-centre X Y] [--threads N] [--gpu|--cpu] "
    "[--auto-reference] [--slab-rows N] [--slab-device-budget BYTES] [--slab-host-limit BYTES]";
constexpr int BuildUpLevel = 1;

// What the command line asks for: the part StackNight runs, plus the build-up folder and the
// thread limit, which RunStack applies itself.
struct StackRequest {
    StackNight::Request Night;
    std::optional<std::filesystem::path> BuildUp;
    std::optional<int> Threads;
};

// The least value itself is accepted: with a least of 1, "1" passes while "0" and "two" throw an
// error that names the option and the text.
int WholeNumber(const std::string& option, const std::string& text, int least) {
    const auto value = ParseInvariantInt(text);
    if (!value || *value < least) {
        throw std::invalid_argument(
            fmt::format("hvtool stack: {} needs a whole number of at least {}, not '{}'", option, least, text));
    }
    return *value;
}

StackRequest ParseStack(Arguments args) {
    StackRequest request;
    StackOptions& options = request.Night.Options;
    bool haveOut = false;
    // Without a reference named (or left to the graphics card), the frames are measured and the reference chosen
    // as the window's stack card chooses it.
    request.Night.ChooseReference = true;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& word = args[at];
        // Checks that as many words as asked for still follow, but moves on by one and returns
        // that one. For --kappa 2 3 the first call, next(2), makes sure both values are there and
        // returns 2, and the second call returns 3. The reference word still names the option
        // after at has moved, so messages stay right.
        const auto next = [&](std::size_t values = 1) -> const std::string& {
            if (at + values >= args.size()) {
                throw std::invalid_argument(fmt::format("hvtool stack: {} needs a value", word));
            }
            return args[++at];
        };
        if (word == "--out") {
            request.Night.Out = next();
            haveOut = true;
        } else if (word == "--report") {
            request.Night.Report = next();
        } else if (word == "--dark") {
            request.Night.Dark = next();
        } else if (word == "--bias") {
            request.Night.Bias = next();
        } else if (word == "--flat") {
            request.Night.Flat = next();
        } else if (word == "--dark-flat") {
            request.Night.DarkFlat = next();
        } else if (word == "--exposure") {
            request.Night.ExposureSec = NumberArgument("stack", word, next());
        } else if (word == "--reference") {
            options.ReferenceIndex = WholeNumber(word, next(), 0);
            // A named index settles the reference, so the choice by measurement is switched off.
            request.Night.ChooseReference = false;
        } else if (word == "--gpu" || word == "--cpu") {
            options.UseGpu = word == "--gpu";
        } else if (word == "--auto-reference") {
            options.AutoReference = true;
            request.Night.ChooseReference = false;
        } else if (word == "--slab-rows") {
            options.GpuSlabRows = WholeNumber(word, next(), 1);
        } else if (word == "--slab-device-budget") {
            options.GpuSlabDeviceBudget = static_cast<std::uint64_t>(WholeNumber(word, next(), 0));
        } else if (word == "--slab-host-limit") {
            options.GpuSlabHostLimit = static_cast<std::uint64_t>(WholeNumber(word, next(), 0));
        } else if (word == "--no-reject") {
            options.RejectOutliers = false;
        } else if (word == "--no-weights") {
            options.UseWeights = false;
        } else if (word == "--no-normalize") {
            options.Normalize = false;
        } else if (word == "--bilinear") {
            options.BilinearDebayer = true;
        } else if (word == "--kappa") {
            // The two values are read in separate statements because low and high are told apart
            // only by the order of the calls.
            options.KappaLow = NumberArgument("stack", word, next(2));
            options.KappaHigh = NumberArgument("stack", word, next());
        } else if (word == "--min-matches") {
            options.MinMatches = WholeNumber(word, next(), 1);
        } else if (word == "--buildup") {
            request.BuildUp = next();
        } else if (word == "--crop-centre") {
            const int x = WholeNumber(word, next(2), 0);
            const int y = WholeNumber(word, next(), 0);
            options.CropCentre = std::make_shared<BuildUpFocus>(BuildUpFocus::Point{.X = x, .Y = y});
        } else if (word == "--threads") {
            request.Threads = WholeNumber(word, next(), 1);
        } else if (word.starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool stack: unknown option '{}'", word));
        } else {
            // Whatever does not start with -- is an input, so inputs may stand between options,
            // and they keep their order.
            request.Night.Inputs.emplace_back(word);
        }
    }
    if (request.Night.Inputs.empty() || !haveOut) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", Usage));
    }
    return request;
}

// Writes each build-up step's preview and crop as PNG files and keeps the steps' numbers for "steps.json". The
// build-up is a view of the stack, not the stack: a folder that cannot take a file (a full disk) stops the build-up
// with a note, and the stack goes on (a step's failure is the stack's to note, the folder's and the listing's are
// noted here).
class BuildUpFiles {
public:
    // The folder is made at once, so a failure is noted before the first step and Step then writes
    // nothing. Guarded uses m_steps and m_stopped, which is possible here because all members are
    // initialised before the constructor's body runs.
    BuildUpFiles(std::filesystem::path folder, std::stop_token stop)
        : m_folder(std::move(folder)), m_stop(std::move(stop)) {
        Guarded([&] { std::filesystem::create_directories(m_folder); });
    }

    void Step(const BuildUpStep& step) {
        // A stop of the stack writes no more steps: each picture takes a while to write.
        if (!m_stopped && !m_stop.stop_requested()) {
            // This call is not guarded: a failure leaves through Step to the caller, and m_stopped
            // stays unset.
            WriteStep(step);
        }
    }

    void Rejection(const BuildUpRejection& rejection) {
        m_rejections.push_back(Json{{"Done", rejection.Done}, {"Rejected", rejection.Rejected}});
    }

    // Call this after the last step and rejection, since the listing holds what has been collected
    // so far. It does nothing once the build-up has stopped.
    void Finish() {
        Guarded([&] { WriteSteps(); });
    }

    // Why the build-up stopped, for the stack's notes; none when it was written whole.
    const std::optional<std::string>& Stopped() const { return m_stopped; }

private:
    static Json Measure(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

    // Runs one write and turns a std::runtime_error, which includes file system errors, into the
    // note in m_stopped. After that it runs nothing more, so the first reason is the one kept.
    // Other exceptions pass through.
    template <typename Write>
    void Guarded(const Write& write) {
        if (m_stopped) {
            return;
        }
        try {
            write();
        } catch (const std::runtime_error& failure) {
            m_stopped = fmt::format("The build-up stopped after {} steps: {}", m_steps.size(), UserMessage(failure));
        }
    }

    void WriteStep(const BuildUpStep& step) {
        // The number of steps listed so far names the files, so the first step writes
        // step-000-preview.png and step-000-crop.png. The entry is added last: a step that fails
        // or is stopped halfway is not listed, though its preview may already be on disk.
        const int index = static_cast<int>(m_steps.size());
        WritePng(m_folder / fmt::format("step-{:03d}-preview.png", index),
                 PreviewImage{.Pixels = BuildUpStretch::RenderPreview(step, BuildUpLevel),
                              .Width = step.Width,
                              .Height = step.Height});
        // Asked again between the two pictures, so that a stop during the preview does not wait
        // for the crop as well.
        if (m_stop.stop_requested()) {
            return;
        }
        WritePng(m_folder / fmt::format("step-{:03d}-crop.png", index),
                 PreviewImage{.Pixels = BuildUpStretch::RenderCrop(step, BuildUpLevel),
                              .Width = step.CropWidth,
                              .Height = step.CropHeight});
        Json entry;
        entry["Added"] = step.Added;
        entry["Final"] = step.Final;
        entry["Noise"] = Measure(step.Noise);
        entry["SingleNoise"] = Measure(step.SingleNoise);
        entry["IdealNoise"] = Measure(step.IdealNoise);
        entry["Stars"] = step.Stars;
        entry["ShiftX"] = Measure(step.ShiftX);
        entry["ShiftY"] = Measure(step.ShiftY);
        entry["Rotation"] = Measure(step.Rotation);
        entry["Exposure"] = Measure(step.Exposure);
        entry["CropX"] = step.CropX;
        entry["CropY"] = step.CropY;
        m_steps.push_back(std::move(entry));
    }

    void WriteSteps() const {
        const Json steps{{"Steps", m_steps}, {"Rejections", m_rejections}};
        WriteThroughPart(m_folder / "steps.json", [&](const std::filesystem::path& part) {
            std::ofstream file(part);
            file << steps.dump(2) << '\n';
            // The flush brings out a failed open or write while it can still be thrown; the
            // stream's destructor would close the file without a word.
            if (!file.flush()) {
                throw std::runtime_error("Could not write " + part.string());
            }
        });
    }

    std::filesystem::path m_folder;
    std::stop_token m_stop;
    Json m_steps = Json::array();
    Json m_rejections = Json::array();
    std::optional<std::string> m_stopped;
};

} // namespace

// Stacks a night's frames into one stack file, with a report of every frame; progress on stderr.
int RunStack(Arguments args) {
    StackRequest request = ParseStack(args);
    // The limit holds only while this object lives, so it is declared outside the if and covers
    // the whole run.
    std::optional<tbb::global_control> threads;
    if (request.Threads) {
        threads.emplace(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(*request.Threads));
    }
    // Before any worker thread exists, so that every worker inherits the blocked signals.
    const StopOnSignals signals;
    std::optional<BuildUpFiles> buildUp;
    if (request.BuildUp) {
        buildUp.emplace(*request.BuildUp, signals.Token());
    }
    const auto progress = [](const StackProgress& report) {
        // The counter names the frame being worked on; the graphics card's closing report, all of them done,
        // would run it past its total.
        if (report.Done >= report.Total) {
            return;
        }
        // Done starts at 0 for the first frame, so with a total of 5 the counter runs from 1/5
        // (Done 0) to 5/5 (Done 4).
        fmt::print(stderr, "{} {}/{}{}\n", report.PhaseText(), report.Done + 1, report.Total,
                   report.Skipped > 0 ? fmt::format(" ({} skipped)", report.Skipped) : "");
    };
    // The request holds a plain pointer to this object, so it must live until Run has returned.
    GpuHandOff gpu;
    request.Night.Gpu = &gpu;
    try {
        // Without --buildup both callbacks are empty. With it they refer to buildUp, which is
        // declared before the call and so outlives it.
        const StackNight::Outcome outcome = StackNight::Run(
            request.Night, progress, signals.Token(),
            buildUp ? FrameStacker::BuildUpCallback([&](const BuildUpStep& step) { buildUp->Step(step); }) : nullptr,
            buildUp ? FrameStacker::RejectionCallback(
                          [&](const BuildUpRejection& rejection) { buildUp->Rejection(rejection); })
                    : nullptr);
        // When the run itself reports a stopped build-up, steps.json is not written.
        if (buildUp && !outcome.BuildUpStopped) {
            buildUp->Finish();
        }
        Json summary;
        summary["Out"] = request.Night.Out.string();
        summary["Width"] = outcome.Result.Width;
        summary["Height"] = outcome.Result.Height;
        summary["Planes"] = outcome.Result.Planes->size();
        summary["Frames"] = outcome.Frames.size();
        summary["UsedFrames"] = outcome.Result.UsedFrames();
        summary["Reference"] = outcome.Frames[static_cast<std::size_t>(outcome.Reference)];
        summary["StackedOn"] = outcome.Result.StackedOn == StackResult::Device::Gpu ? "gpu" : "processor";
        std::vector<std::string> notes = outcome.Result.Notes;
        std::optional<std::string> stopped = outcome.BuildUpStopped;
        // The run's own reason takes precedence. Only a stop that BuildUpFiles noted, such as a
        // listing that could not be written, is added to the notes here.
        if (!stopped && buildUp && buildUp->Stopped()) {
            stopped = buildUp->Stopped();
            notes.push_back(*stopped);
        }
        if (stopped) {
            fmt::print(stderr, "{}\n", *stopped);
        }
        summary["Notes"] = notes;
        summary["Timings"] = outcome.Result.Timings;
        fmt::print("{}\n", summary.dump(2));
        return 0;
    } catch (const StackCancelled& cancelled) {
        // A cancelled run gets here without passing Finish, so pictures already written stay in
        // the build-up folder without a new steps.json.
        fmt::print(stderr, "{}\n", cancelled.what());
        return CancelledExitCode;
    }
}

} // namespace halvorn::hvtool
