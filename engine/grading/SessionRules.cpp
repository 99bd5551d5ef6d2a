/*
 * Grades a single frame from its own measurements and words each finding for the user.
 * ApplyFrameVerdict wipes the frame's earlier findings, settles unmeasured and starless frames at
 * once, and otherwise runs the FrameChecks in a fixed order. Findings that can reject go through
 * SessionRules::Report, which files them as reasons or warnings according to the settings; notes
 * that must never reject are pushed straight into Warnings. The verdict is read off Reasons at the
 * end, so the order of the checks decides which kind of problem is named first.
 */
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "measure/Elongation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace halvorn {

namespace {

constexpr std::string_view NotChecked = " - not checked";
// Streaks recognises a reported jump by this prefix, so the text written in DoubleStars has to
// keep starting with it.
constexpr std::string_view DoubleStarsPrefix = "double stars";
constexpr std::string_view Degree = "\u00b0";
constexpr std::string_view Arcsec = "\u2033";

constexpr double SmearNoiseFactor = 3;
// Smears and tails are looked for only in frames whose cores are nearly at the trail limit: from this share of it.
constexpr double NearTrailShare = 0.8;
constexpr double Percent = 100;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;
constexpr double SectorDeg = 45;

// A text shorter than the prefix compares unequal, so it needs no length check.
bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The checks of the frame verdict: each reads the record's measurements and adds its finding through Report.
class FrameChecks {
public:
    // Only references are kept, so the frame, settings and culture must outlive this object.
    FrameChecks(FrameResult& frame, const RuleSettings& settings, const NumberCulture& culture)
        : m_frame(frame), m_settings(settings), m_culture(culture) {}

    void Trailed() {
        // Field rotation is tried only when the common elongation is within the limit, so a frame
        // gets at most one of the two findings. A value exactly at the limit passes.
        if (m_frame.CoherentEllip > m_settings.Trail) {
            Report(IssueClass::Roundness, true,
                   "trailed stars (" + Number(Elongation::Percent(m_frame.CoherentEllip), "0") +
                       "% longer than wide, at " + Number(m_frame.TrailAngle, "0") + std::string(Degree) +
                       SessionRules::MoffatNote(m_frame) + ")");
        } else if (m_frame.FieldRotation && *m_frame.FieldRotation > m_settings.Trail) {
            Report(IssueClass::Roundness, true,
                   "trailed stars round the centre - field rotation (" +
                       Number(Elongation::Percent(*m_frame.FieldRotation), "0") +
                       "% longer than wide towards the edges): an alt-az mount needs shorter exposures, or a "
                       "derotator");
        }
    }

    void DoubleStars() {
        // Written as a negated test so that a missing strength and one that is not a number both
        // skip the check.
        if (!(m_frame.GhostStrength && *m_frame.GhostStrength >= m_settings.GhostLimit)) {
            return;
        }
        const double offset = std::hypot(m_frame.GhostDx, m_frame.GhostDy);
        Report(IssueClass::Roundness, true,
               "double stars - the mount jumped (a copy of each star " +
                   Number(*m_frame.GhostStrength * Percent, "0.#") + "% as bright, " + Number(offset, "0") + " px " +
                   std::string(SessionRules::Direction(m_frame.GhostDx, m_frame.GhostDy)) + ")");
    }

    void Streaks() {
        // A StreakZLimit of 0 or less switches the check off. Otherwise both the significance and
        // the brightness must reach their limits, and a missing value counts as no streak.
        const bool strong = m_settings.StreakZLimit > 0 && m_frame.StreakZ &&
                            *m_frame.StreakZ >= m_settings.StreakZLimit && m_frame.StreakExcess &&
                            *m_frame.StreakExcess >= m_settings.StreakExcessLimit;
        // A jump already explains lines from the stars: the copy of each star smears into them.
        const bool jumped = std::any_of(m_frame.Reasons.begin(), m_frame.Reasons.end(), [](const std::string& reason) {
            return StartsWith(reason, DoubleStarsPrefix);
        });
        if (!strong || jumped) {
            return;
        }
        Report(IssueClass::Roundness, true,
               "streaks - every bright star has a thin line running " +
                   std::string(SessionRules::Direction(m_frame.StreakDx, m_frame.StreakDy)) + " for " +
                   Number(m_frame.StreakLength, "0") +
                   "+ px (the mount moved fast for part of the exposure: a jump or a guiding kick; " +
                   Number(*m_frame.StreakExcess * Percent, "0.##") + "% of a star's peak)");
    }

    void SmearedOrTailed() {
        const double cores = m_frame.CoherentEllip;
        const bool belowTrail = cores <= m_settings.Trail;
        // Cores above the limit were already reported by Trailed, hence belowTrail. With Trail
        // 0.5, cores 0.35 and a margin of 0.1, a smear of 0.48 is reported: its excess is 0.13 and
        // it reaches 0.8 x 0.5 = 0.4. The tail check below measures the cores themselves against
        // that 0.4, not the smear.
        if (m_frame.SmearEllip && *m_frame.SmearEllip - cores >= SessionRules::SmearMargin(m_frame, m_settings) &&
            *m_frame.SmearEllip >= NearTrailShare * m_settings.Trail && belowTrail) {
            // Passing false lets this finding reject the frame without marking it unusable.
            Report(IssueClass::Roundness, false,
                   "smeared stars - the mount moved for part of the exposure (each star " +
                       Number(Elongation::Percent(*m_frame.SmearEllip), "0") +
                       "% longer than wide with its faint light, at " + Number(m_frame.SmearAngle, "0") +
                       std::string(Degree) + "; the cores " + Number(Elongation::Percent(cores), "0") + "%)");
        } else if (m_frame.TailShift && *m_frame.TailShift >= m_settings.TailLimit &&
                   NearTrailShare * m_settings.Trail <= cores && belowTrail) {
            Report(IssueClass::Roundness, false,
                   "tailed stars - each star has a tail " +
                       std::string(SessionRules::Direction(m_frame.TailDx, m_frame.TailDy)) + " (" +
                       Number(Elongation::Percent(cores), "0") + "% longer than wide, its light " +
                       Number(*m_frame.TailShift * Percent, "0") +
                       "% of the FWHM off the peak) - wind, a guiding kick or tilt?");
        }
    }

    void FwhmLimit() {
        // A limit of 0 or less means the user set none.
        if (!(m_settings.MaxFwhm > 0)) {
            return;
        }
        const std::string limit = Number(m_settings.MaxFwhm, "0.0");
        if (m_settings.MaxFwhmInPixels) {
            const double fwhm = m_frame.StarFwhm();
            if (fwhm > m_settings.MaxFwhm) {
                Report(IssueClass::Soft, false, "FWHM " + Number(fwhm, "0.0") + " px, over the " + limit + " px limit");
            }
            return;
        }
        const auto arcsec = m_frame.FwhmArcsec();
        if (!arcsec) {
            // Pushed directly rather than through Report, so it appears whichever kinds the user
            // rejects for and never turns the frame bad.
            m_frame.Warnings.push_back(
                "FWHM limit not applied - no pixel scale in the header (set the limit in pixels)");
        } else if (*arcsec > m_settings.MaxFwhm) {
            Report(IssueClass::Soft, false,
                   "FWHM " + Number(*arcsec, "0.0") + std::string(Arcsec) + ", over the " + limit +
                       std::string(Arcsec) + " limit");
        }
    }

    // A warning only: large stars at a fine pixel scale point at seeing or focus, not at a fault of the frame.
    void SoftStars() {
        const auto arcsec = m_frame.FwhmArcsec();
        if (m_frame.PixelScale && *m_frame.PixelScale > 0 && *m_frame.PixelScale <= m_settings.SoftStarsScale &&
            arcsec && *arcsec > m_settings.SoftStarsArcsec) {
            m_frame.Warnings.push_back("soft stars (FWHM " + Number(*arcsec, "0.0") + std::string(Arcsec) +
                                       ") - seeing or focus");
        }
    }

private:
    std::string Number(double value, std::string_view pattern) const { return m_culture.Format(value, pattern); }

    // The text and the unusable flag swap places on the way to the shared rule.
    void Report(IssueClass kind, bool unusable, const std::string& text) {
        SessionRules::Report(m_frame, m_settings, kind, text, unusable);
    }

    FrameResult& m_frame;
    const RuleSettings& m_settings;
    const NumberCulture& m_culture;
};

} // namespace

void SessionRules::ApplyFrameVerdict(FrameResult& frame, const RuleSettings& settings, const NumberCulture& culture) {
    // Findings that ApplyTransparency reported for the session sit in the same lists and go too,
    // so the session pass has to run again after this one.
    frame.Reasons.clear();
    frame.Warnings.clear();
    frame.RejectedFor = IssueClass::None;
    frame.Unusable = false;
    if (!frame.Measured) {
        frame.Verdict = "unknown";
        return;
    }
    if (frame.NStars == 0) {
        // Nothing to grade, and nothing to keep whatever the user rejects for.
        frame.Verdict = "unknown";
        // Set by hand instead of through Report, which would demote the finding to a warning under
        // some settings. RejectedFor therefore stays None although there is a reason.
        frame.Unusable = true;
        frame.Reasons.push_back("no stars detected - overcast, dew or a covered scope?");
        return;
    }
    FrameChecks checks(frame, settings, culture);
    // DoubleStars must come before Streaks, which searches Reasons for the jump.
    checks.Trailed();
    checks.DoubleStars();
    checks.Streaks();
    checks.SmearedOrTailed();
    checks.FwhmLimit();
    checks.SoftStars();
    frame.Verdict = frame.Reasons.empty() ? "good" : "bad";
}

void SessionRules::Report(FrameResult& frame, const RuleSettings& settings, IssueClass kind, const std::string& text,
                          bool unusable) {
    // A finding demoted here leaves RejectedFor and Unusable alone, even when the caller passed
    // unusable as true.
    if (!Overlaps(kind, settings.RejectFor)) {
        frame.Warnings.push_back(text + std::string(NotChecked));
        return;
    }
    // Has to be tested before the push below, or the list would never be empty and RejectedFor
    // never set.
    if (frame.Reasons.empty()) {
        frame.RejectedFor = kind;
    }
    frame.Reasons.push_back(text);
    // Only ever raised here, so a later, milder finding cannot make an unusable frame usable
    // again.
    if (unusable) {
        frame.Unusable = true;
    }
}

double SessionRules::SmearMargin(const FrameResult& frame, const RuleSettings& settings) {
    // With a floor of 0.05, a noise of 0.02 gives 3 x 0.02 = 0.06, while a noise of 0.01 leaves
    // the floor in force.
    return std::max(settings.SmearMarginFloor, SmearNoiseFactor * frame.SmearNoise.value_or(0));
}

std::string_view SessionRules::Direction(double dx, double dy) {
    static constexpr std::array<std::string_view, 8> Words = {"right", "up-right",  "up",   "up-left",
                                                              "left",  "down-left", "down", "down-right"};
    // atan2 gives -180 to 180 degrees; adding 360 before the remainder keeps the angle from going
    // negative. For dx 1 and dy -1, -45 becomes 315, which is sector 7, "down-right".
    const double b = std::fmod(std::atan2(dy, dx) * DegreesPerRadian + 360, 360.0);
    // 22.5 degrees is 0.5 sectors and rounds to 0, "right"; 67.5 is 1.5 and rounds to 2, "up".
    const double sector = std::nearbyint(b / SectorDeg); // halves to even
    // Must precede the cast below, since converting a NaN to an integer is undefined.
    if (std::isnan(sector)) {
        return Words[0];
    }
    // Angles above 337.5 degrees round to sector 8, which the remainder wraps back to "right".
    return Words[static_cast<std::size_t>(static_cast<int>(sector) % static_cast<int>(Words.size()))];
}

std::string SessionRules::MoffatNote(const FrameResult& frame) {
    if (!(frame.MoffatEccentricity && *frame.MoffatEccentricity > 0)) {
        return "";
    }
    // Starts with a semicolon because Trailed appends it inside its own parentheses, after the
    // angle.
    return "; eccentricity " + NumberCulture::Invariant().Format(*frame.MoffatEccentricity, "0.00");
}

} // namespace halvorn
