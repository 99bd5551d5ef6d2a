/*
 * Finds the exposure time that most of a session's light frames share and turns it into a number
 * of seconds and a label. Frames without a usable exposure text are passed over; the rest are
 * tallied by value rounded to tenths.
 */
#include "workflow/ExposureLabel.h"

#include "common/InvariantNumber.h"
#include "common/NumberCulture.h"
#include "common/RoundHalfEven.h"
#include "measure/FrameResult.h"
#include "workflow/SessionFacts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn {

std::string ExposureLabel::ToString() const {
    return "ExposureLabel{" + NumberCulture::Invariant().RoundTrip(Seconds) + ", " + Label + "}";
}

ExposureLabel ExposureLabelOf(const SessionFacts& session, const NumberCulture& culture) {
    struct Count {
        double Seconds;
        int Frames;
    };
    std::vector<Count> counts; // in order of first appearance
    for (const FrameResult* frame : session.Frames) {
        if (!frame->IsLightFrame() || !frame->ExpTime) {
            continue;
        }
        const auto seconds = ParseInvariantDouble(*frame->ExpTime);
        if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds)) {
            continue;
        }
        // 299.96 becomes 2999.6, rounds to 3000 and gives 300, so it joins the frames of exactly
        // 300. Equal tenths come from the same division, which is why == is enough to match them.
        const double tenths = RoundHalfEven(*seconds * 10) / 10;
        auto found = std::find_if(counts.begin(), counts.end(), [&](const Count& c) { return c.Seconds == tenths; });
        if (found == counts.end()) {
            counts.push_back({tenths, 1});
        } else {
            ++found->Frames;
        }
    }
    if (counts.empty()) {
        return {.Seconds = 0, .Label = "unknown exposure"};
    }
    const Count* most = &counts.front();
    for (const Count& count : counts) {
        if (count.Frames > most->Frames) {
            most = &count;
        }
    }
    const double x = most->Seconds;
    // From 1 s up only the label loses its decimals: 2.5 reads "2 s" (half to even) while Seconds
    // stays 2.5.
    const std::string number = x >= 1 ? culture.Format(RoundHalfEven(x), "0") : culture.Format(x, "0.#");
    return {.Seconds = x, .Label = number + " s"};
}

} // namespace halvorn
