/*
 * Prints a whole settings record on one line as name and value pairs.
 */
#include "grading/RuleSettings.h"

#include <fmt/format.h>

namespace halvorn {

std::string RuleSettings::ToString() const {
    // Placeholders and arguments are paired by position alone, so a new field must go in at the
    // same place in both lists; swapping two numbers would still compile and print them under the
    // wrong names. The doubled braces print as single ones. The IssueClass text needs the
    // halvorn:: qualifier, because inside this member the plain name ToString finds the member
    // function first.
    return fmt::format("RuleSettings {{ Trail = {}, TrailRelax = {}, GhostLimit = {}, SmearMarginFloor = {}, "
                       "TailLimit = {}, StreakZLimit = {}, StreakExcessLimit = {}, ShapeLimit = {}, WingLimit = {}, "
                       "GlowWarning = {}, SessionFwhmRatio = {}, FewStarsRatio = {}, BrightSkyRatio = {}, "
                       "FewStarsBrightSkyRatio = {}, DimmerStars = {}, HaloRatio = {}, BrightSkyFloor = {}, "
                       "InstrumentFloorFraction = {}, MinAltitude = {}, SoftStarsArcsec = {}, MaxFwhm = {}, "
                       "SoftStarsScale = {}, RigSoftRatio = {}, DriftRatio = {}, RejectFor = {}, "
                       "MinSessionFrames = {}, MinRigFrames = {}, MinFilterFrames = {}, DriftRun = {}, "
                       "MaxFwhmInPixels = {} }}",
                       Trail, TrailRelax, GhostLimit, SmearMarginFloor, TailLimit, StreakZLimit, StreakExcessLimit,
                       ShapeLimit, WingLimit, GlowWarning, SessionFwhmRatio, FewStarsRatio, BrightSkyRatio,
                       FewStarsBrightSkyRatio, DimmerStars, HaloRatio, BrightSkyFloor, InstrumentFloorFraction,
                       MinAltitude, SoftStarsArcsec, MaxFwhm, SoftStarsScale, RigSoftRatio, DriftRatio,
                       halvorn::ToString(RejectFor), MinSessionFrames, MinRigFrames, MinFilterFrames, DriftRun,
                       MaxFwhmInPixels);
}

} // namespace halvorn
