/*
 * Makes the missing role stacks one after another, then combines them with the reused ones into a
 * colour picture. Run drives it: StackPlans turns each plan into a night-stacking request and
 * returns the files written, these are laid over the reused files, the sizes are checked, and only
 * then does combining start. A stop is looked for before each stack and before the size check, and
 * is also handed to the stacker and the combiner. Progress goes out through optional sinks, with
 * the overall bar split at StackingShare.
 */
#include "workflow/ColourPictureBuild.h"

#include "common/OperationErrors.h"
#include "stacking/StackCancelled.h"
#include "workflow/StackNight.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace halvorn {
namespace {

// A master the plan does not name stays absent instead of becoming an empty path.
std::optional<std::filesystem::path> PathOf(const std::optional<std::string>& path) {
    return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
}

// Each sink may be left unset, and calling an empty std::function would throw.
void Say(const ColourPictureBuild::Sinks& sinks, const std::string& text) {
    if (sinks.Status) {
        sinks.Status(text);
    }
}

void Bar(const ColourPictureBuild::Sinks& sinks, double fraction) {
    if (sinks.Overall) {
        sinks.Overall(std::clamp(fraction, 0.0, 1.0));
    }
}

// Stacks of different sizes mean different cameras or crops: lining them up would silently crop one.
void CheckOneSize(ColourPalette palette, const std::map<char, std::string>& files,
                  const std::map<char, std::string>& filters) {
    // The first role in palette order sets the size, so the message names the first later role
    // that differs from it. A palette role without a file makes at throw.
    std::optional<std::pair<int, int>> first;
    for (const char role : Palettes::Roles(palette)) {
        const StackFile file = StackFiles::Describe(files.at(role));
        if (!first) {
            first = {file.Width, file.Height};
        } else if (file.Width != first->first || file.Height != first->second) {
            const auto filter = filters.find(role);
            throw InvalidOperation(fmt::format(
                "The {} stack is {}x{}, the others {}x{}: stacks of another size cannot be combined.",
                filter != filters.end() ? filter->second : StackFiles::RoleName(role), file.Width, file.Height,
                first->first, first->second));
        }
    }
}

} // namespace

// The nights are named only when there are several: one frame of one night reads "The R stack (1
// frame)".
std::string ColourPictureBuild::StackName(const ColourStackPlan& plan) {
    const std::string nights = plan.NightCount > 1 ? fmt::format(" of {} nights", plan.NightCount) : "";
    return fmt::format("The {} stack ({} frame{}{})", plan.Filter, plan.Frames.size(),
                       plan.Frames.size() == 1 ? "" : "s", nights);
}

// With rejection on, each pass is half of a plan. Frame 3 of 10 in the second pass gives 0.65; for
// a plan of 30 frames after 20 others, of 100 in all, the bar is (19.5 + 20) x 0.94 / 100 = 0.37.
// A finished plan gives the same value StackPlans reports after it.
double ColourPictureBuild::OverallOf(const StackProgress& progress, bool rejectOutliers, int framesBefore,
                                     int planFrames, int totalFrames) {
    const bool secondPass = progress.Phase == StackProgress::Pass::Rejecting;
    const double fraction = (secondPass ? 0.5 : 0.0) +
                            (rejectOutliers ? 0.5 : 1.0) * progress.Done / std::max(1, progress.Total);
    return std::clamp((fraction * planFrames + framesBefore) * StackingShare / std::max(1, totalFrames), 0.0, 1.0);
}

std::vector<ColourPictureBuild::Made> ColourPictureBuild::StackPlans(const Request& request,
                                                                     const NumberCulture& culture,
                                                                     const Sinks& sinks, std::stop_token stop) {
    std::vector<Made> made;
    int totalFrames = 0;
    for (const ColourStackPlan& plan : request.Plans) {
        totalFrames += static_cast<int>(plan.Frames.size());
    }
    // Keeps the division for the bar defined when the plans hold no frames.
    totalFrames = std::max(totalFrames, 1);
    int framesDone = 0;
    for (std::size_t j = 0; j < request.Plans.size(); ++j) {
        if (stop.stop_requested()) {
            throw StackCancelled();
        }
        const ColourStackPlan& plan = request.Plans[j];
        if (sinks.PlanStarted) {
            sinks.PlanStarted(static_cast<int>(j));
        }
        StackNight::Request stack{.Lights = plan.Frames,
                                  .Out = plan.Destination,
                                  .Dark = PathOf(plan.Dark),
                                  .Bias = PathOf(plan.Bias),
                                  .Flat = PathOf(plan.Flat),
                                  .DarkFlat = PathOf(plan.DarkFlat),
                                  .ExposureSec = plan.Exposure,
                                  .Gpu = request.Gpu};
        // The reference is chosen as for every night's stack, and the stack made again on the next choice when
        // too many frames could not be registered to the first.
        stack.ChooseReference = true;
        stack.Options.RejectOutliers = request.RejectOutliers;
        stack.Options.UseGpu = request.UseGpu;
        stack.Options.BilinearDebayer = request.FullResolution;
        // The folder has to exist before the stacker writes its file there.
        std::filesystem::create_directories(std::filesystem::path(plan.Destination).parent_path());
        // Run inside a lambda so that the outcome can be const and still have its errors reworded.
        const StackNight::Outcome outcome = [&] {
            try {
                return StackNight::Run(
                    stack,
                    [&](const StackProgress& progress) {
                        if (sinks.Stack) {
                            sinks.Stack(static_cast<int>(j), progress);
                        }
                    },
                    stop, nullptr, nullptr, culture);
            } catch (const Cancelled&) {
                // Caught ahead of the general handler so that a stop reaches the caller as a stop
                // and not as a stack that failed.
                throw;
            } catch (const std::runtime_error& error) {
                // The stacker speaks of "the reference frame": with several stacks in a row, say which one.
                throw InvalidOperation(StackName(plan) + " could not be made: " + error.what());
            }
        }();
        made.push_back({.Role = plan.Role, .Path = plan.Destination, .UsedFrames = outcome.Result.UsedFrames()});
        // Counts the planned frames, not the used ones, so the bar reaches StackingShare after the
        // last plan even when frames were left out.
        framesDone += static_cast<int>(plan.Frames.size());
        Bar(sinks, static_cast<double>(framesDone) * StackingShare / totalFrames);
    }
    return made;
}

ColourPictureBuild::Result ColourPictureBuild::Run(const Request& request, const ColourCombine& combine,
                                                   const NumberCulture& culture, const Sinks& sinks,
                                                   std::stop_token stop) {
    Result result;
    // The reused files go in first, so a stack made in this run replaces a reused one of the same
    // role.
    result.Files = request.Reused;
    result.Stacks = StackPlans(request, culture, sinks, stop);
    for (const Made& made : result.Stacks) {
        result.Files[made.Role] = made.Path;
    }
    // Catches a stop that came during the last stack, or when there was nothing to stack and the
    // loop never ran.
    if (stop.stop_requested()) {
        throw StackCancelled();
    }
    // Done before combining, so a size mismatch ends the run before any lining up.
    CheckOneSize(request.Palette, result.Files, request.Filters);
    std::map<char, std::filesystem::path> files(result.Files.begin(), result.Files.end());
    // With every stack reused, this is the first report and the bar starts at 0.94.
    Bar(sinks, StackingShare);
    const StackFiles stackFiles(combine, culture);
    result.Combined = stackFiles.Combine(
        request.Palette, files,
        [&](std::string_view status) {
            std::string text(status);
            // Tested before the first letter is lowered below, as the match is case-sensitive. The
            // value lies between StackingShare and 1, so the bar moves on once lining up gives way
            // to combining.
            if (text.starts_with("Combining")) {
                Bar(sinks, 0.976);
            }
            if (!text.empty()) {
                // The text follows a colon in the status line, hence the small letter. The cast to
                // unsigned char is needed because tolower is undefined for negative values, which
                // a plain char can hold.
                text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
            }
            Say(sinks, "Color picture: " + text);
        },
        stop);
    return result;
}

} // namespace halvorn
