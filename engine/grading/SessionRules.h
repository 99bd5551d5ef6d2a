#pragma once

#include "grading/Dimming.h"
#include "grading/Rig.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "measure/Glow.h"
#include "measure/IssueClass.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

    // ---- Session grading: every frame against the other frames of its session and its rig's history ----

    using Dimming = halvorn::Dimming;
    // A frame's FWHM in arcseconds with the seeing part brought back to the zenith; absent when it has none.
    using ZenithFunction = std::function<std::optional<double>(const FrameResult&)>;
    using RigFunction = std::function<Rig(const FrameResult&)>;

    // The second grading pass, after ApplyFrameVerdict of every frame: writes the session measurements and
    // findings into the frames and turns the verdict of every frame with a reason to "bad" (in a session too small
    // to be judged, only a rig-baseline reason can add one). History holds measured frames of earlier nights of the
    // same rigs; it feeds only the rig baselines and is never written. Each session's frames are judged in the
    // order of their DateObs text and path, and sessions in parallel; the caller must not touch the frames
    // meanwhile. The result depends neither on the thread count, nor on the order of the frames, nor on earlier
    // runs.
    static void Apply(std::span<FrameResult* const> frames, const RuleSettings& settings,
                      std::span<const FrameResult* const> history, const NumberCulture& culture);

    // Instrument, Object, Filter, ExpTime and night joined by U+001F; the night is the date of DateObs less 12
    // hours ("yyyy-MM-dd").
    static std::string SessionKey(const FrameResult& frame);
    // The same key with another target in place of Object (the name the user corrected it to).
    static std::string SessionKey(const FrameResult& frame, std::string_view target);
    // The evening's date of a DATE-OBS text, "yyyy-MM-dd": a time with a zone is read on this computer's clock
    // first; a text that is no date gives its first ten characters, or "" when it is shorter or missing.
    static std::string NightOf(const std::optional<std::string>& dateObs);

    // The rig of every frame that has a pixel scale above 0.
    static std::unordered_map<const FrameResult*, Rig> RigKeys(std::span<const FrameResult* const> frames);

    // For each rig, the part of the FWHM that is not seeing, arcseconds.
    static std::map<Rig, double> InstrumentFloors(std::span<const FrameResult* const> frames,
                                                  const RuleSettings& settings, const RigFunction& rigOf);

    static std::optional<double> ZenithFwhm(const FrameResult& frame, double floor);

    // RigFwhmRatio of the frames against the best their rig usually achieves (all = the frames and the history).
    static void ApplyRigBaseline(std::span<FrameResult* const> frames, std::span<const FrameResult* const> all,
                                 const RuleSettings& settings, const ZenithFunction& zenithOf, const RigFunction& rigOf,
                                 const NumberCulture& culture);

    // ---- Session checks: each takes the frames of one session in its list order ----

    // Lets through a frame rejected only as trailed whose long axis is no longer than the session's sharp stars.
    static void RelaxSharpTrails(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                 const NumberCulture& culture);
    // Warns of runs of frames, in DateObs order, softer than the session's best.
    static void WarnFocusDrift(std::span<FrameResult* const> frames, const RuleSettings& settings,
                               const ZenithFunction& zenithOf, const NumberCulture& culture);
    // Misshapen stars: the shape signature against the session's.
    static void ApplyShapeDeviation(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                    const NumberCulture& culture);
    // Star halos: the wing share against the session's stars of that size.
    static void ApplyStarHalos(std::span<FrameResult* const> frames, const RuleSettings& settings,
                               const NumberCulture& culture);
    // Stars dimmer than the session's clear frames at that altitude, per pier side.
    static void ApplyTransparency(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                  const NumberCulture& culture);
    // The dimming of every frame of one pier side of a session: unmatched frames first, then the measured ones in
    // list order. Kept with the first frame and given back while the same frames are asked again in the same
    // order with the same minimum.
    static std::vector<std::pair<FrameResult*, Dimming>> MeasureTransparency(std::span<FrameResult* const> frames,
                                                                             int minFrames);
    // Each frame's star offset to the anchor frame, directly or through its neighbours in DateObs order.
    static std::unordered_map<const FrameResult*, StarOffset> OffsetsToAnchor(std::span<FrameResult* const> frames,
                                                                              const FrameResult& anchor);
    // The median ApFlux ratio of the stars matched to the reference stars at the offset; none below 30 matches.
    static std::optional<double> MatchedFluxRatio(std::span<const Star> stars, std::span<const Star> reference,
                                                  double dy, double dx);
    // The clear-sky extinction (magnitudes per airmass) from (airmass, magnitude) pairs, near the typical k.
    static double ExtinctionSlope(std::span<const std::pair<double, double>> pairs, double typical);
    static double TypicalExtinction(std::string_view filter); // looked up on the filter text's key
    // Filter trimmed and upper-cased (invariant rules); empty when missing.
    static std::string FilterKey(const FrameResult& frame);
    // Halo glow above the session's clearest frames.
    static void ApplyHaloGlow(std::span<FrameResult* const> frames, const RuleSettings& settings,
                              const NumberCulture& culture);
    static double HaloGlowLimit(double haloRatio);
    // Explains a frame with few stars as clouds, bright sky, softness or leaves it to the eye.
    static void ReportFewStars(FrameResult& frame, const RuleSettings& settings, const NumberCulture& culture);
};

} // namespace halvorn
