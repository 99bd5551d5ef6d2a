#pragma once

#include "measure/IssueClass.h"

#include <string>

namespace halvorn {

// The thresholds every grading rule reads. A default-built record holds the built-in defaults; a grading run gets
// its own record, with the screening profile's values and the user's choice of problems that reject written over
// the defaults (see ScreeningThresholds::ToRuleSettings). Ratios are plain factors, limits on ellipticities and
// strengths are fractions, angles are degrees.
struct RuleSettings {
    double Trail = 0.15;                    // largest coherent ellipticity that is not trailed; base of smear and tail
    double TrailRelax = 1.15;               // keep a trailed frame whose long axis is below this x the session FWHM
    double GhostLimit = 0.01;               // smallest ghost strength that rejects as double stars
    double SmearMarginFloor = 0.045;        // smallest smear margin (ellipticity)
    double TailLimit = 0.15;                // smallest tail shift (fraction of the FWHM) that rejects as tailed stars
    double StreakZLimit = 20.0;             // smallest streak significance that rejects; <= 0 switches it off
    double StreakExcessLimit = 0.0005;      // smallest streak excess (fraction of a star's peak) that rejects
    double ShapeLimit = 0.4;                // smallest shape deviation that rejects as misshapen; <= 0 switches it off
    double WingLimit = 3.0;                 // smallest wing ratio that rejects as star halos; <= 0 switches it off
    double GlowWarning = 0.2;               // cloud glow above this gives a warning
    double SessionFwhmRatio = 1.3;          // FWHM ratio to the session above which stars are bloated
    double FewStarsRatio = 0.5;             // star-count ratio to the session below which there are few stars
    double BrightSkyRatio = 2.0;            // sky brightness ratio above which the sky is bright
    double FewStarsBrightSkyRatio = 0.65;   // upper star-count ratio of the few-stars-in-a-bright-sky rule
    double DimmerStars = 0.2;               // transparency loss (fraction) above which stars are dimmer; <= 0 is off
    double HaloRatio = 1.2;                 // halo ratio limit and base of the halo glow limit; <= 0 is off
    double BrightSkyFloor = 1.5;            // lower sky brightness ratio of the few-stars-in-a-bright-sky rules
    double InstrumentFloorFraction = 0.6;   // an instrument's seeing floor as a fraction of its 10th-percentile FWHM
    double MinAltitude = 20.0;              // degrees; frames below are rejected for low altitude; <= 0 is off
    double SoftStarsArcsec = 6.5;           // arcseconds; FWHM above it gives the soft stars warning
    double MaxFwhm = 0.0;                   // the user's FWHM limit (unit by MaxFwhmInPixels); 0 is off
    double SoftStarsScale = 2.0;            // arcseconds per pixel; the soft stars warning needs this scale or finer
    double RigSoftRatio = 1.6;              // FWHM ratio to the rig's best above which a frame is soft; <= 0 is off
    double DriftRatio = 1.15;               // focus drift factor over the session's best; <= 0 is off
    IssueClass RejectFor = IssueClass::All; // the kinds of problem that reject; the others only warn
    int MinSessionFrames = 5;               // frames a session (or a pier side of it) needs to be graded as one
    int MinRigFrames = 20;                  // usable frames a rig needs before its baseline is used
    int MinFilterFrames = 10;               // frames a filter of a rig needs for its own FWHM factor
    int DriftRun = 3;                       // consecutive soft frames that make a focus drift; < 1 is off
    bool MaxFwhmInPixels = false;           // MaxFwhm is in pixels; otherwise in arcseconds

    bool operator==(const RuleSettings&) const = default;

    std::string ToString() const;
};

} // namespace halvorn
