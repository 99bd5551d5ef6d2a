/*
 * Holds the table of built-in screening profiles and turns a profile's thresholds into the
 * settings the grading rules read. A profile is found by name in the table, and ToRuleSettings
 * then copies its thresholds over a default-built RuleSettings. The table has static storage, so
 * views into it stay valid for the whole run.
 */
#include "grading/ScreeningThresholds.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace halvorn {

namespace {

constexpr double PercentPerFraction = 100;

// The descriptions repeat the numbers below them, so change both together. The elongation
// percentages agree with sqrt((1 + e) / (1 - e)) for the ellipticity e in Trail: 0.15 gives 1.163,
// the "16% longer than wide" of Balanced. MaxFwhm is not set in the entries, so it keeps its
// default 0 and no absolute limit applies.
constexpr std::array<BuiltInScreening, 3> BuiltIns{{
    {"Perfect",
     "Perfect only",
     "Perfect only - reject stars over 8% longer than wide, stars 4% dimmer than the session's clear frames or "
     "bright-star halos 1.15\u00d7 wider, stars 1.2\u00d7 softer than the session or 1.25\u00d7 than the rig's "
     "best, or below 30\u00b0 altitude. Strict; expect a high reject rate.",
     {.Trail = 0.08,
      .GlowWarning = 0.15,
      .MinAltitude = 30,
      .DimmerStarsPercent = 4,
      .RigSoftRatio = 1.25,
      .SessionFwhmRatio = 1.2,
      .HaloRatio = 1.15}},
    {"Balanced",
     "Balanced (default)",
     "Balanced (default) - reject oval stars (over 16% longer than wide), stars 20% dimmer than the session's "
     "clear frames (cloud) or bright-star halos 1.2\u00d7 wider, stars 1.3\u00d7 softer than the session or "
     "1.6\u00d7 than the rig's best, or frames below 20\u00b0 altitude.",
     {.Trail = 0.15,
      .GlowWarning = 0.2,
      .MinAltitude = 20,
      .DimmerStarsPercent = 20,
      .RigSoftRatio = 1.6,
      .SessionFwhmRatio = 1.3,
      .HaloRatio = 1.2}},
    {"Permissive",
     "Permissive",
     "Permissive - reject only clear failures: stars over 22% longer than wide, stars 30% dimmer or halos "
     "1.6\u00d7 wider. The altitude and rig-softness checks are off.",
     {.Trail = 0.2,
      .GlowWarning = 0.35,
      .MinAltitude = 0,
      .DimmerStarsPercent = 30,
      .RigSoftRatio = 0,
      .SessionFwhmRatio = 1.5,
      .HaloRatio = 1.6}},
}};

} // namespace

std::string ScreeningThresholds::ToString() const {
    return fmt::format("ScreeningThresholds {{ Trail = {}, GlowWarning = {}, MinAltitude = {}, "
                       "DimmerStarsPercent = {}, RigSoftRatio = {}, SessionFwhmRatio = {}, HaloRatio = {}, "
                       "MaxFwhm = {}, MaxFwhmInPixels = {} }}",
                       Trail, GlowWarning, MinAltitude, DimmerStarsPercent, RigSoftRatio, SessionFwhmRatio, HaloRatio,
                       MaxFwhm, MaxFwhmInPixels);
}

RuleSettings ScreeningThresholds::ToRuleSettings(IssueClass rejectFor) const {
    // Starts from the built-in defaults, so a threshold added to the profile has no effect on
    // grading until it is copied here as well.
    RuleSettings settings;
    settings.Trail = Trail;
    settings.GlowWarning = GlowWarning;
    settings.MinAltitude = MinAltitude;
    // Percent to fraction: 20 becomes 0.2.
    settings.DimmerStars = DimmerStarsPercent / PercentPerFraction;
    settings.RigSoftRatio = RigSoftRatio;
    settings.SessionFwhmRatio = SessionFwhmRatio;
    settings.HaloRatio = HaloRatio;
    settings.MaxFwhm = MaxFwhm;
    settings.MaxFwhmInPixels = MaxFwhmInPixels;
    settings.RejectFor = rejectFor;
    return settings;
}

std::span<const BuiltInScreening> BuiltInScreenings() {
    return BuiltIns;
}

std::optional<BuiltInScreening> FindBuiltInScreening(std::string_view name) {
    const auto found = std::find_if(BuiltIns.begin(), BuiltIns.end(), [&](const auto& p) { return p.Name == name; });
    // Gives back a copy of the entry; its texts still point at string literals, so they outlive
    // the copy.
    return found == BuiltIns.end() ? std::nullopt : std::optional(*found);
}

} // namespace halvorn
