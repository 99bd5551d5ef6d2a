#pragma once

#include "mosaic/MosaicLayout.h"
#include "mosaic/OverlapStarPair.h"

#include <memory>
#include <span>
#include <vector>

namespace halvorn::MosaicStitcher {

// A star's canvas position and its brightness (the star's flux).
struct ProjectedStar {
    double X = 0;
    double Y = 0;
    double Brightness = 0;
};

// A panel's centre on the canvas and its half-size in canvas pixels: the centre and unit of its distortion basis.
struct PanelAnchor {
    double X = 0;
    double Y = 0;
    double Radius = 0;
};

// Plate solutions place panels only to a few pixels: this lines them up by the stars their overlaps share. Every
// panel's refinement and distortion are reset, then a similarity per panel is chosen greedily (the panel that
// matches the most stars onto those already placed goes next) and one smooth distortion per panel is fitted
// jointly over all overlaps. With a previous layout its panels' stars are the targets, so a re-plan lands where
// the last one did. Too few stars leave panels where their solutions put them; nothing here throws for bad data.
void RefineOverlapAlignment(MosaicLayout& layout, const MosaicLayout* previous);

// Fits every panel's distortion by least squares over the overlap pairs, four passes reweighted against
// mismatched stars; fewer than 8 consistent pairs, or a system that does not solve, leave every panel at the
// identity.
void FitJointOverlapDistortion(std::span<const std::shared_ptr<MosaicPanel>> panels,
                               std::span<const std::vector<ProjectedStar>> stars, std::span<const PanelAnchor> anchors,
                               std::span<const ProjectedStar> anchorStars);

// A pair's weight in the joint fit's next pass from its residual (canvas pixels): 0 beyond 4.5 pixels, so a
// mismatched star drops out, else 1 / (r² + 1).
double OverlapPairWeight(double residualX, double residualY);

// Appends the candidates that agree with their median offset (within 4.5 pixels), when there are more than 7
// candidates and at least 6 agree; otherwise nothing.
void FilterAndAppendOverlapPairs(std::span<const OverlapStarPair> candidates, std::vector<OverlapStarPair>& pairs);

// Sets the footprint and canvas bounds of every solved panel from its corners; a corner that does not project
// counts as (0, 0).
void UpdatePanelBounds(MosaicLayout& layout);

} // namespace halvorn::MosaicStitcher
