#pragma once

#include "grading/RuleSettings.h"
#include "measure/IssueClass.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvorn {

// The grading thresholds a screening profile chooses: the part of RuleSettings the user controls by picking or
// saving a profile. A default-built record holds the values a new profile starts with (note HaloRatio 1.3, not
// the 1.2 of "Balanced").
struct ScreeningThresholds {
    double Trail = 0.15;            // elongation limit as an ellipticity
    double GlowWarning = 0.2;       // cloud-glow level that flags a frame
    double MinAltitude = 20;        // degrees; 0 or less means no altitude limit
    double DimmerStarsPercent = 20; // star brightness loss against the session's clear frames, percent
    double RigSoftRatio = 1.6;      // FWHM ratio to the rig's best above which a frame is soft; 0 or less is off
    double SessionFwhmRatio = 1.3;  // FWHM ratio to the session above which a frame is soft
    double HaloRatio = 1.3;         // how many times wider than usual bright-star halos may be
    double MaxFwhm = 0;             // absolute FWHM limit; 0 or less means none
    bool MaxFwhmInPixels = false;   // MaxFwhm is in pixels; otherwise in arcseconds

    bool operator==(const ScreeningThresholds&) const = default;

    std::string ToString() const;

    // Grading settings with these thresholds and the given kinds of problem rejecting; every other field keeps
    // its default. The brightness loss goes over as a fraction.
    RuleSettings ToRuleSettings(IssueClass rejectFor = IssueClass::All) const;
};

// A screening profile that ships with the program.
struct BuiltInScreening {
    std::string_view Name;        // the name it is stored and selected under
    std::string_view Label;       // the name lists show
    std::string_view Description; // the fixed text that explains it
    ScreeningThresholds Thresholds;
};

// "Perfect", "Balanced" and "Permissive", in that order. "Balanced" is the default profile.
std::span<const BuiltInScreening> BuiltInScreenings();

// The built-in profile with exactly this name (case-sensitive), or none.
std::optional<BuiltInScreening> FindBuiltInScreening(std::string_view name);

} // namespace halvorn
