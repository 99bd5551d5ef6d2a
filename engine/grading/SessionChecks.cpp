/*
 * Judges each frame of a session against the other frames of the same session. The checks share
 * one pattern: collect the frames that carry the needed measurement, give up when there are fewer
 * than MinSessionFrames, derive a robust yardstick from medians or percentiles, then compare each
 * frame with it. Findings go through Report or straight into Warnings, and the measured ratios are
 * stored on the frame even when nothing is reported. The checks recognise earlier findings by how
 * their texts begin, so the wording of a finding is part of the logic.
 */
#include "grading/SessionRules.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NumberCulture.h"
#include "measure/GridOps.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

namespace {

constexpr std::string_view Times = "\u00d7";

// Must match the start of the trailed-stars reason, bracket included, or RelaxSharpTrails no
// longer recognises it.
constexpr std::string_view TrailedReasonPrefix = "trailed stars (";
// A frame whose stars are already explained by the mount (or the wind) gets no second finding about their shape.
constexpr std::array<std::string_view, 4> MountPrefixes = {"trailed stars", "double stars", "smeared stars",
                                                           "tailed stars"};
// Also the opening of the text ApplyHaloGlow reports, so the two must change together.
constexpr std::string_view HaloPrefix = "halo around bright stars";

constexpr int RatioDecimals = 2;
constexpr int ShapeDecimals = 3;

// Only frames trailed by less than this share over the limit can still have sharp stars.
constexpr double RelaxableTrailShare = 1.5;

// The sharpest quarter of a session stands for its good focus, which leaves the yardstick steady
// even when many frames drifted.
constexpr double DriftBestPercentile = 25;

constexpr std::size_t SignatureLength = 12;
constexpr std::size_t SignaturePeriod = 6;
// A pattern's share of the shape noise it must exceed to count as misshapen.
constexpr double ShapeNoiseFactor = 2;

// Pairs of frames closer than this in ln FWHM say nothing about the slope of wing share against size.
constexpr double MinLogFwhmApart = 0.02;
// In units of ln wing share. Without a floor, a very even session would have a spread near 0 and
// tiny differences would count as outliers.
constexpr double MinWingSigma = 0.05;
constexpr double WingOutlierSigmas = 4;

// The spread is taken as at least this share of the clear-sky glow, for the same reason as the
// wing floor.
constexpr double HaloGlowSpreadShare = 0.05;
constexpr double HaloGlowOutlierSpreads = 4;
constexpr double HaloGlowNoises = 5;
constexpr double HaloGlowSlope = 3;

// A transparency loss below this means the frame's stars are as bright as on a clear frame.
constexpr double FewStarsClearLoss = 0.15;
constexpr double FewStarsSoftRatio = 1.1;

// A text shorter than the prefix compares as different, so no length check is needed.
bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool AnyStartsWith(const std::vector<std::string>& texts, std::string_view prefix) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return StartsWith(text, prefix); });
}

bool AnyStartsWithMountPrefix(const std::vector<std::string>& texts) {
    return std::any_of(MountPrefixes.begin(), MountPrefixes.end(),
                       [&](std::string_view prefix) { return AnyStartsWith(texts, prefix); });
}

// The median absolute deviation from a centre, as a robust sigma.
double RobustSpread(const std::vector<double>& values, double centre) {
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (const double value : values) {
        deviations.push_back(std::abs(value - centre));
    }
    // The factor scales the median deviation to a standard deviation for normally distributed
    // values; a few extreme frames hardly move it.
    return GaussianSigmaPerMad * Stats::Median(std::move(deviations));
}

// ---- Shape signatures ----
//
// A signature holds two periods of six numbers; in each period the components 0, 1, 4 and 5 change sign when the
// star pattern is turned by 180 degrees and the components 2 and 3 do not. Only the turn-sensitive part is compared.

bool TurnSensitive(std::size_t index) {
    // Index 7 has phase 1 and changes sign; index 8 has phase 2 and does not.
    const std::size_t phase = index % SignaturePeriod;
    return phase == 0 || phase == 1 || phase == 4 || phase == 5;
}

// The signature as it would read with the star pattern turned by 180 degrees. Turning twice
// restores the original.
std::vector<double> Turned(const std::vector<double>& signature) {
    std::vector<double> turned = signature;
    for (std::size_t i = 0; i < turned.size(); ++i) {
        if (TurnSensitive(i)) {
            turned[i] = -turned[i];
        }
    }
    return turned;
}

// Over the turn-sensitive indexes of a; b is at least as long.
double Dist(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (TurnSensitive(i)) {
            const double d = a[i] - b[i];
            sum += d * d;
        }
    }
    return std::sqrt(sum);
}

// Picks whichever way round lies closer to the anchor; on a tie the signature stays as it is.
std::vector<double> Align(const std::vector<double>& signature, const std::vector<double>& anchor) {
    std::vector<double> turned = Turned(signature);
    return Dist(turned, anchor) < Dist(signature, anchor) ? turned : signature;
}

// The signature closest to all the others, each of them taken either way round; the first one on ties. Every
// signature is compared with every other: the candidates are summed side by side, each sum in list order.
std::size_t AnchorSignature(const std::vector<std::vector<double>>& signatures) {
    std::vector<std::vector<double>> turned;
    turned.reserve(signatures.size());
    for (const auto& signature : signatures) {
        turned.push_back(Turned(signature));
    }
    // Each candidate writes only its own slot, so the parallel loop needs no lock, and summing in
    // list order keeps the result independent of how the work is split.
    std::vector<double> sums(signatures.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, signatures.size()), [&](const auto& range) {
        for (std::size_t c = range.begin(); c != range.end(); ++c) {
            double sum = 0;
            for (std::size_t x = 0; x < signatures.size(); ++x) {
                // Turning x instead of c gives the same distance, because both flip the same
                // components. The candidate's distance to itself is 0 and adds nothing.
                sum += std::min(Dist(signatures[c], signatures[x]), Dist(turned[x], signatures[c]));
            }
            sums[c] = sum;
        }
    });
    std::size_t anchor = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < sums.size(); ++c) {
        // The strict comparison keeps the first candidate on ties.
        if (sums[c] < best) {
            best = sums[c];
            anchor = c;
        }
    }
    return anchor;
}

std::vector<double> ReferenceSignature(const std::vector<std::vector<double>>& signatures) {
    // Needs at least one signature; ApplyShapeDeviation returns early when there is none. Aligning
    // all of them to one anchor first matters, since opposite signs from turned frames would
    // otherwise cancel in the medians.
    const std::vector<double>& anchor = signatures[AnchorSignature(signatures)];
    std::vector<std::vector<double>> aligned;
    aligned.reserve(signatures.size());
    for (const auto& signature : signatures) {
        aligned.push_back(Align(signature, anchor));
    }
    std::vector<double> reference(SignatureLength);
    std::vector<double> column(aligned.size());
    for (std::size_t i = 0; i < SignatureLength; ++i) {
        for (std::size_t k = 0; k < aligned.size(); ++k) {
            // The column is refilled completely for each component, so any reordering by the
            // median does no harm.
            column[k] = aligned[k][i];
        }
        reference[i] = Stats::Median(std::span<double>(column));
    }
    return reference;
}

// ---- Star halos ----

// The slope of ln WingShare against ln FWHM: the median over pairs far enough apart, never above 0 (larger stars
// do not have relatively more light in their wings on a clear night).
double WingSlope(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> slopes;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t j = i + 1; j < x.size(); ++j) {
            // Also keeps the division below away from 0. For ln FWHM 1.0 and 1.2 with ln wing
            // shares -1.0 and -1.3 the slope is -0.3 / 0.2 = -1.5.
            if (std::abs(x[j] - x[i]) > MinLogFwhmApart) {
                slopes.push_back((y[j] - y[i]) / (x[j] - x[i]));
            }
        }
    }
    // When all frames have nearly the same FWHM, size explains nothing and the slope is flat.
    if (slopes.empty()) {
        return 0;
    }
    return std::min(Stats::Median(std::move(slopes)), 0.0);
}

// Falls back to the background noise when there is no positive sky noise. The result can still be
// 0 or less, which the caller filters out.
double HaloGlowNoise(const FrameResult& frame) {
    return frame.SkyNoise > 0 ? frame.SkyNoise : frame.BackgroundNoise;
}

} // namespace

// Turns a trailing rejection into a warning when the stars, even along their long axis, are about
// as sharp as the session's untrailed ones. The usual FWHM comes only from measured frames below
// the trail limit, so trailed frames do not loosen their own yardstick.
void SessionRules::RelaxSharpTrails(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                    const NumberCulture& culture) {
    if (!(settings.TrailRelax > 0) || !(settings.Trail > 0)) {
        return;
    }
    std::vector<double> sharp;
    for (const FrameResult* frame : frames) {
        if (frame->Measured && frame->CoherentEllip < settings.Trail && frame->StarFwhm() > 0) {
            sharp.push_back(frame->StarFwhm());
        }
    }
    if (sharp.size() < static_cast<std::size_t>(std::max(settings.MinSessionFrames, 0))) {
        return;
    }
    const double usual = Stats::Median(std::move(sharp));
    for (FrameResult* frame : frames) {
        const double fwhm = frame->StarFwhm();
        // Only a frame with trailing as its sole reason qualifies; a second reason must keep it
        // rejected. With Trail at 0.15 the ellipticity must also stay below 0.225.
        if (frame->Reasons.size() != 1 || !StartsWith(frame->Reasons.front(), TrailedReasonPrefix) || !(fwhm > 0) ||
            !(frame->CoherentEllip < RelaxableTrailShare * settings.Trail)) {
            continue;
        }
        // An ellipticity of 0.2 and a FWHM of 3.0 px give sqrt(1.2) * 3.0 = 3.29 px. Against a
        // usual 3.0 px and TrailRelax 1.15 the bound is 3.45 px, so the frame is kept.
        const double longAxisPx = std::sqrt(1 + frame->CoherentEllip) * fwhm;
        if (!(longAxisPx < usual * settings.TrailRelax)) {
            continue;
        }
        // A copy, because clearing Reasons destroys the original text. The warning built from it
        // still begins with "trailed stars", which lets ApplyShapeDeviation see that the shape is
        // already explained.
        const std::string reason = frame->Reasons.front();
        frame->Reasons.clear();
        frame->RejectedFor = IssueClass::None;
        frame->Unusable = false;
        frame->Warnings.push_back(reason + " - kept, the stars are no softer than the session's (" +
                                  culture.Format(longAxisPx, "0.0") + " px long axis, usual " +
                                  culture.Format(usual, "0.0") + ")");
        // Other verdicts are left alone.
        if (frame->Verdict == "bad") {
            frame->Verdict = "good";
        }
    }
}

// Warns about stretches of consecutive frames that are softer than the session's best once
// altitude is allowed for. It only adds warnings and never rejects. Frames without a zenith FWHM
// are left out before the runs are counted, so they do not interrupt one.
void SessionRules::WarnFocusDrift(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                  const ZenithFunction& zenithOf, const NumberCulture& culture) {
    if (!(settings.DriftRatio > 0) || settings.DriftRun < 1) {
        return;
    }
    struct Soft {
        FrameResult* Frame;
        double Zenith;
    };
    std::vector<Soft> ordered;
    for (FrameResult* frame : frames) {
        if (const auto zenith = zenithOf(*frame)) {
            ordered.push_back({frame, *zenith});
        }
    }
    if (ordered.size() < static_cast<std::size_t>(std::max(settings.MinSessionFrames, 0))) {
        return;
    }
    // Ordinal text order: DATE-OBS texts of one session share their form, so this is time order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Soft& a, const Soft& b) {
        // Frames without a date sort first as empty text, and the stable sort keeps equal dates in
        // list order.
        return a.Frame->DateObs.value_or("") < b.Frame->DateObs.value_or("");
    });
    std::vector<double> zeniths;
    zeniths.reserve(ordered.size());
    for (const Soft& item : ordered) {
        zeniths.push_back(item.Zenith);
    }
    const double best = GridOps::Percentile(zeniths, DriftBestPercentile);
    if (!(best > 0)) {
        return;
    }
    const double softFrom = best * settings.DriftRatio;
    const auto run = static_cast<std::size_t>(settings.DriftRun);
    // Finds each unbroken run [i, j) of soft frames. With a best of 2.0 and DriftRatio 1.15 the
    // bound is 2.3, so 2.1, 2.4, 2.5, 2.6, 2.2 holds a run of three, and with DriftRun 3 all three
    // frames get the warning.
    for (std::size_t i = 0; i < ordered.size();) {
        std::size_t j = i;
        while (j < ordered.size() && ordered[j].Zenith > softFrom) {
            ++j;
        }
        if (j - i >= run) {
            for (std::size_t k = i; k < j; ++k) {
                ordered[k].Frame->Warnings.push_back(
                    "focus drift? " + std::to_string(j - i) + " frames in a row " +
                    culture.Format(ordered[k].Zenith / best, "0.00") + std::string(Times) +
                    " softer than this session's best (allowing for altitude) - check focus, or seeing worsened");
            }
        }
        // When frame i is not soft, j equals i, and without the + 1 the loop would never advance.
        i = std::max(i + 1, j);
    }
}

// Measures how far each frame's shape signature lies from the session's typical one and reports
// those too far off. Both the anchor search and the comparison accept a signature either way
// round, so a pattern turned by 180 degrees does not count as a deviation.
void SessionRules::ApplyShapeDeviation(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                       const NumberCulture& culture) {
    std::vector<FrameResult*> shaped;
    std::vector<std::vector<double>> signatures;
    for (FrameResult* frame : frames) {
        // The exact length is required because the distance and median code index both signatures
        // without further checks.
        if (frame->ShapeSignature && frame->ShapeSignature->size() == SignatureLength) {
            shaped.push_back(frame);
            signatures.push_back(*frame->ShapeSignature);
        }
    }
    // The empty test matters when MinSessionFrames is 0 or less, as the size test then lets an
    // empty list through.
    if (shaped.size() < static_cast<std::size_t>(std::max(settings.MinSessionFrames, 0)) || shaped.empty() ||
        !(settings.ShapeLimit > 0)) {
        return;
    }
    const std::vector<double> reference = ReferenceSignature(signatures);
    for (std::size_t k = 0; k < shaped.size(); ++k) {
        FrameResult& frame = *shaped[k];
        const std::vector<double> turned = Turned(signatures[k]);
        const double deviation =
            RoundDecimals(std::min(Dist(signatures[k], reference), Dist(turned, reference)), ShapeDecimals);
        frame.ShapeDeviation = deviation;
        // A noisy measurement needs a larger deviation: at a noise of 0.25, a deviation of 0.45 is
        // over the 0.4 limit but below 0.5, so it is not reported.
        const bool withinNoise = frame.ShapeNoise && deviation < ShapeNoiseFactor * *frame.ShapeNoise;
        if (!(deviation >= settings.ShapeLimit) || withinNoise || AnyStartsWithMountPrefix(frame.Reasons) ||
            AnyStartsWithMountPrefix(frame.Warnings)) {
            continue;
        }
        Report(frame, settings, IssueClass::Roundness,
               "misshapen stars - faint light around each star unlike the rest of this session (" +
                   culture.Format(deviation / settings.ShapeLimit, "0.0") + std::string(Times) +
                   " the limit) - a ghost from a mount jump, or wind?",
               false);
    }
}

// Finds frames whose stars have far more light in their wings than the session's stars of the same
// size. It fits a robust line of ln wing share against ln FWHM, so that the natural change of wing
// share with seeing is not mistaken for haze.
void SessionRules::ApplyStarHalos(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                  const NumberCulture& culture) {
    std::vector<FrameResult*> winged;
    std::vector<double> x;
    std::vector<double> y;
    for (FrameResult* frame : frames) {
        // Both values must be positive for the logarithms below.
        if (frame->WingShare && *frame->WingShare > 0 && frame->StarFwhm() > 0) {
            winged.push_back(frame);
            x.push_back(std::log(frame->StarFwhm()));
            y.push_back(std::log(*frame->WingShare));
        }
    }
    if (winged.size() < static_cast<std::size_t>(std::max(settings.MinSessionFrames, 0)) || !(settings.WingLimit > 0)) {
        return;
    }
    const double slope = WingSlope(x, y);
    std::vector<double> offsets;
    offsets.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        offsets.push_back(y[i] - slope * x[i]);
    }
    const double intercept = Stats::Median(std::move(offsets));
    std::vector<double> residuals;
    residuals.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The log of measured over expected wing share, so its exponential is the ratio: a
        // residual of 1.1 means about 3.0 times the expected light.
        residuals.push_back(y[i] - (slope * x[i] + intercept));
    }
    // Passed without a move, since the residuals are read again in the loop below.
    const double middle = Stats::Median(residuals);
    const double sigma = std::max(MinWingSigma, RobustSpread(residuals, middle));
    for (std::size_t i = 0; i < winged.size(); ++i) {
        FrameResult& frame = *winged[i];
        const double ratio = RoundDecimals(std::exp(residuals[i]), RatioDecimals);
        frame.WingRatio = ratio;
        // Both tests must hold: a large ratio, and a clear outlier in this session. For a limit of
        // 3 (ln 3 is about 1.1) and a middle near 0, the second test decides only once sigma
        // exceeds about 0.27.
        if (!(ratio >= settings.WingLimit) || !(residuals[i] - middle >= WingOutlierSigmas * sigma) ||
            AnyStartsWithMountPrefix(frame.Reasons)) {
            continue;
        }
        Report(frame, settings, IssueClass::Clouds,
               "star halos - each star a sharp core in a wide glow (" + culture.Format(ratio, "0.0") +
                   std::string(Times) +
                   " the light around it of this session's stars that size) - thin cloud, dew "
                   "or haze?",
               false);
    }
}

// Compares each frame's glow around bright stars with that of the session's clearest frames, taken
// as the 25th percentile.
void SessionRules::ApplyHaloGlow(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                 const NumberCulture& culture) {
    if (!(settings.HaloRatio > 0)) {
        return;
    }
    struct Item {
        FrameResult* Frame;
        double Value; // halo glow with the frame's dimming taken out
        double Noise;
    };
    std::vector<Item> items;
    for (FrameResult* frame : frames) {
        const double noise = HaloGlowNoise(*frame);
        if (!frame->HaloGlow || !(noise > 0)) {
            continue;
        }
        // Dimmed stars make the glow look weaker than it is: 0.08 at a transparency of 0.8 counts
        // as 0.1. A missing or non-positive transparency leaves the glow unchanged.
        const double transparency = frame->Transparency && *frame->Transparency > 0 ? *frame->Transparency : 1.0;
        items.push_back({frame, *frame->HaloGlow / transparency, noise});
    }
    if (items.size() < static_cast<std::size_t>(std::max(settings.MinSessionFrames, 0))) {
        return;
    }
    std::vector<double> values;
    values.reserve(items.size());
    for (const Item& item : items) {
        values.push_back(item.Value);
    }
    const double p25 = GridOps::Percentile(values, 25);
    const double p50 = GridOps::Percentile(values, 50);
    // The spread of the clearer half only: the cloudy frames must not widen the yardstick they are measured by.
    std::vector<double> clearer;
    for (const double value : values) {
        if (value <= p50) {
            clearer.push_back(value);
        }
    }
    // Measured around p25 and not around the half's own median, because p25 is the level the
    // excess below is taken from.
    const double spread = std::max(HaloGlowSpreadShare * std::abs(p25), RobustSpread(clearer, p25));
    const double limit = HaloGlowLimit(settings.HaloRatio);
    for (const Item& item : items) {
        FrameResult& frame = *item.Frame;
        // The noise, which is positive for each item, keeps the divisor above 0 when the clear-sky
        // glow is tiny or negative.
        const double ratio = RoundDecimals(item.Value / std::max(p25, item.Noise), RatioDecimals);
        frame.HaloGlowRatio = ratio;
        const double excess = item.Value - p25;
        // A finding must pass in ratio, against the session's spread and against the frame's own
        // noise. A frame that already has a bright-star halo finding gets only its ratio stored,
        // not a second text.
        if (!(ratio > limit) || !(excess > HaloGlowOutlierSpreads * spread) ||
            !(excess >= HaloGlowNoises * item.Noise) || AnyStartsWith(frame.Reasons, HaloPrefix) ||
            AnyStartsWith(frame.Warnings, HaloPrefix)) {
            continue;
        }
        Report(frame, settings, IssueClass::Clouds,
               "halo around bright stars (" + culture.Format(ratio, "0.0") + std::string(Times) +
                   " the glow of this session's clearest frames) - thin cloud or dew?",
               false);
    }
}

double SessionRules::HaloGlowLimit(double haloRatio) {
    // Widens the margin over 1 threefold, since the glow limit is looser than the halo ratio: 1.2
    // becomes 1.6, and 1 stays 1.
    return (haloRatio - 1) * HaloGlowSlope + 1;
}

// Looks for the likeliest cause of a low star count, in order: lost light, a bright sky, soft
// stars, and last an unexplained shortage. The caller decides that there are few stars; this
// method only needs StarRatio to be present.
void SessionRules::ReportFewStars(FrameResult& frame, const RuleSettings& settings, const NumberCulture& culture) {
    if (!frame.StarRatio) {
        return;
    }
    const std::string share = "few stars (" + culture.Format(*frame.StarRatio, "P0") + " of session)";
    // An unknown loss is treated like a real one, so only a loss measured below 0.15 leads on to
    // the other causes.
    if (!frame.TransparencyLoss || !(*frame.TransparencyLoss < FewStarsClearLoss)) {
        Report(frame, settings, IssueClass::Clouds, share + " - clouds/haze?", true);
        return;
    }
    // The stars that were found are as bright as on a clear frame: something else hides the faint ones.
    const auto sky = frame.SkyBrightness();
    if (sky && *sky > settings.BrightSkyRatio) {
        return; // the bright sky reason of the session pass covers it
    }
    // With the default limits this covers a sky above 1.5 and up to 2.0 times the darkest frames.
    if (sky && *sky > settings.BrightSkyFloor) {
        Report(frame, settings, IssueClass::BrightSky,
               share + " in a bright sky (" + culture.Format(*sky, "0.0") + std::string(Times) +
                   " the darkest frames) - moon/twilight?",
               false);
    } else if (frame.FwhmRatio && *frame.FwhmRatio >= FewStarsSoftRatio) {
        Report(frame, settings, IssueClass::Soft,
               share + ", no dimmer but softer (FWHM " + culture.Format(*frame.FwhmRatio, "0.0") + std::string(Times) +
                   " session) - seeing or focus?",
               false);
    } else {
        Report(frame, settings, IssueClass::Clouds, share + ", though those found are no dimmer - check by eye", false);
    }
}

} // namespace halvorn
