#pragma once

#include "common/NumberCulture.h"
#include "stackrecords/FramePassSteps.h"
#include "stackrecords/StackOptions.h"

#include <span>
#include <string>

namespace halvorn {

// The first pass of a stack over its frames, on either back end: each frame read, calibrated, measured, registered
// onto the reference, scaled, weighed and added, or left out with its reason. The steps' work is the back end's; the
// order of the steps, the reasons and the rules (the reference's star floor, the dimming limit, the weights) are
// this pass's alone.
class FramePass {
public:
    // The stars a reference needs for the others to be registered to it, whatever the matches a registration needs.
    static constexpr int FewestReferenceStars = 12;

    // Everything given outlives the pass.
    FramePass(FramePassSteps& steps, std::span<const std::string> paths, const StackOptions& options,
              const NumberCulture& culture);

    // Goes through the frames in this order, the reference first.
    void Run(std::span<const int> order);

private:
    void Frame(int frame, int position);
    void LeaveOut(int frame, FrameLeftOut left);

    FramePassSteps& m_steps;
    std::span<const std::string> m_paths;
    const StackOptions& m_options;
    const NumberCulture& m_culture;
    FrameShape m_referenceShape{};
    FrameLook m_referenceLook{};
    int m_skipped = 0;
};

} // namespace halvorn
