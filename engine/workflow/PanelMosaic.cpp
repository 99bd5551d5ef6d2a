/*
 * Builds one filter's mosaic from several panels and works out a common frame count for them.
 * Stitch runs in two stages: it gets and loads the panels one after another, then stitches them on
 * a canvas looked up in the shared layout cache, offering the new canvas to the cache when none
 * was found. A stop request is checked before each panel and again before stitching, and the token
 * is also passed to the stack callback and the stitcher.
 */
#include "workflow/PanelMosaic.h"

#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "mosaic/MosaicPanel.h"
#include "mosaic/MosaicStitch.h"
#include "mosaic/PanelLoading.h"
#include "workflow/MosaicLayoutCache.h"

#include <algorithm>
#include <memory>

namespace halvorn::PanelMosaic {
namespace {

// The panels' share of the bar; stitching takes the rest.
constexpr double PreparedShare = 0.35;

void Say(const StatusReceiver& status, const std::string& text) {
    if (status) {
        status(text);
    }
}

} // namespace

MosaicResult Stitch(const Request& request, const Services& services, const ProgressReceiver& progress,
                    const StatusReceiver& status, std::stop_token stop) {
    const std::size_t count = request.Panels.size();
    const MosaicStitcher::PanelSources sources{.Pictures = {}, .Solver = services.Solver, .KeepPixels = true};
    std::vector<std::shared_ptr<MosaicPanel>> panels;
    for (std::size_t i = 0; i < count; ++i) {
        ThrowIfStopped(stop);
        const Panel& panel = request.Panels[i];
        if (!panel.HasFrames) {
            continue;
        }
        const std::string prefix = "Panel " + std::to_string(i + 1) + "/" + std::to_string(count) + " (" + panel.Name +
                                   " \u00b7 " + panel.FilterLabel + "): ";
        Say(status, prefix + "ensuring stack\u2026");
        const std::filesystem::path stack = request.Stack(i, status, stop);
        Say(status, prefix + "solving & loading panel\u2026");
        panels.push_back(
            MosaicStitcher::LoadPanelFromFile(stack, sources, status, panel.Name + " \u00b7 " + panel.FilterLabel));
        // Left-out panels still count in the total: the third of four takes the bar to 3 * 0.35 /
        // 4 = 0.2625.
        if (progress) {
            progress(static_cast<double>(i + 1) * PreparedShare / static_cast<double>(count));
        }
    }
    if (panels.size() < 2) {
        throw InvalidOperation("Fewer than 2 mosaic panels have enough frames for filter '" +
                               std::string(1, request.Letter) + "'.");
    }
    ThrowIfStopped(stop);
    const std::string key = MosaicLayoutCache::KeyOf(request.Options, services.Culture);
    // Held as a shared pointer for the whole call, since the stitcher gets only the raw pointer,
    // which is null when no canvas is cached yet.
    const std::shared_ptr<MosaicLayout> cached = services.Layouts.Find(key);
    const ProgressReceiver stitching = [&progress](double fraction) {
        if (progress) {
            // Half of the stitching shows as 0.35 + 0.65 * 0.5 = 0.675.
            progress(PreparedShare + (1 - PreparedShare) * fraction);
        }
    };
    MosaicResult result =
        MosaicStitcher::Stitch(panels, request.Options, stitching, status, stop, cached.get(), services.Tools);
    if (!cached) {
        services.Layouts.Add(key, result.Layout);
    }
    return result;
}

int EqualisedCap(const std::vector<int>& counts) {
    std::vector<int> kept;
    std::ranges::copy_if(counts, std::back_inserter(kept), [](int frames) { return frames > 1; });
    if (kept.size() < 2) {
        return 0;
    }
    // minmax needs a non-empty range, which the size check above ensures. Counts 12, 1 and 20 keep
    // 12 and 20 and give 12; 15 and 15 give 0, as there is nothing to even out.
    const auto [smallest, largest] = std::ranges::minmax(kept);
    return smallest < largest ? smallest : 0;
}

} // namespace halvorn::PanelMosaic
