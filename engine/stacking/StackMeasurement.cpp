/*
 * Equality, pixel scale and text form of the stack records, with absent optional values printed as
 * empty text.
 */
#include "stacking/StackMeasurement.h"

#include "common/InvariantNumber.h"
#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

namespace {

std::string Optional(const std::optional<double>& value) {
    return value ? FormatRoundTrip(*value) : "";
}

} // namespace

bool StackMeasurement::operator==(const StackMeasurement& other) const {
    // Floating-point fields go through SameValue because plain == would make a record holding NaN
    // unequal to itself.
    return Label == other.Label && Frames == other.Frames && Stars == other.Stars && SameValue(Fwhm, other.Fwhm) &&
           SameValue(FwhmArcsec, other.FwhmArcsec) && SameValue(Eccentricity, other.Eccentricity) &&
           SameValue(Noise, other.Noise) && SameValue(StarSnr, other.StarSnr) && SameValue(Sky, other.Sky) &&
           FrameNames == other.FrameNames;
}

std::optional<double> StackMeasurement::PixelScale() const {
    // Both sizes must be above 0, which also rejects NaN, so callers can divide by the result. 2.4
    // arcseconds over 3 pixels gives 0.8 arcseconds per pixel.
    if (!FwhmArcsec || !(*FwhmArcsec > 0) || !(Fwhm > 0)) {
        return std::nullopt;
    }
    return *FwhmArcsec / Fwhm;
}

std::string StackMeasurement::ToString() const {
    return fmt::format("StackMeasurement {{ Label = {}, Frames = {}, Stars = {}, Fwhm = {}, FwhmArcsec = {}, "
                       "Eccentricity = {}, Noise = {}, StarSnr = {}, Sky = {}, FrameNames = {} }}",
                       Label, Frames, Stars, FormatRoundTrip(Fwhm), Optional(FwhmArcsec), Optional(Eccentricity),
                       FormatRoundTrip(Noise), FormatRoundTrip(StarSnr), FormatRoundTrip(Sky), FrameNames.size());
}

std::string StackMetric::ToString() const {
    // Better has three states in the text: "True", "False", and nothing when undecided. An absent
    // Change likewise prints as nothing.
    return fmt::format("StackMetric {{ Name = {}, Value = {}, Change = {}, Better = {} }}", Name, Value,
                       Change.value_or(""), Better ? (*Better ? "True" : "False") : "");
}

} // namespace halvorn
