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

#include <algorithm>
#include <numbers>

namespace halvorn::MosaicStitcher {

namespace {

constexpr double WarpShare = 0.45;
constexpr double EqualisedShare = 0.65;
constexpr double ArcsecPerRadian = 180.0 * 3600.0 / std::numbers::pi;
constexpr std::size_t MinPlacedPanels = 2;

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

MosaicLayout LayoutFor(const std::vector<std::shared_ptr<MosaicPanel>>& panels, const MosaicOptions& options,
                       const MosaicLayout* planned) {
    if (!planned) {
        return PlanLayout(panels, options);
    }
    EnsurePanelCoordinates(panels);
    MosaicLayout layout = *planned;
    layout.Panels = panels;
    RefineOverlapAlignment(layout, planned);
    UpdatePanelBounds(layout);
    return layout;
}

} // namespace

MosaicResult Stitch(const std::vector<std::shared_ptr<MosaicPanel>>& panels, const MosaicOptions& options,
                    const ProgressReceiver& progress, const StatusReceiver& status, std::stop_token stop,
                    const MosaicLayout* planned, const OutsideTools* tools) {
    ThrowIfStopped(stop);
    Report(status, "Planning celestial mosaic geometry & aligning overlap stars…");
    auto layout = std::make_shared<MosaicLayout>(LayoutFor(panels, options, planned));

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

    std::vector<std::shared_ptr<WarpedPanel>> warped;
    for (int i = 0; i < d; ++i) {
        ThrowIfStopped(stop);
        const std::shared_ptr<MosaicPanel>& panel = used[i];
        const int n = i + 1;
        PanelPlanes planes = panel->LoadPlanes(stop);
        if (planes.empty()) {
            throw InvalidData("The panel " + panel->Label + " has no pixels to stitch.");
        }
        const SharedSides shared = SharedEdges(*panel, used);
        std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        const SourceRect rect =
            FindValidDataBounds(*panel, spans, panel->Width, panel->Height, options.EdgeCropFraction, shared);
        MaskOutsideBoundsInPlace(planes, panel->Width, panel->Height, rect);
        if (options.FlattenPanelsFirst) {
            Report(status, fmt::format("Removing panel gradient {} of {} ({})…", n, d, panel->Label));
            planes = PreFlattenSourcePanel(planes, panel->Width, panel->Height, options, tools, status, stop);
        }
        Report(status, fmt::format("Warping panel {} of {} ({})…", n, d, panel->Label));
        // A mono panel in a colour mosaic gives its plane to every channel.
        while (static_cast<int>(planes.size()) < channels) {
            planes.push_back(planes.front());
        }
        spans.assign(planes.begin(), planes.end());
        warped.push_back(std::make_shared<WarpedPanel>(
            WarpPanelToCanvas(panel, spans, *layout, options.FeatherFraction, rect, stop)));
        Progress(progress, n * WarpShare / d);
    }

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
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        panel->EnsureSkyStats();
    }
    Progress(progress, EqualisedShare);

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
    const std::string summary = fmt::format(
        "{} panels · {}×{} px · {}°×{}° ({}″/px)", d, width, height, culture.Format(layout->FovWidthDeg(), "0.00"),
        culture.Format(layout->FovHeightDeg(), "0.00"), culture.Format(layout->Scale * ArcsecPerRadian, "0.00"));
    return MosaicResult{.Planes = std::move(planes),
                        .Width = width,
                        .Height = height,
                        .Plate = layout->Plate,
                        .Layout = layout,
                        .Summary = summary,
                        .WarpedPanels = std::move(warped)};
}

} // namespace halvorn::MosaicStitcher
