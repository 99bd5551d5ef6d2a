#pragma once

#include "common/NumberCulture.h"
#include "mosaic/MosaicPanel.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn::app {

// The texts a panel row shows about its panel, and the notes that compare the panels with each other: which is
// noisier than the quietest (and how many more frames would match it), and how far each lies from its nearest
// neighbour on the sky, warning when it overlaps none. Numbers are written in the user's culture.
namespace MosaicPanelNotes {

// "" without frames, else " · 24 frames" and, with an exposure, " · 2h 05m" or " · 40 min".
std::string FramesText(int frameCount, double totalExposureSeconds, const NumberCulture& culture);
// "6000×4000 px · RGB · 24 frames · 2h 05m".
std::string SizeText(const MosaicPanel& panel, const NumberCulture& culture);
// "RA 83.82° Dec -5.39° (1.23″/px)" for a solved panel, else "412 stars".
std::string SolveBadge(const MosaicPanel& panel, const NumberCulture& culture);

// One note per panel, in order: "sky noise 0.8", with a warning against the quietest panel when one is 25 % noisier
// or more, or the short-frames remark for a panel of much shorter frames.
std::vector<std::string> NoiseNotes(std::span<const std::shared_ptr<MosaicPanel>> panels, const NumberCulture& culture);
// One note per panel: "1.23° from #2", or "⚠ No overlap · 1.23° from #2" when its canvas bounds meet no other
// solved panel's; "" for an unsolved panel or a single one.
std::vector<std::string> DistanceNotes(std::span<const std::shared_ptr<MosaicPanel>> panels,
                                       const NumberCulture& culture);

// Great-circle distance, degrees in and out.
double AngularSeparationDeg(double ra1, double dec1, double ra2, double dec2);

} // namespace MosaicPanelNotes
} // namespace halvorn::app
