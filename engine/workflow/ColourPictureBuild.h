#pragma once

#include "colour/StackFiles.h"
#include "stackrecords/StackProgress.h"
#include "workflow/ColourStackPlan.h"

#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

class ColourCombine;
class GpuHandOff;
struct NumberCulture;

// The background half of making a colour picture: each planned role stack made by the night-stacking workflow (so
// it equals `hvtool stack` of the same frames, reference and masters), then every role's stack lined up on the
// palette's anchor and combined as `hvtool combine-files` combines stack files. Reports go to the sinks from the
// calling thread; a stop ends it with Cancelled. Nothing is recorded anywhere: the caller records what comes back.
class ColourPictureBuild {
public:
    struct Request {
        ColourPalette Palette = ColourPalette::Rgb;
        std::vector<ColourStackPlan> Plans{};
        // The stacks of the other roles, already stored: role letter to file.
        std::map<char, std::string> Reused{};
        // The filter each role's session names, for the size message.
        std::map<char, std::string> Filters{};
        bool RejectOutliers = true;
        bool UseGpu = false;
        bool FullResolution = false;
        GpuHandOff* Gpu = nullptr;
    };

    struct Sinks {
        std::function<void(int plan)> PlanStarted{};
        std::function<void(int plan, const StackProgress&)> Stack{};
        std::function<void(double fraction)> Overall{};
        std::function<void(const std::string&)> Status{};
    };

    // One role stack made in the run.
    struct Made {
        char Role = 0;
        std::string Path{};
        int UsedFrames = 0;

        bool operator==(const Made&) const = default;
    };

    struct Result {
        std::vector<Made> Stacks{};
        std::map<char, std::string> Files{}; // every role's stack file, made or reused
        StackFilesResult Combined{};
    };

    // Share of the bar the stacks take; lining up and combining take the rest.
    static constexpr double StackingShare = 0.94;

    // The stack a plan makes, as failures name it: "The R stack (6 frames of 2 nights)".
    static std::string StackName(const ColourStackPlan& plan);

    // Makes the planned stacks in order (a filter's stack on demand is one plan): each file written through
    // "<file>.part". Fails with Cancelled, or with InvalidOperation naming the stack before the stacker's, the
    // readers' or the file system's message ("The R stack (6 frames of 2 nights) could not be made: The reference
    // frame has only 7 usable stars to align the others with."); the stacks made before a failure stay.
    static std::vector<Made> StackPlans(const Request& request, const NumberCulture& culture, const Sinks& sinks,
                                        std::stop_token stop);

    // Fails with InvalidOperation ("The OIII stack is 3000x2000, the others 4000x3000: stacks of another size
    // cannot be combined.", a role that does not line up), the readers' and the stacker's errors, and Cancelled.
    static Result Run(const Request& request, const ColourCombine& combine, const NumberCulture& culture,
                      const Sinks& sinks, std::stop_token stop);

    // The bar for a plan's own progress: its share of the frames before it and of its own, of all frames.
    static double OverallOf(const StackProgress& progress, bool rejectOutliers, int framesBefore, int planFrames,
                            int totalFrames);
};

} // namespace halvorn
