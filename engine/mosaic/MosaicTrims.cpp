/*
 * Applies the user's per-panel trims to warped panels and blends the result into mosaic planes, at
 * full size or on a binned copy for previews. RecomposeFromWarped is the common path: it trims the
 * panels, composes channel by channel and may take a last gradient out. The binned cache holds
 * reduced copies that point at the same MosaicPanel objects, so a trim changed there shows in the
 * next preview without rebuilding the cache. Trims work on deviations from a panel's sky level, so
 * the sky statistics must be in place before the pixels are touched.
 */
#include "mosaic/MosaicTrims.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "edit/LayerLook.h"
#include "mosaic/MosaicPanel.h"
#include "mosaic/PanelBlend.h"
#include "process/GradientAssessment.h"
#include "process/GradientFit.h"
#include "process/GradientTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace halvorn::MosaicStitcher {

namespace {

// Rec. 709 luminance weights. They sum to 1, so a grey deviation equals its own luminance and
// saturation leaves it alone.
constexpr double LumaR = 0.2126;
constexpr double LumaG = 0.7152;
constexpr double LumaB = 0.0722;
constexpr float ValueFloor = 1e-6f;
constexpr double KneeFloor = 1e-5;
constexpr double KneeShare = 0.65;
constexpr double KneeReach = 2.5;
constexpr double HighlightShare = 0.35;
constexpr double SpreadUnits = 1.6;
constexpr float NoData = std::numeric_limits<float>::quiet_NaN();

struct TrimParameters {
    double Gain = 1;
    double Gamma = 1;
    bool Contrast = false;
    double GainR = 1;
    double GainG = 1;
    double GainB = 1;
    double Saturation = 1;
    double Background = 0;
    double TiltY = 0;
    double TiltX = 0;
};

// Turns the panel's settings into clamped multipliers for the pixel loop. Brightness 0.5 gives
// 2^(2 * 0.5) = a gain of 2; beyond ±1.25 nothing more changes, because the exponent stops at
// ±2.5.
TrimParameters ParametersOf(const MosaicPanel& panel) {
    TrimParameters p;
    p.Gain = std::exp2(std::clamp(2 * panel.Brightness, -2.5, 2.5));
    p.Gamma = std::exp2(std::clamp(1.15 * panel.Contrast, -1.5, 1.5));
    p.Contrast = std::abs(p.Gamma - 1) > 0.001;
    const double rho = std::clamp(panel.RedCyan, -0.8, 0.8);
    const double beta = std::clamp(panel.BlueYellow, -0.8, 0.8);
    // RedCyan 0.4 multiplies red by e^0.4 = 1.49 and green by e^-0.2 = 0.82 and leaves blue;
    // BlueYellow does the same with blue in red's place. At neutral settings all three equal Gain.
    p.GainR = p.Gain * std::exp(rho);
    p.GainG = p.Gain * std::exp(-0.5 * rho - 0.5 * beta);
    p.GainB = p.Gain * std::exp(beta);
    p.Saturation = std::clamp(panel.Saturation, 0.0, 2.5);
    p.Background = std::clamp(panel.Background, -2.0, 2.0);
    p.TiltY = std::clamp(panel.TiltY, -2.0, 2.0);
    p.TiltX = std::clamp(panel.TiltX, -2.0, 2.0);
    return p;
}

// The contrast factor of a deviation d about the knee: a power law, compressed above 2.5 knees so highlights do
// not explode.
double ContrastFactor(double d, double knee, double gamma) {
    // Both branches give KneeReach^(gamma - 1) at 2.5 knees, so there is no step. With gamma 2 the
    // factor is 0.5 at half a knee, 2 at two knees and, at five, 2.5 * 2^0.35 = 3.19 instead of 5.
    // The deviation must be positive, as pow of a negative base with a fractional exponent is NaN.
    const double q = d / knee;
    return q <= KneeReach ? std::pow(q, gamma - 1)
                          : std::pow(KneeReach, gamma - 1) * std::pow(q / KneeReach, HighlightShare * (gamma - 1));
}

} // namespace

// Without a trim the caller gets the very same object back, so the result must not be written to
// as if it were a private copy.
std::shared_ptr<WarpedPanel> ApplyPanelTrimIfNeeded(const std::shared_ptr<WarpedPanel>& warped) {
    if (!warped->Panel->HasManualTrim()) {
        return warped;
    }
    warped->EnsureSkyStats();
    const TrimParameters p = ParametersOf(*warped->Panel);
    auto trimmed = std::make_shared<WarpedPanel>(*warped);
    const std::size_t channels = warped->Planes.size();
    const int w = warped->Width;
    const int h = warped->Height;
    const std::vector<float>& sky = warped->SkyLevels;
    const std::vector<float>& spread = warped->SkySpreads;
    tbb::parallel_for(0, h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(std::int64_t{y} * w + x);
            // A pixel counts only if its weight is positive and every channel is finite; otherwise
            // all channels become NaN together, so none keeps a partial colour.
            bool complete = warped->Weight[i] > 0;
            for (std::size_t c = 0; c < channels && complete; ++c) {
                complete = std::isfinite(warped->Planes[c][i]);
            }
            if (!complete) {
                for (std::size_t c = 0; c < channels; ++c) {
                    trimmed->Planes[c][i] = NoData;
                }
                continue;
            }
            // The tilts run from -0.5 to 0.5 across the warped rectangle, so its middle stays put.
            // TiltX 1 lifts the right edge by 0.5 * 1.6 = 0.8 sky spreads and lowers the left one
            // as much. The max with 1 avoids dividing by zero when a side is one pixel long.
            const double offset = p.Background + p.TiltX * (static_cast<double>(x) / std::max(w - 1, 1) - 0.5) +
                                  p.TiltY * (static_cast<double>(y) / std::max(h - 1, 1) - 0.5);
            if (channels == 3) {
                // Gains act on the distance from the sky, so brightening a panel leaves its sky
                // level where it is.
                double d[3] = {(warped->Planes[0][i] - sky[0]) * p.GainR, (warped->Planes[1][i] - sky[1]) * p.GainG,
                               (warped->Planes[2][i] - sky[2]) * p.GainB};
                double luma = LumaR * d[0] + LumaG * d[1] + LumaB * d[2];
                // One factor from the luminance serves all three channels, which keeps their
                // ratios and so the hue. Pixels at or below the sky are left alone, since the
                // power law needs a positive deviation.
                if (p.Contrast && luma > 1e-6) {
                    const double knee =
                        std::max(KneeFloor, KneeShare * (LumaR * spread[0] + LumaG * spread[1] + LumaB * spread[2]));
                    const double m = ContrastFactor(luma, knee, p.Gamma);
                    for (double& value : d) {
                        value *= m;
                    }
                    luma *= m;
                }
                for (std::size_t c = 0; c < 3; ++c) {
                    // Saturation 0 leaves bare luminance, 1 the deviation itself. With red 0.020,
                    // luminance 0.012 and saturation 2, red's deviation becomes 0.012 + 2 * 0.008
                    // = 0.028. The offset is added in units of each channel's spread, so neither
                    // gain nor contrast scales it.
                    trimmed->Planes[c][i] =
                        std::max(ValueFloor, static_cast<float>(offset * SpreadUnits * spread[c] + sky[c] + luma +
                                                                p.Saturation * (d[c] - luma)));
                }
            } else {
                double d = (warped->Planes[0][i] - sky[0]) * p.Gain;
                if (p.Contrast && d > 1e-6) {
                    d *= ContrastFactor(d, std::max(KneeFloor, KneeShare * spread[0]), p.Gamma);
                }
                trimmed->Planes[0][i] =
                    std::max(ValueFloor, static_cast<float>(offset * SpreadUnits * spread[0] + sky[0] + d));
            }
        }
    });
    return trimmed;
}

std::vector<std::vector<float>> RecomposeFromWarped(std::span<const std::shared_ptr<WarpedPanel>> warped, int width,
                                                    int height, bool multiBand, bool flattened, std::stop_token stop) {
    if (warped.empty()) {
        return {};
    }
    const int channels = static_cast<int>(warped[0]->Planes.size());
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        panel->EnsureSkyStats();
    }
    std::vector<std::shared_ptr<WarpedPanel>> trimmed;
    bool anyTrim = false;
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        ThrowIfStopped(stop);
        anyTrim = anyTrim || panel->Panel->HasManualTrim();
        trimmed.push_back(ApplyPanelTrimIfNeeded(panel));
    }
    std::vector<std::vector<float>> planes;
    for (int c = 0; c < channels; ++c) {
        ThrowIfStopped(stop);
        planes.push_back(ComposeChannel(trimmed, c, width, height, multiBand, stop));
    }
    // A trimmed mosaic is never flattened again (the user's tilts would be taken out), nor is a single panel.
    if (!flattened || warped.size() < 2 || anyTrim) {
        return planes;
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    // The check and the fit share one sampling of the mosaic's tiles.
    GradientFit::RequirePictureShape(spans, width, height);
    const std::vector<GradientFit::TileLevels> samples = GradientFit::SamplePlanes(spans, width, height, stop);
    if (GradientFit::AssessFromSamples(spans, width, height, samples, NumberCulture::Invariant()).ShouldSkip) {
        return planes;
    }
    try {
        // The fit has only const views and ApplyModels returns new planes, so when the fit throws,
        // `planes` is still the composed mosaic.
        GradientFit::Removal fitted = GradientFit::FitModels(spans, width, height, samples, 1, false, stop, true);
        // The corrected planes are taken as they are made; only a repeated plane is copied from its twin.
        std::vector<std::vector<float>> flat = GradientFit::ApplyModels(spans, fitted, false);
        for (std::size_t c = 0; c < flat.size(); ++c) {
            if (const std::size_t twin = GradientFit::TwinOf(fitted, c); twin != c) {
                flat[c] = flat[twin];
            }
        }
        return flat;
    } catch (const InvalidOperation&) {
        // Too little sky to fit even a plane: the mosaic stands as composed.
        return planes;
    }
}

BinnedMosaicPreviewCache BuildBinnedPreviewCache(std::span<const std::shared_ptr<WarpedPanel>> warped, int width,
                                                 int height, const std::vector<std::vector<float>>& planes,
                                                 int maxWidth) {
    BinnedMosaicPreviewCache cache;
    cache.Width = width;
    cache.Height = height;
    // Rounded up so that the preview never exceeds the limit: 6000 wide with 1800 allowed gives
    // (6000 + 1799) / 1800 = 4 and a preview of 1500. A mosaic within the limit keeps bin 1.
    cache.Bin = std::max(1, (width + std::max(1, maxWidth) - 1) / std::max(1, maxWidth));
    cache.BinnedWidth = std::max(1, width / cache.Bin);
    cache.BinnedHeight = std::max(1, height / cache.Bin);
    cache.Channels = !planes.empty() ? static_cast<int>(planes.size())
                     : warped.empty() ? 0
                                      : static_cast<int>(warped.front()->Planes.size());
    if (!planes.empty()) {
        EditPipeline pipeline(std::make_shared<EditLayer>(planes, width, height, std::max(1, maxWidth), false));
        pipeline.SetLook(LayerLook::Default(LayerKind::Sky));
        pipeline.SetFitFullResolution(true);
        cache.Fit = pipeline.FitOf(LayerKind::Sky);
    }
    const int bin = cache.Bin;
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        panel->EnsureSkyStats();
        // The bins the panel touches. With bin 4, a panel at X0 10 that is 9 wide covers columns
        // 10 to 18 and so bins 2 to 4. The clamps fold in the strip that BinnedWidth loses to
        // rounding down.
        const int bx0 = std::clamp(panel->X0 / bin, 0, cache.BinnedWidth - 1);
        const int by0 = std::clamp(panel->Y0 / bin, 0, cache.BinnedHeight - 1);
        const int bx1 = std::clamp((panel->X0 + panel->Width - 1) / bin, bx0, cache.BinnedWidth - 1);
        const int by1 = std::clamp((panel->Y0 + panel->Height - 1) / bin, by0, cache.BinnedHeight - 1);
        auto binned = std::make_shared<WarpedPanel>();
        binned->Panel = panel->Panel;
        // Copied from the full-size panel, not measured on the thinned pixels, so a trim is worked
        // out from the same sky in both.
        binned->SkyLevels = panel->SkyLevels;
        binned->SkySpreads = panel->SkySpreads;
        binned->X0 = bx0;
        binned->Y0 = by0;
        binned->Width = bx1 - bx0 + 1;
        binned->Height = by1 - by0 + 1;
        const auto size = static_cast<std::size_t>(std::int64_t{binned->Width} * binned->Height);
        binned->Planes.assign(panel->Planes.size(), std::vector<float>(size, NoData));
        binned->Weight.assign(size, 0.0f);
        tbb::parallel_for(0, binned->Height, [&](int row) {
            const int sourceRow = std::clamp((row + by0) * bin + bin / 2 - panel->Y0, 0, panel->Height - 1);
            for (int column = 0; column < binned->Width; ++column) {
                const int sourceColumn = std::clamp((column + bx0) * bin + bin / 2 - panel->X0, 0, panel->Width - 1);
                const std::size_t from =
                    static_cast<std::size_t>(std::int64_t{sourceRow} * panel->Width + sourceColumn);
                // Skipped pixels keep the NaN and zero weight they were filled with. The negated
                // comparison also turns away a NaN weight.
                if (!(panel->Weight[from] > 0) ||
                    std::any_of(panel->Planes.begin(), panel->Planes.end(),
                                [&](const std::vector<float>& plane) { return !std::isfinite(plane[from]); })) {
                    continue;
                }
                const std::size_t to = static_cast<std::size_t>(std::int64_t{row} * binned->Width + column);
                for (std::size_t c = 0; c < panel->Planes.size(); ++c) {
                    binned->Planes[c][to] = panel->Planes[c][from];
                }
                binned->Weight[to] = panel->Weight[from];
            }
        });
        cache.Panels.push_back(binned);
    }
    return cache;
}

// The empty stop token never asks to stop, and passing false for `flattened` means no gradient is
// taken out of a preview.
std::vector<std::vector<float>> ComposeBinnedPreviewPlanes(const BinnedMosaicPreviewCache& cache, bool multiBand) {
    // Recomposing never changes the panels it is given, so the cache's own panels serve directly.
    return RecomposeFromWarped(cache.Panels, cache.BinnedWidth, cache.BinnedHeight, multiBand, false, {});
}

} // namespace halvorn::MosaicStitcher
