/*
 * Puts a progress report into words; ToString takes its phase from PhaseText, so a graphics-card
 * run shows there only as the "(GPU)" suffix.
 */
#include "stackrecords/StackProgress.h"

#include <fmt/format.h>

namespace halvorn {

std::string StackProgress::PhaseText() const {
    const char* pass = Phase == Pass::Rejecting ? "Rejecting outliers" : "Calibrating and aligning";
    return OnGpu ? fmt::format("{} (GPU)", pass) : std::string(pass);
}

std::string StackProgress::ToString() const {
    return fmt::format("StackProgress {{ Phase = {}, Done = {}, Total = {}, Skipped = {} }}", PhaseText(), Done, Total,
                       Skipped);
}

} // namespace halvorn
