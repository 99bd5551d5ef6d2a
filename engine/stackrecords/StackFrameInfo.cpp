/*
 * Makes, compares and prints the record of one input frame.
 */
#include "stackrecords/StackFrameInfo.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn {

// The fields not named keep their defaults, so Reason stays none and the weight is 1.
StackFrameInfo StackFrameInfo::NeverStarted(std::string path) {
    return StackFrameInfo{.Path = std::move(path), .Used = false, .Scale = 1};
}

// Floating-point fields go through SameValue because plain == would make two records differ
// wherever both hold NaN. A field added to the record must be added here too, or differences in it
// go unnoticed.
bool StackFrameInfo::operator==(const StackFrameInfo& other) const {
    return Path == other.Path && Used == other.Used && Reason == other.Reason && NotAligned == other.NotAligned &&
           Registration == other.Registration &&
           SameValue(Sky, other.Sky) && SameValue(Noise, other.Noise) && SameValue(Weight, other.Weight) &&
           SameValue(Scale, other.Scale) && RejectedPixels == other.RejectedPixels &&
           SameValue(PlaneSky, other.PlaneSky);
}

std::string StackFrameInfo::ToString() const {
    // A missing reason or registration prints as "none"; the doubled braces print as single ones.
    return fmt::format("StackFrameInfo {{ Path = {}, Used = {}, Reason = {}, NotAligned = {}, Registration = {}, "
                       "Sky = {}, Noise = {}, Weight = {}, Scale = {}, RejectedPixels = {}, PlaneSky = [{}] }}",
                       Path, Used, Reason.value_or("none"), NotAligned,
                       Registration ? Registration->ToString() : "none", Sky, Noise, Weight, Scale, RejectedPixels,
                       fmt::join(PlaneSky, ", "));
}

} // namespace halvorn
