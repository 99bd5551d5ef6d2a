#pragma once

#include "measure/FrameResult.h"
#include "measure/IssueClass.h"
#include "measure/RuleSettings.h"

#include <string>
#include <string_view>

namespace halvorn {

struct NumberCulture;

// The grading rules. A finding is a reason (in Reasons: the frame is "bad") or a warning (in Warnings: the verdict
// stays); which kinds of problem reject is the user's choice (RuleSettings::RejectFor), and a finding of another
// kind becomes a warning ending in " - not checked". Grading never fails: a missing measurement only skips the
// checks that need it. Every rule is a function of its arguments and writes only the record it is given.
//
// Numbers in the texts are written in the given culture (the user's, in the program), except the eccentricity of
// MoffatNote, which is always culture-free.
struct SessionRules {
    // Grades one frame by its own measurements, rebuilding Verdict, Reasons, Warnings, RejectedFor and Unusable
    // from scratch, so it can run again whenever the thresholds change. Checks, in order: no stars, trailed stars
    // (or field rotation), double stars, streaks, smeared or tailed stars, the user's FWHM limit, soft stars.
    static void ApplyFrameVerdict(FrameResult& frame, const RuleSettings& settings, const NumberCulture& culture);

    // Records one finding: a reason when the kind is one the settings reject for (the first reason sets
    // RejectedFor; an unusable one sets Unusable), otherwise the text + " - not checked" as a warning.
    static void Report(FrameResult& frame, const RuleSettings& settings, IssueClass kind, const std::string& text,
                       bool unusable);

    // The smallest excess of the smear ellipticity over the cores' that counts as smeared: the larger of
    // SmearMarginFloor and 3 x SmearNoise (a missing noise counting as 0).
    static double SmearMargin(const FrameResult& frame, const RuleSettings& settings);

    // The direction word of a vector in the picture's rows and columns: "right", "up-right", "up", "up-left",
    // "left", "down-left", "down" or "down-right" (positive dx is right, positive dy up), each sector 45 degrees
    // wide around its direction, an exact half-way angle going to the even sector. Not a number gives "right".
    static std::string_view Direction(double dx, double dy);

    // "; eccentricity " and the Moffat eccentricity with two decimals (culture-free) when it is above 0; else "".
    static std::string MoffatNote(const FrameResult& frame);
};

} // namespace halvorn
