#pragma once

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "grading/RuleSettings.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

class ScanCache;

// The frames of a stack that were never measured (a scan that read headers alone), measured before the stack as a
// scan measures them: the scan store asked first, the others read and measured in parallel, as many at a time as
// the first frame's size lets memory hold, and each new measurement stored for the next scan.
class StackFramesMeasuring {
public:
    struct Tools {
        ScanCache* Cache = nullptr; // none: nothing is looked up or stored
        RuleSettings Rules{};       // the frame verdict's thresholds
        NumberCulture Culture{};    // the culture of the verdicts' texts
        // Solves every light frame against the open star database as the scan does; none: nothing is solved.
        // It must outlive the measuring.
        const PlateSolving* Solving = nullptr;
        // A solution from the pixels is asked for: a stored measurement without one is measured again from the
        // file (its stars alone may have failed to solve already) instead of being taken as it is.
        bool SolveFromPixels = false;
    };
    // `done` frames of `total` are finished; called from the measuring's threads.
    using Report = std::function<void(int done, int total)>;

    // What a measuring ended with: a record for every frame it finished (measured, or carrying why it could not
    // be read), in the order the paths were given, and how many of the frames are not measured (unreadable,
    // unmeasurable, or not reached before the stop).
    struct Measured {
        std::vector<FrameResult> Results{};
        int Left = 0;
    };

    // The paths of the lights that are not Measured, in their order, the same file twice taken once.
    static std::vector<std::string> UnmeasuredPaths(const std::vector<FrameResult>& lights);
    // Measures the frames of these paths (each path once) into `measured`, filled as far as it got when a stop
    // ends the measuring early.
    static void Measure(const std::vector<std::string>& paths, const Tools& tools, const Report& report,
                        std::stop_token stop, Measured& measured);
};

} // namespace halvorn::app
