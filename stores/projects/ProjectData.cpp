/*
 * Compares, names and prints the record that "project.json" is read into and written from.
 * Equality goes member by member by hand, so that the two noise numbers can pass through
 * SameNumber, while the printed form is only an extract, its date spelled by DateText.
 */
#include "stores/projects/ProjectData.h"

#include "stores/LocalTimeText.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

namespace halvorn::app {

namespace {

// NaN never equals itself, so with a plain == a record without a noise value would differ from its
// own copy. NaN against 0.02 is still a difference.
bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::string DateText(const ProjectDate& date) {
    return date ? RoundTripLocalTime(*date) : std::string(ZeroDateText);
}

} // namespace

std::string ProjectData::PictureFile() const {
    return HasStars ? "starless.fits" : "picture.fits";
}

// A new field has to be added here by hand, or a difference in it goes unnoticed. Both dates
// default to the current time, so two fresh records can differ in them alone.
bool ProjectData::operator==(const ProjectData& other) const {
    return Name == other.Name && Kind == other.Kind && Title == other.Title && Detail == other.Detail &&
           FileStem == other.FileStem && Created == other.Created && Saved == other.Saved &&
           FitFullResolution == other.FitFullResolution && SameNumber(SkyNoise, other.SkyNoise) &&
           SameNumber(SkyNoisePeak, other.SkyNoisePeak) && HasStars == other.HasStars &&
           StarsFromThis == other.StarsFromThis && StarsFrom == other.StarsFrom &&
           PictureCorrected == other.PictureCorrected && StarsCorrected == other.StarsCorrected &&
           SkyLook == other.SkyLook &&
           StarsLook == other.StarsLook && BaseSkyLook == other.BaseSkyLook && BaseStarsLook == other.BaseStarsLook &&
           Steps == other.Steps && StepTimes == other.StepTimes && StepData == other.StepData &&
           FrameOn == other.FrameOn &&
           FrameStyle == other.FrameStyle &&
           FrameTitle == other.FrameTitle && FrameSubtitle == other.FrameSubtitle && Inputs == other.Inputs;
}

std::string ProjectData::ToString() const {
    return fmt::format("ProjectData {{ Name = {}, Kind = {}, Title = {}, Saved = {}, HasStars = {}, Steps = [{}], "
                       "Frame = ({}, {}), Inputs = [{}] }}",
                       Name, Kind, Title, DateText(Saved), HasStars ? "True" : "False", fmt::join(Steps, ", "),
                       FrameOn ? "On" : "Off", FrameStyle, fmt::join(Inputs, ", "));
}

} // namespace halvorn::app
