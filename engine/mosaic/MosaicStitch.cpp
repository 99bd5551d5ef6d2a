/*
 * Turns a list of panels into one finished mosaic. LayoutFor settles the canvas and each panel's
 * place on it; the placeable panels then go through a three-stage pipeline that reads, masks,
 * optionally flattens and warps them, and hands them on in layout order. From there the work is
 * sequential on the warped panels: exposure, overlap equalisation, sky statistics, trims and last
 * the blend. Each of those steps relies on the levels left by the one before it, so their order
 * matters. The panels are shared objects, so alignment, bounds and imported trims written here are
 * seen by every other holder of them.
 */
#include "mosaic/MosaicStitch.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "mosaic/EdgeTrimming.h"
#include "mosaic/MosaicPlanning.h"
#include "mosaic/MosaicTrims.h"
#include "mosaic/OverlapAlignment.h"
#include "mosaic/OverlapEqualisation.h"
#include "mosaic/PanelBlend.h"
#include "mosaic/PanelFlattening.h"
#include "mosaic/PanelWarp.h"

#include <fmt/format.h>

#include <tbb/parallel_pipeline.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <numbers>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

namespace halvorn::MosaicStitcher {

namespace {

constexpr double WarpShare = 0.45;
constexpr double EqualisedShare = 0.65;
constexpr double ArcsecPerRadian = 180.0 * 3600.0 / std::numbers::pi;
constexpr std::size_t MinPlacedPanels = 2;
constexpr std::size_t PanelsInFlight = 3;

void Report(const StatusReceiver& status, const std::string& text) {
    if (status) {
        status(text);
    }
}

void Progress(const ProgressReceiver& progress, double fraction) {
    if (progress) {
        progress(fraction);
    }
}

// Without a plan the canvas is worked out afresh. With one, its size, scale and sky solution are
// kept and just the panels are exchanged and lined up again, so a repeated stitch lands on the
// same pixel grid.
MosaicLayout LayoutFor(const std::vector<std::shared_ptr<MosaicPanel>>& panels, const MosaicOptions& options,
                       const MosaicLayout* planned) {
    if (!planned) {
        return PlanLayout(panels, options);
    }
    // Comes before the refinement because a panel that gains a solution here can take part in it;
    // RefineOverlapAlignment passes over panels that are not placeable.
    EnsurePanelCoordinates(panels);
    MosaicLayout layout = *planned;
    layout.Panels = panels;
    // The plan doubles as the previous layout: its stars anchor the new fit. The bounds follow,
    // since they are taken from the refined corner positions.
    RefineOverlapAlignment(layout, planned);
    UpdatePanelBounds(layout);
    return layout;
}

// The panel at `index` of the placed ones read, masked outside its valid data, flattened when the options ask for
// it and warped onto the canvas, with the source rectangle it was read from.
std::pair<std::shared_ptr<WarpedPanel>, SourceRect> PreparePanel(std::span<const std::shared_ptr<MosaicPanel>> used,
                                                                 int index, int channels, const MosaicLayout& layout,
                                                                 const MosaicOptions& options,
                                                                 const OutsideTools* tools,
                                                                 const StatusReceiver& status, std::stop_token stop) {
    ThrowIfStopped(stop);
    const std::shared_ptr<MosaicPanel>& panel = used[static_cast<std::size_t>(index)];
    const int n = index + 1;
    const auto d = used.size();
    PanelPlanes planes = panel->LoadPlanes(stop);
    if (planes.empty()) {
        throw InvalidData("The panel " + panel->Label + " has no pixels to stitch.");
    }
    // A file replaced since the panel was loaded must not be measured past its end.
    const auto size = static_cast<std::size_t>(std::int64_t{panel->Width} * panel->Height);
    if (std::ranges::any_of(planes, [&](const std::vector<float>& plane) { return plane.size() != size; })) {
        throw InvalidData("The panel " + panel->Label + " no longer has the size it was loaded with.");
    }
    const SharedSides shared = SharedEdges(*panel, used);
    // Views into `planes`; they are stale once the planes are moved into the flattening or a plane
    // is added, so they are assigned again before the warp.
    std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const SourceRect rect =
        FindValidDataBounds(*panel, spans, panel->Width, panel->Height, options.EdgeCropFraction, shared);
    MaskOutsideBoundsInPlace(planes, panel->Width, panel->Height, rect);
    if (options.FlattenPanelsFirst) {
        Report(status, fmt::format("Removing panel gradient {} of {} ({})…", n, d, panel->Label));
        planes = PreFlattenSourcePanel(std::move(planes), panel->Width, panel->Height, options, tools, status, stop);
    }
    Report(status, fmt::format("Warping panel {} of {} ({})…", n, d, panel->Label));
    // A mono panel in a colour mosaic gives its plane to every channel.
    while (static_cast<int>(planes.size()) < channels) {
        // Warped panels must agree in their plane count, as RecomposeFromWarped takes it from the
        // first panel. With 3 channels a single plane is added twice, and only after flattening,
        // so the gradient is worked out on one plane.
        planes.push_back(planes.front());
    }
    spans.assign(planes.begin(), planes.end());
    return {std::make_shared<WarpedPanel>(WarpPanelToCanvas(panel, spans, layout, options.FeatherFraction, rect, stop)),
            rect};
}

} // namespace

MosaicResult Stitch(const std::vector<std::shared_ptr<MosaicPanel>>& panels, const MosaicOptions& options,
                    const ProgressReceiver& progress, const StatusReceiver& status, std::stop_token stop,
                    const MosaicLayout* planned, const OutsideTools* tools) {
    ThrowIfStopped(stop);
    Report(status, "Planning celestial mosaic geometry & aligning overlap stars…");
    auto layout = std::make_shared<MosaicLayout>(LayoutFor(panels, options, planned));

    // Kept in layout order. `warped` and `rects` are filled in the same order, so one index means
    // the same panel in all three.
    std::vector<std::shared_ptr<MosaicPanel>> used;
    int channels = 1;
    for (const std::shared_ptr<MosaicPanel>& panel : layout->Panels) {
        if (panel->IsPlaceable()) {
            used.push_back(panel);
            channels = std::max(channels, panel->PlaneCount);
        }
    }
    if (used.size() < MinPlacedPanels) {
        // One panel is a picture, not a mosaic: the panels that could not be placed are named, not dropped.
        const std::string leftOut = LeftOutText(layout->Panels);
        throw InvalidOperation(fmt::format("A mosaic needs two panels placed on the sky, and only {} of the {} could "
                                           "be placed.{}{}",
                                           used.size(), layout->Panels.size(), leftOut.empty() ? "" : " ", leftOut));
    }
    const int d = static_cast<int>(used.size());
    const int width = layout->Width;
    const int height = layout->Height;

    // The panels are read, flattened and warped a few at a time, each on its own: a panel's steps use the pool but
    // leave much of it idle. At most PanelsInFlight panels' source pixels are held at once; the results are taken in
    // panel order, and the first panel's failure in that order is the one reported.
    std::mutex statusLock;
    // Up to three panels report at once from pool threads; the lock lets the receiver be called by
    // one at a time. After the pipeline has returned, `status` is used directly.
    const StatusReceiver panelStatus = [&](std::string_view text) {
        if (status) {
            const std::lock_guard guard(statusLock);
            status(text);
        }
    };
    struct Prepared {
        std::shared_ptr<WarpedPanel> Warped;
        SourceRect Rect;
        std::exception_ptr Failure;
    };
    std::vector<std::shared_ptr<WarpedPanel>> warped;
    std::vector<SourceRect> rects;
    int next = 0;
    const auto take = [&](tbb::flow_control& control) {
        if (next == d) {
            control.stop();
            return 0;
        }
        return next++;
    };
    const auto prepare = [&](int i) {
        Prepared prepared;
        try {
            std::tie(prepared.Warped, prepared.Rect) =
                PreparePanel(used, i, channels, *layout, options, tools, panelStatus, stop);
        } catch (...) {
            // Left to throw here, whichever panel failed first in time would end the pipeline.
            // Carried along as a value, the failure waits for its turn in `keep`. A stop travels
            // the same way.
            prepared.Failure = std::current_exception();
        }
        return prepared;
    };
    // Serial and in order, so the two vectors need no lock. A rethrown failure cancels the
    // pipeline and comes out of parallel_pipeline to the caller.
    const auto keep = [&](Prepared prepared) {
        if (prepared.Failure) {
            std::rethrow_exception(prepared.Failure);
        }
        warped.push_back(std::move(prepared.Warped));
        rects.push_back(prepared.Rect);
        // After 2 of 4 panels this reports 2 * 0.45 / 4 = 0.225.
        Progress(progress, static_cast<double>(warped.size()) * WarpShare / d);
    };
    tbb::parallel_pipeline(PanelsInFlight,
                           tbb::make_filter<void, int>(tbb::filter_mode::serial_in_order, take) &
                               tbb::make_filter<int, Prepared>(tbb::filter_mode::parallel, prepare) &
                               tbb::make_filter<Prepared, void>(tbb::filter_mode::serial_in_order, keep));

    NormalizeExposure(warped, status);
    if (options.EqualizeBackground && d > 1) {
        Report(status, "Equalizing sky background, colour balance & photometry across panel overlaps…");
        for (int c = 0; c < channels; ++c) {
            ThrowIfStopped(stop);
            EqualizeOverlapBackgrounds(warped, c, width, height);
        }
        if (channels == 3) {
            ThrowIfStopped(stop);
            EqualizeOverlapChromaAndSaturation(warped);
        }
    }
    // Done after the equalising, so that statistics measured here describe the levels the trims
    // will work from.
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        panel->EnsureSkyStats();
    }
    Progress(progress, EqualisedShare);

    // Stored trims fill in only when no used panel has a trim of its own; a single trimmed panel
    // keeps the stored set out for them all. This must precede the blend, which reads the trims
    // through each WarpedPanel's Panel.
    if (options.PanelTrims &&
        std::none_of(used.begin(), used.end(), [](const auto& p) { return p->HasManualTrim(); })) {
        MosaicPanel::ImportPanelTrims(used, options.PanelTrims);
    }
    Report(status, options.MultiBandBlend
                       ? "Multi-band blending panel overlaps (wide low-frequency sky + sharp high-frequency stars)…"
                       : "Feather-blending mosaic panels…");
    std::vector<std::vector<float>> planes =
        RecomposeFromWarped(warped, width, height, options.MultiBandBlend, options.FlattenPanelsFirst, stop);
    if (channels == 3) {
        AlignGlobalColourPedestal(warped, planes, width, height);
    }
    Progress(progress, 1);

    const NumberCulture& culture = NumberCulture::Invariant();
    // Scale is in radians per pixel: 1e-5 gives 1e-5 * 206265 = 2.06″/px.
    const std::string summary = fmt::format(
        "{} panels · {}×{} px · {}°×{}° ({}″/px)", d, width, height, culture.Format(layout->FovWidthDeg(), "0.00"),
        culture.Format(layout->FovHeightDeg(), "0.00"), culture.Format(layout->Scale * ArcsecPerRadian, "0.00"));
    return MosaicResult{.Planes = std::move(planes),
                        .Width = width,
                        .Height = height,
                        .Plate = layout->Plate,
                        .Layout = layout,
                        .Summary = summary,
                        .WarpedPanels = std::move(warped),
                        .SourceRects = std::move(rects)};
}

} // namespace halvorn::MosaicStitcher
