/*
 * Lines panels up on the canvas by the stars they share. RefineOverlapAlignment drives it: the
 * panels' stars and centres are projected onto the canvas, GreedyPlacement gives the panels it can
 * match one similarity each, and FitJointOverlapDistortion then bends the panels together to take
 * up what is left. The second step starts from the first one's refinements and from the anchors it
 * has moved, so the two cannot change places. Results are written into the shared MosaicPanel
 * objects; UpdatePanelBounds reads them and has to run after a refinement.
 */
#include "mosaic/OverlapAlignment.h"

#include "mosaic/LinearSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>

namespace halvorn::MosaicStitcher {

namespace {

constexpr double ArcsecPerRadian = 180.0 * 3600.0 / std::numbers::pi;
constexpr std::size_t MaxStarsPerPanel = 1500;
constexpr double MinAnchorRadius = 128;
constexpr double MinCanvasScaleArcsec = 0.05;
// Placement: stars within 18 pixels are partners; a transform needs 6 pairs, 5 of them within 4.5 pixels of the
// median offset, and may differ from the plate placement by under 2.5 % in scale and 2 degrees in rotation.
constexpr double PlacementReach2 = 18.0 * 18.0;
constexpr std::size_t MinPlacementPairs = 6;
constexpr std::size_t MinPlacementInliers = 5;
constexpr double OffsetAgreement2 = 4.5 * 4.5;
constexpr double MaxScaleChange = 0.025;
constexpr double MaxRotationDeg = 2;
// The joint fit: partners within 8 pixels, panels with 8 stars, at least 8 pairs overall.
constexpr double DistortionReach2 = 8.0 * 8.0;
constexpr std::size_t MinDistortionStars = 8;
constexpr std::size_t MinDistortionPairs = 8;
constexpr std::size_t MaxRejectedCandidates = 7;
constexpr std::size_t MinAgreeingCandidates = 6;
constexpr int DistortionPasses = 4;
// OverlapPairWeight gives either 0 or at least 1 / (20.25 + 1) = 0.047, so this cut passes over
// just the pairs with weight zero.
constexpr double ActiveWeight = 1e-4;
// The regularisation keeps every panel's block positive (a panel with no pairs solves to zero) and prefers shifts
// over bends; without a previous layout the first placeable panel is held still so the mosaic cannot drift as a
// whole.
constexpr double ConstantPrior = 0.001;
constexpr double LinearPrior = 0.05;
constexpr double CurvedPrior = 0.25;
constexpr double AnchorPanelPrior = 2;
constexpr double MinNormScale = 64;
constexpr int Terms = PanelDistortionWarp::TermCount;

// The panel that stays where its solution puts it when nothing else anchors the mosaic: the first one the mosaic can
// use (a panel left out ahead of it has no stars to hold the others by).
std::size_t HeldPanel(std::span<const std::shared_ptr<MosaicPanel>> panels) {
    const auto held = std::find_if(panels.begin(), panels.end(), [](const auto& panel) { return panel->IsPlaceable(); });
    // Falls back to 0 when no panel is placeable; such a mosaic has no projected stars, so nothing
    // is lined up by that choice.
    return held == panels.end() ? 0 : static_cast<std::size_t>(held - panels.begin());
}

// Takes the panel's stars from its own pixels through the sky to canvas pixels, before any
// refinement. The panel must have a Plate; the callers ask IsPlaceable first.
std::vector<ProjectedStar> ProjectStars(const MosaicPanel& panel, const MosaicLayout& layout) {
    std::vector<Star> brightest = panel.Stars;
    std::stable_sort(brightest.begin(), brightest.end(), [](const Star& a, const Star& b) { return a.Flux > b.Flux; });
    if (brightest.size() > MaxStarsPerPanel) {
        brightest.resize(MaxStarsPerPanel);
    }
    const Wcs wcs = panel.Plate->ToWcs();
    std::vector<ProjectedStar> projected;
    projected.reserve(brightest.size());
    for (const Star& star : brightest) {
        const SkyPoint sky = wcs.PixelToSky(star.X, star.Y);
        if (const std::optional<PixelPoint> pixel = layout.SkyToMosaicPixel(sky.Ra, sky.Dec)) {
            projected.push_back({pixel->X, pixel->Y, star.Flux});
        }
    }
    return projected;
}

// The centre and reach about which a panel's distortion is expressed, in canvas pixels. The radius
// is half the longer side: 4000 pixels at 2″ on a canvas of 1″/px give 4000 * 0.5 * 2 / 1 = 4000.
// The floor on the canvas scale keeps the division from blowing up.
PanelAnchor AnchorOf(const MosaicPanel& panel, const MosaicLayout& layout) {
    const Wcs wcs = panel.Plate->ToWcs();
    const SkyPoint centre = wcs.PixelToSky((panel.Width - 1) / 2.0, (panel.Height - 1) / 2.0);
    const std::optional<PixelPoint> pixel = layout.SkyToMosaicPixel(centre.Ra, centre.Dec);
    const double canvasScaleArcsec = layout.Scale * ArcsecPerRadian;
    const double radius =
        std::max(MinAnchorRadius, std::max(panel.Width, panel.Height) * 0.5 * panel.Plate->PixelScaleArcsec /
                                      std::max(MinCanvasScaleArcsec, canvasScaleArcsec));
    return pixel ? PanelAnchor{pixel->X, pixel->Y, radius}
                 : PanelAnchor{layout.Width / 2.0, layout.Height / 2.0, radius};
}

double Distance2(double ax, double ay, double bx, double by) {
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

// The element at count / 2 after sorting.
double UpperMedian(std::vector<double> values) {
    // The list must not be empty. It comes by value because nth_element reorders it. 1, 2, 3, 4
    // gives 3.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

struct Placement {
    std::size_t Panel = 0;
    SimilarityTransform Transform;
    std::size_t Inliers = 0;
};

// The similarity that lays one panel's stars onto their targets, if the pairs agree on it.
std::optional<SimilarityTransform> PlacementTransform(const std::vector<PixelPoint>& sources,
                                                      const std::vector<PixelPoint>& targets, std::size_t& inliers) {
    // Wrong partners scatter while true ones share nearly one offset, so the median finds it.
    // Offsets in x of 3, 3, 4, 3, 3 and 15 with equal ones in y have the median 3; the 15 is
    // dropped and the remaining five are just enough for a fit.
    std::vector<double> dx;
    std::vector<double> dy;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        dx.push_back(targets[k].X - sources[k].X);
        dy.push_back(targets[k].Y - sources[k].Y);
    }
    const double medianX = UpperMedian(dx);
    const double medianY = UpperMedian(dy);
    std::vector<PixelPoint> keptSources;
    std::vector<PixelPoint> keptTargets;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (Distance2(dx[k], dy[k], medianX, medianY) <= OffsetAgreement2) {
            keptSources.push_back(sources[k]);
            keptTargets.push_back(targets[k]);
        }
    }
    if (keptSources.size() < MinPlacementInliers) {
        return std::nullopt;
    }
    const std::optional<SimilarityTransform> fit = SimilarityTransform::Fit(keptSources, keptTargets);
    // The plate solution is expected to put the panel close already, so a larger change of scale
    // or rotation is taken as a sign of false pairs.
    if (!fit || std::abs(fit->Scale() - 1) >= MaxScaleChange ||
        std::abs(std::atan2(fit->Ai, fit->Ar)) >= MaxRotationDeg * std::numbers::pi / 180) {
        return std::nullopt;
    }
    inliers = keptSources.size();
    return fit;
}

// Places one panel per round against the stars that are already fixed: those of the previous
// layout and those of panels placed in earlier rounds. A panel that overlaps only a late-placed
// neighbour can thus be reached through a chain. The refinements must be the identity on entry, as
// the stars to be matched are used unrefined.
void GreedyPlacement(MosaicLayout& layout, std::vector<PanelAnchor>& anchors,
                     const std::vector<std::vector<ProjectedStar>>& stars,
                     const std::vector<ProjectedStar>& anchorStars) {
    const std::size_t n = layout.Panels.size();
    std::vector<bool> placed(n, false);
    // With no earlier stars there is nothing to measure against, so one panel counts as placed
    // from the start and keeps the identity.
    if (anchorStars.empty() && n > 0) {
        placed[HeldPanel(layout.Panels)] = true;
    }
    for (std::size_t step = 0; step < n; ++step) {
        std::optional<Placement> best;
        for (std::size_t j = 0; j < n; ++j) {
            if (placed[j] || stars[j].size() < MinPlacementPairs) {
                continue;
            }
            std::vector<PixelPoint> sources;
            std::vector<PixelPoint> targets;
            for (const ProjectedStar& star : stars[j]) {
                // The search covers both sources of fixed stars with one running minimum, so the
                // target is the nearest star of them all. The stars of placed panels are compared
                // where their refinement moves them.
                double nearest = PlacementReach2;
                std::optional<PixelPoint> target;
                for (const ProjectedStar& anchor : anchorStars) {
                    const double d2 = Distance2(star.X, star.Y, anchor.X, anchor.Y);
                    if (d2 < nearest) {
                        nearest = d2;
                        target = PixelPoint{anchor.X, anchor.Y};
                    }
                }
                for (std::size_t i = 0; i < n; ++i) {
                    if (!placed[i]) {
                        continue;
                    }
                    const SimilarityTransform& refinement = layout.Panels[i]->CanvasRefinement;
                    for (const ProjectedStar& other : stars[i]) {
                        const PixelPoint moved = refinement.Apply(other.X, other.Y);
                        const double d2 = Distance2(star.X, star.Y, moved.X, moved.Y);
                        if (d2 < nearest) {
                            nearest = d2;
                            target = moved;
                        }
                    }
                }
                if (target) {
                    sources.push_back({star.X, star.Y});
                    targets.push_back(*target);
                }
            }
            // No transform can have more inliers than pairs, so a panel with no more pairs than
            // the best one has inliers is passed over before the fit.
            if (sources.size() < MinPlacementPairs || (best && sources.size() <= best->Inliers)) {
                continue;
            }
            std::size_t inliers = 0;
            if (const std::optional<SimilarityTransform> transform = PlacementTransform(sources, targets, inliers)) {
                best = Placement{j, *transform, inliers};
            }
        }
        // No panel left fits; the unplaced ones keep the identity, that is, the place their own
        // solution gives them.
        if (!best) {
            return;
        }
        layout.Panels[best->Panel]->CanvasRefinement = best->Transform;
        // The joint fit works with refined star positions, so the anchor has to move along. The
        // radius stays, as the scale changes by under 2.5 %.
        const PixelPoint centre = best->Transform.Apply(anchors[best->Panel].X, anchors[best->Panel].Y);
        anchors[best->Panel].X = centre.X;
        anchors[best->Panel].Y = centre.Y;
        placed[best->Panel] = true;
    }
}

// The nearest point of a list within the reach, if any.
std::optional<std::size_t> Nearest(double x, double y, const std::vector<ProjectedStar>& points, double reach2) {
    std::optional<std::size_t> found;
    double nearest = reach2;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double d2 = Distance2(x, y, points[k].X, points[k].Y);
        if (d2 < nearest) {
            nearest = d2;
            found = k;
        }
    }
    return found;
}

// The normal equations of the joint fit, with Terms unknowns per panel laid out panel after panel.
// One matrix serves both axes, as x and y differ only in their right-hand sides. Size must stay
// the first member: the initialiser takes the other lengths from it.
struct JointSystem {
    std::size_t Size = 0;
    std::vector<double> A;
    std::vector<double> Bx;
    std::vector<double> By;

    explicit JointSystem(std::size_t panels)
        : Size(panels * Terms), A(Size * Size, 0.0), Bx(Size, 0.0), By(Size, 0.0) {}

    double& At(std::size_t row, std::size_t column) { return A[row * Size + column]; }

    // block(I, J) += sign * w * bi bj^T
    void AddOuter(std::size_t panelI, std::size_t panelJ, double scaled, const PanelDistortionWarp::Basis& bi,
                  const PanelDistortionWarp::Basis& bj) {
        for (int r = 0; r < Terms; ++r) {
            for (int c = 0; c < Terms; ++c) {
                At(panelI * Terms + r, panelJ * Terms + c) += scaled * bi[r] * bj[c];
            }
        }
    }
};

PanelDistortionWarp::Basis BasisAt(double x, double y, const PanelAnchor& anchor) {
    PanelDistortionWarp::Basis basis;
    PanelDistortionWarp::FillBasis(x, y, anchor.X, anchor.Y, anchor.Radius, basis);
    return basis;
}

double Dot(const std::vector<double>& coefficients, std::size_t panel, const PanelDistortionWarp::Basis& basis) {
    double sum = 0;
    for (int k = 0; k < Terms; ++k) {
        sum += coefficients[panel * Terms + k] * basis[k];
    }
    return sum;
}

} // namespace

// Pulls the fit towards pairs that agree: an exact match weighs 1, a miss of 1 pixel 0.5, one of 2
// pixels 0.2, and one beyond 4.5 pixels nothing.
double OverlapPairWeight(double residualX, double residualY) {
    const double r2 = residualX * residualX + residualY * residualY;
    return r2 > OffsetAgreement2 ? 0 : 1 / (r2 + 1);
}

// Judges the candidates of one overlap as a group, so that a few chance matches cannot bend a
// panel. Of 8 candidates with 6 near the median offset, those 6 are appended; with 5 near it,
// none.
void FilterAndAppendOverlapPairs(std::span<const OverlapStarPair> candidates, std::vector<OverlapStarPair>& pairs) {
    if (candidates.size() <= MaxRejectedCandidates) {
        return;
    }
    std::vector<double> dx;
    std::vector<double> dy;
    for (const OverlapStarPair& pair : candidates) {
        dx.push_back(pair.Xj - pair.Xi);
        dy.push_back(pair.Yj - pair.Yi);
    }
    const double medianX = UpperMedian(dx);
    const double medianY = UpperMedian(dy);
    std::vector<OverlapStarPair> agreeing;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (Distance2(dx[k], dy[k], medianX, medianY) <= OffsetAgreement2) {
            agreeing.push_back(candidates[k]);
        }
    }
    if (agreeing.size() >= MinAgreeingCandidates) {
        pairs.insert(pairs.end(), agreeing.begin(), agreeing.end());
    }
}

// Looks for a smooth shift f of each panel such that paired stars meet, xi + fi = xj + fj, by
// reweighted least squares. Stars and anchors must be indexed like the panels, and the stars come
// in unrefined. On an early return the panels keep the distortion they had, which
// RefineOverlapAlignment has set to the identity.
void FitJointOverlapDistortion(std::span<const std::shared_ptr<MosaicPanel>> panels,
                               std::span<const std::vector<ProjectedStar>> stars, std::span<const PanelAnchor> anchors,
                               std::span<const ProjectedStar> anchorStars) {
    const std::size_t n = panels.size();
    if (n == 0) {
        return;
    }
    std::vector<std::vector<ProjectedStar>> refined(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const ProjectedStar& star : stars[i]) {
            const PixelPoint moved = panels[i]->CanvasRefinement.Apply(star.X, star.Y);
            refined[i].push_back({moved.X, moved.Y, star.Brightness});
        }
    }
    const std::vector<ProjectedStar> anchorList(anchorStars.begin(), anchorStars.end());
    std::vector<OverlapStarPair> pairs;
    if (!anchorList.empty()) {
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<OverlapStarPair> candidates;
            for (const ProjectedStar& star : refined[i]) {
                if (const auto k = Nearest(star.X, star.Y, anchorList, DistortionReach2)) {
                    // -1 marks a partner from the previous layout, which is fixed and has no
                    // unknowns.
                    candidates.push_back({static_cast<int>(i), -1, star.X, star.Y, anchorList[*k].X, anchorList[*k].Y});
                }
            }
            FilterAndAppendOverlapPairs(candidates, pairs);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // j starts after i, so each overlap is visited once. Several stars of one panel may share
        // a partner in the other.
        for (std::size_t j = i + 1; j < n; ++j) {
            if (refined[i].size() < MinDistortionStars || refined[j].size() < MinDistortionStars) {
                continue;
            }
            std::vector<OverlapStarPair> candidates;
            for (const ProjectedStar& star : refined[i]) {
                if (const auto k = Nearest(star.X, star.Y, refined[j], DistortionReach2)) {
                    candidates.push_back(
                        {static_cast<int>(i), static_cast<int>(j), star.X, star.Y, refined[j][*k].X, refined[j][*k].Y});
                }
            }
            FilterAndAppendOverlapPairs(candidates, pairs);
        }
    }
    if (pairs.size() < MinDistortionPairs) {
        return;
    }

    std::vector<double> weights(pairs.size(), 1.0);
    std::vector<double> cx;
    std::vector<double> cy;
    // Each pass solves with the weights the last one left; in the first, all pairs count the same.
    // The matrix is built anew because the weights enter each pair's terms.
    for (int pass = 0; pass < DistortionPasses; ++pass) {
        JointSystem system(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t base = k * Terms;
            system.At(base, base) += ConstantPrior;
            system.At(base + 1, base + 1) += LinearPrior;
            system.At(base + 2, base + 2) += LinearPrior;
            for (int t = 3; t < Terms; ++t) {
                system.At(base + t, base + t) += CurvedPrior;
            }
        }
        if (anchorList.empty()) {
            const std::size_t held = HeldPanel(panels) * Terms;
            // Adding 2 to the 0.001 on the constant term holds the panel softly: strong pairs can
            // still shift it a little.
            system.At(held, held) += AnchorPanelPrior;
        }
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const double w = weights[p];
            if (w <= ActiveWeight) {
                continue;
            }
            const OverlapStarPair& pair = pairs[p];
            const auto pi = static_cast<std::size_t>(pair.PanelI);
            const PanelDistortionWarp::Basis bi = BasisAt(pair.Xi, pair.Yi, anchors[pi]);
            // The pair asks for fi - fj = dx. That is why the cross blocks below carry a minus and
            // panel J's right-hand side is subtracted.
            const double dx = pair.Xj - pair.Xi;
            const double dy = pair.Yj - pair.Yi;
            system.AddOuter(pi, pi, w, bi, bi);
            for (int t = 0; t < Terms; ++t) {
                system.Bx[pi * Terms + t] += w * bi[t] * dx;
                system.By[pi * Terms + t] += w * bi[t] * dy;
            }
            if (pair.PanelJ < 0) {
                continue;
            }
            const auto pj = static_cast<std::size_t>(pair.PanelJ);
            const PanelDistortionWarp::Basis bj = BasisAt(pair.Xj, pair.Yj, anchors[pj]);
            system.AddOuter(pj, pj, w, bj, bj);
            system.AddOuter(pi, pj, -w, bi, bj);
            system.AddOuter(pj, pi, -w, bj, bi);
            for (int t = 0; t < Terms; ++t) {
                system.Bx[pj * Terms + t] -= w * bj[t] * dx;
                system.By[pj * Terms + t] -= w * bj[t] * dy;
            }
        }
        std::optional<std::vector<double>> solvedX = SolveLinearSystem(system.A, system.Bx);
        std::optional<std::vector<double>> solvedY = SolveLinearSystem(system.A, system.By);
        if (!solvedX || !solvedY) {
            // A later pass that fails also throws away what earlier passes solved, as the panels
            // are written only at the end.
            return;
        }
        cx = std::move(*solvedX);
        cy = std::move(*solvedY);
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const OverlapStarPair& pair = pairs[p];
            const auto pi = static_cast<std::size_t>(pair.PanelI);
            const PanelDistortionWarp::Basis bi = BasisAt(pair.Xi, pair.Yi, anchors[pi]);
            // What is still between the stars after the shifts: with xi 100, xj 103, fi 2 and fj
            // -0.5 it is 100 + 2 - 103 + 0.5 = -0.5, which with ry 0 gives the weight 1 / 1.25 =
            // 0.8. A pair at weight zero is measured again too and can come back.
            double rx = pair.Xi + Dot(cx, pi, bi) - pair.Xj;
            double ry = pair.Yi + Dot(cy, pi, bi) - pair.Yj;
            if (pair.PanelJ >= 0) {
                const auto pj = static_cast<std::size_t>(pair.PanelJ);
                const PanelDistortionWarp::Basis bj = BasisAt(pair.Xj, pair.Yj, anchors[pj]);
                rx -= Dot(cx, pj, bj);
                ry -= Dot(cy, pj, bj);
            }
            weights[p] = OverlapPairWeight(rx, ry);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        const auto first = cx.begin() + static_cast<std::ptrdiff_t>(k * Terms);
        const auto firstY = cy.begin() + static_cast<std::ptrdiff_t>(k * Terms);
        panels[k]->Distortion =
            PanelDistortionWarp(std::vector<double>(first, first + Terms), std::vector<double>(firstY, firstY + Terms),
                                anchors[k].X, anchors[k].Y, std::max(MinNormScale, anchors[k].Radius));
    }
}

// Starts both corrections again from the identity. The anchor stars are in the previous canvas's
// pixels, so they can be compared with the new projection only while both layouts share one
// canvas; LayoutFor sees to that by passing a copy of the plan.
void RefineOverlapAlignment(MosaicLayout& layout, const MosaicLayout* previous) {
    // The previous layout's stars are placed where its refinements put them before anything is reset: when the
    // same panels are re-planned, resetting first would make each panel its own anchor and lose the alignment.
    std::vector<ProjectedStar> anchorStars;
    if (previous) {
        for (const std::shared_ptr<MosaicPanel>& panel : previous->Panels) {
            if (!panel->IsPlaceable()) {
                continue;
            }
            for (const ProjectedStar& star : ProjectStars(*panel, *previous)) {
                const PixelPoint placed = panel->ApplyCanvasRefinement(star.X, star.Y);
                anchorStars.push_back({placed.X, placed.Y, star.Brightness});
            }
        }
    }
    for (const std::shared_ptr<MosaicPanel>& panel : layout.Panels) {
        panel->CanvasRefinement = SimilarityTransform::Identity();
        panel->Distortion = PanelDistortionWarp::Identity();
    }
    const std::size_t n = layout.Panels.size();
    // Indexed like layout.Panels; a panel that is left out keeps an empty list, so no pair refers
    // to it.
    std::vector<std::vector<ProjectedStar>> stars(n);
    std::vector<PanelAnchor> anchors(n);
    for (std::size_t i = 0; i < n; ++i) {
        const MosaicPanel& panel = *layout.Panels[i];
        if (panel.IsPlaceable()) {
            stars[i] = ProjectStars(panel, layout);
            anchors[i] = AnchorOf(panel, layout);
        }
    }
    GreedyPlacement(layout, anchors, stars, anchorStars);
    FitJointOverlapDistortion(layout.Panels, stars, anchors, anchorStars);
}

// Sets each placeable panel's canvas rectangle and outline from its four projected corners, with a
// margin of 4 pixels. A smallest x of 10.6 gives 10 - 4 = 6; a largest of 200.2 gives 201 + 4 =
// 205, or 149 on a canvas 150 wide.
void UpdatePanelBounds(MosaicLayout& layout) {
    const int w = layout.Width;
    const int h = layout.Height;
    for (const std::shared_ptr<MosaicPanel>& panel : layout.Panels) {
        if (!panel->IsPlaceable()) {
            continue;
        }
        const Wcs wcs = panel->Plate->ToWcs();
        const double right = panel->Width - 1;
        const double top = panel->Height - 1;
        const PixelPoint corners[] = {{0, 0}, {right, 0}, {right, top}, {0, top}};
        // std::min and std::max pass over a NaN given as the second argument, so with all corners
        // NaN these stay infinite and clampTo turns them into 0.
        double minX = std::numeric_limits<double>::infinity();
        double minY = minX;
        double maxX = -minX;
        double maxY = -minX;
        panel->Footprint.clear();
        for (const PixelPoint& corner : corners) {
            const SkyPoint sky = wcs.PixelToSky(corner.X, corner.Y);
            const PixelPoint projected = layout.SkyToMosaicPixel(sky.Ra, sky.Dec).value_or(PixelPoint{0, 0});
            const PixelPoint placed = panel->ApplyCanvasRefinement(projected.X, projected.Y);
            // The outline is flipped against the bottom-up canvas rows: on a canvas 1000 high, y 0
            // becomes 999.
            panel->Footprint.push_back({placed.X, h - 1 - placed.Y});
            minX = std::min(minX, placed.X);
            maxX = std::max(maxX, placed.X);
            minY = std::min(minY, placed.Y);
            maxY = std::max(maxY, placed.Y);
        }
        // A solution with a NaN term is still "solved": its bounds fall to the canvas's first pixel rather than
        // turning NaN into an index.
        const auto clampTo = [](double value, int limit) {
            return std::isfinite(value) ? static_cast<int>(std::clamp(value, 0.0, static_cast<double>(limit - 1))) : 0;
        };
        panel->BoundsX0 = clampTo(std::floor(minX) - 4, w);
        panel->BoundsX1 = clampTo(std::ceil(maxX) + 4, w);
        panel->BoundsY0 = clampTo(std::floor(minY) - 4, h);
        panel->BoundsY1 = clampTo(std::ceil(maxY) + 4, h);
    }
}

} // namespace halvorn::MosaicStitcher
