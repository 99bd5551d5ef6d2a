#pragma once

#include "stacking/buildup/BuildUpStep.h"
#include "stackrecords/StackResult.h"

#include <QString>

namespace halvorn::app {

// The words and places of the build-up panel for one step: its line, figures and labels, the pass line, and where
// the detail crop lies for a focus point.
class BuildUpTexts {
public:
    BuildUpTexts() = delete;

    // "Frame 3 / 20"; the final step "Finished  ·  20 frames, outliers left out".
    static QString DescribeStep(const BuildUpStep& step);
    // "Noise 12.0 ADU, against 40.0 in one frame - 3.3x less. " and, before the end, what the weights promise.
    static QString CleanerTip(const BuildUpStep& step);
    // The noise gain over one frame: "3.3×".
    static QString Cleaner(const BuildUpStep& step);
    // "45 s" below 90 s, "12 min" below an hour, else "1 h 30 min".
    static QString Duration(double seconds);
    // The exposure figure: Duration, "-" without exposure.
    static QString Exposure(const BuildUpStep& step);
    // The star figure in the user's grouping, "-" when the stars were not counted.
    static QString Stars(const BuildUpStep& step);
    // "stars", or "stars  ·  +40%" over the first step's count from the second step on.
    static QString StarsGain(int stars, int firstStars, int index);
    // "1 frame", "3 frames"; the final step "stack of 20".
    static QString StackLabel(const BuildUpStep& step);
    // The pass line: its progress part, then the share left out once known.
    static QString PassLine(const QString& progress, const QString& rejection);
    // "Second pass  ·  3 / 20" in the rejecting pass, else "Aligning  ·  3 / 20" with the frames left out so far.
    static QString PassProgress(bool secondPass, int done, int total, int skipped);

    // The detail window of the step's size centred on the focus (negative: the stack's middle), kept on the stack.
    static StackResult::Region FocusRect(const BuildUpStep& step, int focusX, int focusY);
};

} // namespace halvorn::app
