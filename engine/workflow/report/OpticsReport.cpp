/*
 * Reads a rig's optical faults from the star shapes of many frames and words them for display.
 * Build picks the usable frames of one camera and scale, groups them by night, has CombineNight
 * merge each group through FieldMapper, and turns the report night's figures into notes with
 * Describe. The OpticsNight texts and colours format one table row from the same kind of figures.
 * The only state that outlives a call is the caller's NightCache, which Build prunes before
 * CombineNight reads and refills it.
 */
#include "workflow/report/OpticsReport.h"

#include "common/NumberCulture.h"
#include "measure/Elongation.h"
#include "measure/FieldMapper.h"
#include "measure/FrameResult.h"
#include "measure/Stats.h"
#include "workflow/report/ReportLoss.h"
#include "workflow/report/SessionReport.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace halvorn {

namespace {

constexpr double LargestCoherentEllipticity = 0.15;
constexpr double SameScaleTolerance = 0.02;
// The length of "yyyy-MM-dd"; Build leaves out frames with a shorter key, an empty one included.
constexpr std::size_t ShortestNightKey = 10;
constexpr int FewestFrames = 5;
constexpr std::size_t MostNights = 11;
constexpr double SideWordTilt = 0.03;
constexpr double RoundCorners = 0.01;
// In percent, unlike the tilt and corner limits above, which are fractions (0.03 is 3%).
constexpr double CommonStretchPercent = 5;
constexpr std::string_view LightGrey = "#C9D3DD";

std::string Formatted(double value, std::string_view pattern) {
    return NumberCulture::Invariant().Format(value, pattern);
}

// The scales are compared by ratio: against a reference of 1.00, a frame at 1.015 passes and one
// at 1.03 does not. When either scale is missing or not above 0, the camera name alone decides. A
// frame without a camera name matches only a reference without one.
bool SameRig(const FrameResult& frame, const std::string& camera, std::optional<double> scale) {
    if (frame.Instrument.value_or("") != camera) {
        return false;
    }
    if (scale && *scale > 0 && frame.PixelScale && *frame.PixelScale > 0) {
        return std::abs(*frame.PixelScale / *scale - 1) <= SameScaleTolerance;
    }
    return true;
}

} // namespace

// Every frame must have a Field, which is dereferenced unchecked; Build ensures it by passing only
// frames that Usable accepted.
std::optional<FieldOptics> OpticsReport::CombineNight(const std::string& night,
                                                      std::span<const FrameResult* const> frames, double medianFwhm,
                                                      std::optional<double> scale, NightCache* cache) {
    NightCache::Entry* kept = nullptr;
    if (cache != nullptr) {
        kept = &cache->m_nights[night];
        // The sizes are compared before std::equal, which would otherwise read past the end of the
        // kept shapes. Shapes are matched in order, so the same frames offered in another order
        // are combined again. A night new to the cache has an empty entry, which no non-empty list
        // of frames matches.
        const bool same = kept->MedianFwhm == medianFwhm && kept->Scale == scale &&
                          kept->Shapes.size() == frames.size() &&
                          std::equal(frames.begin(), frames.end(), kept->Shapes.begin(),
                                     [](const FrameResult* frame, const FieldShape& shape) { return *frame->Field == shape; });
        // The kept optics may be empty: a night that could not be combined is remembered too and
        // not tried again until its input changes.
        if (same) {
            return kept->Optics;
        }
        ++cache->m_combined;
    }
    std::vector<FieldShape> shapes;
    shapes.reserve(frames.size());
    for (const FrameResult* frame : frames) {
        shapes.push_back(*frame->Field);
    }
    std::optional<FieldOptics> optics = FieldMapper::Combine(shapes, medianFwhm, scale, FewestFrames);
    // Stored only after Combine has read the shapes, because they are moved into the entry.
    if (kept != nullptr) {
        *kept = {std::move(shapes), medianFwhm, scale, optics};
    }
    return optics;
}

bool OpticsReport::Usable(const FrameResult& frame) {
    return frame.Field.has_value() && frame.Measured && frame.CoherentEllip < LargestCoherentEllipticity &&
           frame.StarFwhm() > 0;
}

std::optional<OpticsReport> OpticsReport::Build(const FrameResult& reference, const std::string& night,
                                                std::span<const Item> items, NightCache* cache) {
    const std::string camera = reference.Instrument.value_or("");
    const std::optional<double> scale = reference.PixelScale;
    std::map<std::string, std::vector<const Item*>> groups;
    for (const Item& item : items) {
        // A frame without a verdict counts as kept here; it has to pass the star count test below
        // instead.
        if (item.Frame != nullptr && item.Kept.value_or(true) && Usable(*item.Frame) &&
            SameRig(*item.Frame, camera, scale) && item.Night.size() >= ShortestNightKey) {
            groups[item.Night].push_back(&item);
        }
    }
    if (cache != nullptr) {
        // The count restarts with each build, so Combined tells of the last one only.
        cache->m_combined = 0;
        // A night no longer offered leaves the cache.
        std::erase_if(cache->m_nights, [&groups](const auto& entry) { return !groups.contains(entry.first); });
    }
    std::vector<OpticsNight> rows;
    // The map goes through the nights in text order, which for "yyyy-MM-dd" keys is date order,
    // oldest first.
    for (const auto& [key, group] : groups) {
        std::vector<const FrameResult*> frames;
        for (const Item* item : group) {
            frames.push_back(item->Frame);
        }
        // One frame without a verdict puts the whole night through this test, its kept frames
        // included. With star counts of 100, 120 and 40 the median is 100, so the frame with 40
        // falls below the half of 50 and is dropped.
        if (std::any_of(group.begin(), group.end(), [](const Item* item) { return !item->Kept.has_value(); })) {
            std::vector<double> stars;
            for (const FrameResult* frame : frames) {
                stars.push_back(frame->NStars);
            }
            const double half = Stats::Median(stars) / 2;
            std::erase_if(frames, [&](const FrameResult* frame) { return frame->NStars < half; });
        }
        if (frames.empty()) {
            continue;
        }
        // Taken after the drop, so that frames with few stars do not shift the median size.
        std::vector<double> sizes;
        for (const FrameResult* frame : frames) {
            sizes.push_back(frame->StarFwhm());
        }
        const double medianFwhm = Stats::Median(sizes);
        std::optional<FieldOptics> optics = CombineNight(key, frames, medianFwhm, scale, cache);
        if (!optics) {
            continue;
        }
        rows.push_back({key, std::move(*optics), static_cast<int>(frames.size()), key == night});
    }
    // Newest first, the order the table shows and the limit on nights below relies on.
    std::reverse(rows.begin(), rows.end());
    const auto current = std::find_if(rows.begin(), rows.end(), [](const OpticsNight& row) { return row.IsCurrent; });
    if (current == rows.end()) {
        return std::nullopt;
    }
    OpticsReport report;
    // Copied before the loop below, which moves the rows out and leaves the one current points to
    // without its contents.
    report.Optics = current->Optics;
    for (OpticsNight& row : rows) {
        // Nights after the report's are skipped, so its own row is the first one added and the
        // limit of 11 leaves room for ten before it.
        if (row.Night <= night && report.Nights.size() < MostNights) {
            report.Nights.push_back(std::move(row));
        }
    }
    report.Camera = camera.empty() ? "This camera" : camera;
    if (scale && *scale > 0) {
        report.Camera += " at " + Formatted(*scale, "0.00") + "″/px";
    }
    report.Notes = Describe(report.Optics);
    return report;
}

// The list is never empty: each confirmed fault adds its note, and without one the closing "Even
// field" note is added.
std::vector<OpticsNote> OpticsReport::Describe(const FieldOptics& optics) {
    std::vector<OpticsNote> notes;
    const std::string amber(AmberColour);
    if (optics.TiltConfirmed) {
        notes.push_back({"Tilt",
                         "Stars towards the " + std::string(FieldMapper::Side(optics.TiltAngle)) + " are " +
                             Formatted(optics.Tilt * 100, "0") +
                             "% larger than on the opposite side, consistently through the night. The sensor is not "
                             "square to the light: check the camera and focuser for sag or a loose adapter, or adjust "
                             "the tilt plate.",
                         amber});
    }
    // Edges is positive when the corners' stars are larger and negative when the centre's are. The
    // second branch multiplies by -100 so that -0.08 reads as "8% larger".
    if (optics.CurvatureConfirmed && optics.Edges > 0) {
        notes.push_back({"Soft corners",
                         "The corners' stars are " + Formatted(optics.Edges * 100, "0") +
                             "% larger than the centre's: field curvature. With a flattener or reducer, its spacing "
                             "to the sensor (backfocus) is off; without one, this is the scope's own curved field.",
                         amber});
    } else if (optics.CurvatureConfirmed) {
        notes.push_back({"Soft centre",
                         "The centre's stars are " + Formatted(optics.Edges * -100, "0") +
                             "% larger than the corners': the field curves the other way from soft corners. A "
                             "flattener's or reducer's spacing to the sensor is off, or focus was found on stars away "
                             "from the centre.",
                         amber});
    }
    // Needed by both branches: as the comparison figure beside stretched corners, and as the test
    // for a stretch common to the whole frame, which is reported only when the corners are not
    // confirmed.
    const double centrePercent = Elongation::Percent(optics.CentreEllipticity);
    if (optics.CornersConfirmed) {
        notes.push_back({"Stretched corners",
                         "Corner stars are " + Formatted(Elongation::Percent(std::abs(optics.CornerStretch)), "0") +
                             "% longer than wide, stretched " +
                             (optics.CornerStretch > 0 ? "towards the centre" : "sideways, across the line to the centre") +
                             ", while the centre's are " + Formatted(centrePercent, "0") +
                             "%. That is the corrector's spacing: change it by about 0.5-1 mm and compare the next "
                             "night here. If the stretch turns the other way, you went past the right spacing.",
                         amber});
    } else if (centrePercent >= CommonStretchPercent) {
        notes.push_back({"Same stretch everywhere",
                         "Stars across the whole frame are about " + Formatted(centrePercent, "0") +
                             "% longer than wide, all the same way. That comes from guiding or wind, not from tilt or "
                             "spacing.",
                         std::string(LightGrey)});
    }
    // The centre's stretch is not part of this test, so this note can follow "Same stretch
    // everywhere".
    if (!optics.TiltConfirmed && !optics.CurvatureConfirmed && !optics.CornersConfirmed) {
        notes.push_back({"Even field",
                         "No tilt (opposite sides within " + Formatted(std::max(optics.Tilt, 0.0) * 100, "0") +
                             "%), the corners within " + Formatted(std::abs(optics.Edges) * 100, "0") +
                             "% of the centre, and corner stars as round as the centre's. Tilt and spacing look right.",
                         std::string(KeptColour)});
    }
    return notes;
}

std::string OpticsReport::Caption() const {
    return "Star size across the field, " + std::to_string(Optics.Frames) +
           " frames of this night combined. In each ninth of the frame, a line shows which way its stars stretch "
           "(longer: more), a dot that they are round.";
}

std::string OpticsReport::NightsTitle() const {
    return Camera + ", night by night";
}

// The year comes from the key, so the night that starts on 2023-12-31 is shown with 2023.
std::string OpticsNight::NightText() const {
    return SessionReport::NightLabel(Night) + " " + Night.substr(0, 4);
}

// The side is named only from 3% up: a tilt of 0.12 gives "12%" and a side, 0.02 just "2%".
std::string OpticsNight::TiltText() const {
    std::string text = Formatted(Optics.Tilt * 100, "0") + "%";
    if (Optics.Tilt >= SideWordTilt) {
        text += " " + std::string(FieldMapper::Side(Optics.TiltAngle));
    }
    return text;
}

// The sign is written by hand to get a true minus sign rather than a hyphen; the absolute value
// keeps the number from bringing a second one, so -0.08 gives "−8%".
std::string OpticsNight::EdgesText() const {
    return (Optics.Edges >= 0 ? "+" : "\u2212") + Formatted(std::abs(Optics.Edges) * 100, "0") + "%";
}

// The colour follows the confirmation, not the size: a large tilt that is not confirmed stays
// grey.
std::string OpticsNight::TiltColour() const {
    return std::string(Optics.TiltConfirmed ? AmberColour : LightGrey);
}

std::string OpticsNight::EdgesColour() const {
    return std::string(Optics.CurvatureConfirmed ? AmberColour : LightGrey);
}

std::string OpticsNight::CornersColour() const {
    return std::string(Optics.CornersConfirmed ? AmberColour : LightGrey);
}

// The sign of CornerStretch holds only the direction, positive towards the centre as in Describe,
// so the size is tested without it. Below 0.01 the direction is left out.
std::string OpticsNight::CornersText() const {
    const double stretch = std::abs(Optics.CornerStretch);
    if (stretch < RoundCorners) {
        return "round";
    }
    return Formatted(Elongation::Percent(stretch), "0") + "% " +
           (Optics.CornerStretch > 0 ? "to centre" : "sideways");
}

} // namespace halvorn
