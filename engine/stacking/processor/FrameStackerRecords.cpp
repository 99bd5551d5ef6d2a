/*
 * Gives the records of one frame their text forms, and Prepared also its equality and its
 * conversion to the StackFrameInfo that FrameStackerRun::Finish puts into the result. None of
 * these functions changes its record. The texts only say whether pictures, planes and headers are
 * there, so printing never touches pixels.
 */
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"
#include "stacking/processor/FrameStackerPrepared.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn::processor {

// Planes is tested before its size is read, so a record without planes prints "none" instead of
// following a null pointer.
std::string Loaded::ToString() const {
    return fmt::format("Loaded {{ Planes = {}, Luminance = {}, Width = {}, Height = {}, Detect = {} }}",
                       Planes ? fmt::format("{} planes", Planes->size()) : "none", Luminance ? "plane" : "none", Width,
                       Height, Detect ? "picture" : "none");
}

std::string Opening::ToString() const {
    return fmt::format("Opening {{ Image = {}, Width = {}, Height = {}, Mosaic = {}, Kept = {}, Error = {} }}",
                       Image ? "picture" : "none", Width, Height, Mosaic, Kept.value_or("none"),
                       Error ? "failure" : "none");
}

// A frame that has a registration but also a reason is reported with Used false, and both entries
// are still passed on.
StackFrameInfo Prepared::ToFrameInfo() const {
    return StackFrameInfo{.Path = Path,
                          .Used = Registration.has_value() && !Reason.has_value(),
                          .Reason = Reason,
                          .NotAligned = NotAligned,
                          .Registration = Registration,
                          .Sky = Sky,
                          .Noise = Noise,
                          .Weight = Weight,
                          .Scale = Scale,
                          .RejectedPixels = RejectedPixels,
                          .PlaneSky = PlaneSky};
}

// Plain == would make a record with a NaN noise differ from its own copy, so the numbers go
// through SameValue. Header is compared by pointer: two headers with equal contents but separate
// objects make the records differ.
bool Prepared::operator==(const Prepared& other) const {
    return Path == other.Path && Registration == other.Registration && SameValue(PlaneSky, other.PlaneSky) &&
           Reason == other.Reason && NotAligned == other.NotAligned && SameValue(Sky, other.Sky) && SameValue(Noise, other.Noise) &&
           SameValue(Weight, other.Weight) && SameValue(Scale, other.Scale) && RejectedPixels == other.RejectedPixels &&
           SkyPolynomials == other.SkyPolynomials && KeptPath == other.KeptPath && Header == other.Header &&
           SameValue(Exposure, other.Exposure);
}

std::string Prepared::ToString() const {
    return fmt::format("Prepared {{ Path = {}, Registration = {}, PlaneSky = [{}], Reason = {}, Sky = {}, Noise = {}, "
                       "Weight = {}, Scale = {}, RejectedPixels = {}, SkyPolynomials = {}, KeptPath = {}, "
                       "Header = {}, Exposure = {} }}",
                       Path, Registration ? Registration->ToString() : "none", fmt::join(PlaneSky, ", "),
                       Reason.value_or("none"), Sky, Noise, Weight, Scale, RejectedPixels,
                       SkyPolynomials ? fmt::format("{} planes", SkyPolynomials->size()) : "none",
                       KeptPath.value_or("none"), Header ? "kept" : "none", Exposure);
}

} // namespace halvorn::processor
