#pragma once

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "grading/RuleSettings.h"

#include <functional>
#include <stop_token>
#include <vector>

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
    };
    // `done` frames of `total` are finished; called from the measuring's threads.
    using Report = std::function<void(int done, int total)>;

    // Measures every light that is not Measured, in place (the same file twice is measured once); returns how many
    // of them are still not measured afterwards (unreadable, or left unfinished by the stop).
    static int MeasureUnmeasured(std::vector<FrameResult>& lights, const Tools& tools, const Report& report,
                                 std::stop_token stop);
};

} // namespace halvorn::app
