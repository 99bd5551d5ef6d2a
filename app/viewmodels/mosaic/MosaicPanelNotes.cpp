/*
 * Builds the short texts by which the panel list describes and compares its panels. The first
 * three functions format one panel alone; the noise and distance notes need the whole list and
 * return one note per panel in the same order, empty where there is nothing to compare. Panel
 * numbers in the texts are list positions plus one, so the notes must be built again when the list
 * changes or is reordered.
 */
#include "viewmodels/mosaic/MosaicPanelNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include <fmt/format.h>

namespace halvorn::app::MosaicPanelNotes {

namespace {

constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;

// Compares the bounds only, not the outlines; bounds that just touch count as meeting.
bool BoundsMeet(const MosaicPanel& a, const MosaicPanel& b) {
    return a.BoundsX0 <= b.BoundsX1 && b.BoundsX0 <= a.BoundsX1 && a.BoundsY0 <= b.BoundsY1 && b.BoundsY0 <= a.BoundsY1;
}

} // namespace

std::string FramesText(int frameCount, double totalExposureSeconds, const NumberCulture& culture) {
    if (frameCount < 1) {
        return "";
    }
    std::string text = fmt::format(" · {} frame{}", frameCount, frameCount == 1 ? "" : "s");
    if (totalExposureSeconds > 0 && std::isfinite(totalExposureSeconds)) {
        // The cap keeps the product at 9.0e18, just under the 64-bit limit of about 9.22e18; a
        // larger value would make the cast undefined.
        const auto ticks = static_cast<std::int64_t>(std::min(totalExposureSeconds, 9.0e11) * TicksPerSecond);
        // From one hour on, the minutes are cut: 5400 s reads "1h 30m" and 3659 s "1h 00m". Below
        // that they are rounded, but never to 0: 20 s reads "1 min" and 3599 s "60 min".
        if (ticks >= TicksPerHour) {
            text += fmt::format(" · {}h {:02}m", ticks / TicksPerHour, (ticks % TicksPerHour) / TicksPerMinute);
        } else {
            const double minutes = std::max(1.0, std::nearbyint(static_cast<double>(ticks) / TicksPerMinute));
            text += " · " + culture.Format(minutes, "0") + " min";
        }
    }
    return text;
}

std::string SizeText(const MosaicPanel& panel, const NumberCulture& culture) {
    // `FramesText` brings its own leading separator, so a panel without frames ends cleanly after
    // "RGB" or "Mono".
    return fmt::format("{}×{} px · {}{}", panel.Width, panel.Height, panel.PlaneCount == 3 ? "RGB" : "Mono",
                       FramesText(panel.FrameCount, panel.TotalExposure, culture));
}

std::string SolveBadge(const MosaicPanel& panel, const NumberCulture& culture) {
    if (!panel.IsSolved()) {
        return fmt::format("{} stars", panel.Stars.size());
    }
    return "RA " + culture.Format(panel.Plate->RaDeg, "0.00") + "° Dec " +
           culture.Format(panel.Plate->DecDeg, "+0.00;-0.00;+0.00") + "° (" +
           culture.Format(panel.Plate->PixelScaleArcsec, "0.00") + "″/px)";
}

// Noise values from different exposures can't be compared directly, so each is first scaled to a
// common exposure, and the panels are then measured against the quietest.
std::vector<std::string> NoiseNotes(std::span<const std::shared_ptr<MosaicPanel>> panels,
                                    const NumberCulture& culture) {
    std::vector<double> exposures;
    for (const auto& panel : panels) {
        if (panel->ExposurePerFrame() > 0) {
            exposures.push_back(panel->ExposurePerFrame());
        }
    }
    std::sort(exposures.begin(), exposures.end());
    // The middle exposure, the upper one for an even count: 30 and 300 give 300. With fewer than
    // two known exposures it is 0, which turns the scaling off.
    const double reference = exposures.size() >= 2 ? exposures[exposures.size() / 2] : 0;

    std::vector<std::string> notes(panels.size());
    std::vector<std::pair<std::size_t, double>> kept;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const double exposure = panels[i]->ExposurePerFrame();
        // With a reference of 300 s, a 30 s panel is scaled by 10, so a noise of 5 counts as 50. A
        // panel without an exposure keeps its noise as it is.
        const double scale = reference > 0 && exposure > 0 ? reference / exposure : 1;
        const double noise = panels[i]->Noise * scale;
        if (noise > 0) {
            // The list position travels with the value, because panels without noise are left out
            // here and the indexes of `kept` no longer match the panels.
            kept.emplace_back(i, noise);
        }
    }
    if (kept.empty()) {
        return notes;
    }
    const auto best =
        std::min_element(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const double quietest = best->second;
    const std::size_t bestPosition = best->first;
    for (const auto& [position, noise] : kept) {
        std::string note = "sky noise " + culture.Format(noise, "0.#");
        if (kept.size() > 1) {
            const MosaicPanel& panel = *panels[position];
            const double ratio = noise / quietest;
            const double exposure = panel.ExposurePerFrame();
            // A panel at least 25% noisier is not warned about when its frames last a third of the
            // reference or less; its higher noise is put down to the short frames.
            if (ratio >= 1.25 && reference > 0 && exposure > 0 && exposure <= reference / 3) {
                note += " · short frames (" + culture.Format(exposure, "0.#") + " s, scaled ×" +
                        culture.Format(reference / exposure, "0.#") + " to match): for a bright core";
            } else if (ratio >= 1.25) {
                note =
                    "⚠ " + note + " · " + culture.Format(ratio, "0.0") + fmt::format("× panel #{}", bestPosition + 1);
                if (panel.FrameCount > 0) {
                    // Noise falls with the square root of the frame count, so the ratio is
                    // squared: 40 frames at 1.5 times the noise need 40 × 2.25 = 90 in total, not
                    // 90 more.
                    note += fmt::format(" · about {} frames to match",
                                        static_cast<long long>(std::ceil(panel.FrameCount * ratio * ratio)));
                }
            }
        }
        notes[position] = std::move(note);
    }
    return notes;
}

std::vector<std::string> DistanceNotes(std::span<const std::shared_ptr<MosaicPanel>> panels,
                                       const NumberCulture& culture) {
    std::vector<std::string> notes(panels.size());
    if (panels.size() < 2) {
        return notes;
    }
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const MosaicPanel& panel = *panels[i];
        if (!panel.IsSolved()) {
            continue;
        }
        std::optional<std::size_t> nearest;
        double nearestDistance = 0;
        bool overlaps = false;
        for (std::size_t j = 0; j < panels.size(); ++j) {
            const MosaicPanel& other = *panels[j];
            if (j == i || !other.IsSolved()) {
                continue;
            }
            // Gathered over all solved panels, not just the nearest: the warning appears only when
            // the bounds of none of them meet this panel's.
            overlaps = overlaps || BoundsMeet(panel, other);
            const double distance =
                AngularSeparationDeg(panel.Plate->RaDeg, panel.Plate->DecDeg, other.Plate->RaDeg, other.Plate->DecDeg);
            // On equal distances the strict comparison keeps the panel with the lower number.
            if (!nearest || distance < nearestDistance) {
                nearest = j;
                nearestDistance = distance;
            }
        }
        if (nearest) {
            notes[i] = (overlaps ? "" : "⚠ No overlap · ") + culture.Format(nearestDistance, "0.00") +
                       fmt::format("° from #{}", *nearest + 1);
        }
    }
    return notes;
}

// Spherical law of cosines, in degrees both ways. The cosine takes care of the wrap at 360: right
// ascensions 350 and 10 on the equator are 20° apart.
double AngularSeparationDeg(double ra1, double dec1, double ra2, double dec2) {
    constexpr double Radians = std::numbers::pi / 180;
    const double c = std::sin(dec1 * Radians) * std::sin(dec2 * Radians) +
                     std::cos(dec1 * Radians) * std::cos(dec2 * Radians) * std::cos((ra1 - ra2) * Radians);
    // Rounding can push `c` just past 1 for two equal positions, and `acos` would then return NaN.
    return std::acos(std::clamp(c, -1.0, 1.0)) / Radians;
}

} // namespace halvorn::app::MosaicPanelNotes
