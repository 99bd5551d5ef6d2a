#pragma once

#include "measure/SkyPolynomial2D.h"
#include "pictures/FitsHeader.h"
#include "stacking/FrameStacker.h"
#include "stackrecords/StackFrameInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::processor {

// What the stacker learns of one input frame, from its first start to the end of the stack.
struct Prepared {
    std::string Path{};
    std::optional<RegistrationResult> Registration{};
    std::vector<double> PlaneSky{};      // per plane before normalisation
    std::optional<std::string> Reason{}; // why the frame is left out
    bool NotAligned = false;             // the reason: too few of its stars matched the reference's
    double Sky = 0;
    double Noise = 0;
    double Weight = 1;
    double Scale = 1;
    std::int64_t RejectedPixels = 0;
    std::optional<std::vector<SkyPolynomial2D>> SkyPolynomials{}; // one per plane, once fitted
    std::optional<std::string> KeptPath{};                        // the RAW cache file of the frame
    std::shared_ptr<const FitsHeader> Header{};                   // kept with the RAW cache file
    double Exposure = 0;                                          // seconds: EXPTIME, else EXPOSURE, when above 0

    // The frame's outcome: used when registered and no reason was recorded.
    StackFrameInfo ToFrameInfo() const;

    // Numbers equal when both are NaN; the header compares as the same object.
    bool operator==(const Prepared& other) const;
    std::string ToString() const;
};

} // namespace halvorn::processor
