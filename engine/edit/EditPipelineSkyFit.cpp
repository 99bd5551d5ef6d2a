/*
 * Fits the stretch curve of a layer and caches it by layer and look, so a repeated request does no
 * new measuring. A sky fit first shifts red and blue to green's sky level where that is switched
 * on, then measures the planes, chooses between the fresh numbers and a kept baseline, and hands
 * the result to Stretch::Build. The state in m_baseline carries a noise reference from one fit to
 * later ones, so the order of fits matters. The fits of single channels read that state but do not
 * change it, and therefore run after the sky fit.
 */
#include "edit/EditPipeline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

namespace halvorn {

namespace {

// The peak may move by less than this factor either way and still share the reference noise.
constexpr double PeakAgreement = 8;
// The floor may move within these factors and still reuse the kept sample.
constexpr double FloorLow = 0.7;
constexpr double FloorHigh = 1.4;

// Subtracts shift from every value that holds data (finite, not 0), rows in parallel.
void Shift(std::vector<float>& plane, int width, int height, float shift) {
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const auto& rows) {
        for (std::size_t i = static_cast<std::size_t>(rows.begin()) * width;
             i < static_cast<std::size_t>(rows.end()) * width; ++i) {
            if (std::isfinite(plane[i]) && plane[i] != 0) {
                plane[i] -= shift;
            }
        }
    });
}

} // namespace

EditPipeline::FitNotes EditPipeline::Notes() const {
    std::scoped_lock lock(m_lock);
    return m_notes;
}

// The shift moves the previews of the corrected layer only. Another layer that shares its planes
// would still show a preview built from the old values, so its whole area is binned again.
void EditPipeline::RefreshSharers(const EditLayer& corrected) {
    for (const std::shared_ptr<EditLayer>& layer : {RenderLayer(), RenderStars()}) {
        if (layer && layer.get() != &corrected && layer->SharesPlanesWith(corrected)) {
            layer->Rebin(0, 0, layer->Width() - 1, layer->Height() - 1);
        }
    }
}

double EditPipeline::WhitePeak(const EditLayer& layer) const {
    const std::shared_ptr<EditLayer> stars = RenderStars();
    return std::max(stars ? stars->Peak() : 0.0, layer.Peak());
}

Stretch::Curve EditPipeline::FitOf(LayerKind kind) {
    const Held held(*this);
    std::shared_ptr<EditLayer> layer;
    LayerLook look;
    if (kind == LayerKind::Sky) {
        if (const std::optional<Stretch::Curve> fixed = FixedSkyFit()) {
            return *fixed;
        }
        layer = RenderLayer();
        look = Look();
    } else {
        layer = RenderStars();
        if (!layer) {
            throw std::invalid_argument("The picture has no stars layer to fit.");
        }
        look = StarsLook();
    }
    // The fixed sky fit is answered before this point and never enters the cache. The kind is part
    // of the key, since the two kinds are fitted by different methods.
    const FitCacheKey key{kind, layer->Id(), look.FitKey()};
    if (const auto hit = m_fitCache.find(key); hit != m_fitCache.end()) {
        return hit->second;
    }
    const Stretch::Curve fit = kind == LayerKind::Sky ? FitSky(*layer, look, true) : FitStars(*layer, look);
    m_fitCache.insert_or_assign(key, fit);
    return fit;
}

std::array<Stretch::Curve, 3> EditPipeline::ChannelFitsOf(const LayerLook& look) {
    const Held held(*this);
    // The returned curve is dropped. The call is needed for what a sky fit leaves behind: the
    // shifted planes and m_baseline.NoiseFactor, both of which the channel fits use.
    FitOf(LayerKind::Sky);
    const std::shared_ptr<EditLayer> picture = RenderLayer();
    if (picture->PlaneCount() != 3) {
        throw std::invalid_argument("Only a colour picture has channels to fit.");
    }
    const ChannelCacheKey key{picture->Id(), look.FitKey()};
    if (const auto hit = m_channelFitCache.find(key); hit != m_channelFitCache.end()) {
        return hit->second;
    }
    // A picture 6000 wide with bin 4 gives 1500. A bin of 0 counts as 1, and the result is never
    // below 64.
    const int previewSize = std::max(64, picture->Width() / std::max(1, picture->Bin()));
    std::array<Stretch::Curve, 3> fits;
    for (int channel = 0; channel < 3; ++channel) {
        // A copy of the plane, so that nothing a fit does to its own layer can reach the picture's planes.
        EditLayer single(EditLayer::PlaneList{picture->Planes()[channel]}, picture->Width(), picture->Height(),
                         previewSize, false);
        // With one plane there is no neutralizing and the channel scale stays 1. Passing false
        // keeps the channel from replacing the baseline of the whole picture.
        fits[channel] = FitSky(single, look, false);
    }
    m_channelFitCache.insert_or_assign(key, fits);
    return fits;
}

Stretch::Curve EditPipeline::FitSky(EditLayer& layer, const LayerLook& look, bool useBaseline) {
    const Held held(*this);
    if (look.IsPreStretched) {
        // A pre-stretched look needs no statistics, so the curve comes from the sliders alone. A
        // BlackClip of -2.8 gives black 0.07, and a clip of 0 or more gives 0. White is held at
        // least 0.05 above black, here 0.12, so the range between them cannot collapse.
        const double black = std::clamp(look.BlackClip * -0.025, 0.0, 0.45);
        return Stretch::Curve{.Maximum = 1,
                              .Black = black,
                              .Midtone = std::clamp(1 - look.Brightness, 0.05, 0.95),
                              .White = std::clamp(look.White, std::min(0.99, black + 0.05), 1.0),
                              .Median = 0.14,
                              .Noise = 0.02,
                              .Beta = 0,
                              .Toe = 0};
    }
    // This must come before the statistics, which would otherwise describe the planes as they were
    // before the shift.
    if (layer.PlaneCount() == 3 && NeutralizeSky() && !layer.IsStars()) {
        if (const auto shift = NeutralizeSkyPlanes(layer)) {
            m_notes.SkyShift = shift;
            RefreshSharers(layer);
        }
    }
    const bool full = FitFullResolution();
    // The three statistics read the planes independently; each is sequential, so the result is the same however
    // the work is spread.
    std::shared_ptr<const std::vector<float>> sample;
    double scale = 1;
    FloorAndNoise dark;
    tbb::parallel_invoke([&] { sample = std::make_shared<const std::vector<float>>(LuminanceSample(layer, full)); },
                         [&] { scale = layer.PlaneCount() == 3 ? NoisiestChannelScale(layer, full) : 1.0; },
                         [&] { dark = DarkSkyFloorAndNoise(layer, full); });
    // Both values are NaN when too few dark cells were found, hence the isfinite tests below.
    auto [floor, noise] = dark;

    if (!useBaseline) {
        if (std::isfinite(noise)) {
            noise *= m_baseline.NoiseFactor;
        }
    } else {
        // A layer that was fitted before keeps its own baseline, so a change of look does not move
        // its floor or noise.
        if (const auto& kept = layer.SkyBaseline()) {
            sample = kept->Sample;
            floor = kept->SkyMed;
            noise = kept->SkySig;
            scale = kept->ChannelScale;
            m_notes.Baseline = BaselineCase::LayerBaseline;
        } else {
            const double peak = WhitePeak(layer);
            SkyBaselineState& b = m_baseline;
            // With a reference peak of 1000, peaks between 125 and 8000 agree. A peak of 0 on
            // either side never does.
            const bool peakAgrees = b.SkyNoiseReferencePeak > 0 && peak > 0 &&
                                    peak > b.SkyNoiseReferencePeak / PeakAgreement &&
                                    peak < b.SkyNoiseReferencePeak * PeakAgreement;
            const bool floorAgrees =
                b.SkyMed > 0 && std::isfinite(floor) && floor > FloorLow * b.SkyMed && floor < FloorHigh * b.SkyMed;
            if (b.SkyNoiseReference > 0 && peakAgrees && b.Sample && floorAgrees) {
                sample = b.Sample;
                floor = b.SkyMed;
                noise = b.SkySig;
                scale = b.ChannelScale;
                m_notes.Baseline = BaselineCase::Reused;
            } else {
                // The brightness range still matches but the sample cannot be reused. Noise below
                // the reference is lifted to it: reference 6 and noise 4 give factor 1.5 and noise
                // 6. Noise at or above the reference keeps its value with factor 1.
                if (b.SkyNoiseReference > 0 && peakAgrees) {
                    b.NoiseFactor = std::isfinite(noise) && noise > 0 && noise < b.SkyNoiseReference
                                        ? b.SkyNoiseReference / noise
                                        : 1.0;
                    if (std::isfinite(noise)) {
                        noise *= b.NoiseFactor;
                    }
                    m_notes.Baseline = BaselineCase::NoiseLifted;
                } else {
                    // A NaN reference fails every later "> 0" test, so the next fit that gets here
                    // sets a new one.
                    b.SkyNoiseReference = std::isfinite(noise) && noise > 0 ? noise : std::nan("");
                    b.SkyNoiseReferencePeak = peak;
                    b.NoiseFactor = 1;
                    m_notes.Baseline = BaselineCase::NewReference;
                }
                b.Sample = sample;
                b.SkyMed = floor;
                b.SkySig = noise;
                b.ChannelScale = scale;
            }
            layer.SetSkyBaseline(EditLayer::SkyStretchBaseline{sample, floor, noise, scale});
        }
        // A brighter stars layer raises the white point; the kept sample itself stays as it was.
        const double peak = WhitePeak(layer);
        // Slot 0 holds the peak, as LuminanceSample puts it there first. The sample may be shared
        // with m_baseline and the layer, so a copy is changed instead.
        if (!sample->empty() && peak > (*sample)[0]) {
            auto raised = std::make_shared<std::vector<float>>(*sample);
            (*raised)[0] = static_cast<float>(peak);
            sample = std::move(raised);
        }
    }
    // The channel scale widens the clip: BlackClip -2.8 with scale 1.2 becomes -3.36.
    return Stretch::Build(*sample, static_cast<int>(sample->size()), 1, 1, look.Brightness, scale * look.BlackClip,
                          look.White, look.Mode == StretchMode::Hypermetric, floor, noise, m_baseline.NoiseFactor);
}

std::optional<std::array<double, 2>> EditPipeline::NeutralizeSkyPlanes(EditLayer& layer) {
    // The plane count is tested first, so a layer without three planes never makes the claim.
    if (layer.PlaneCount() != 3 || !layer.ClaimCorrection()) {
        return std::nullopt;
    }
    EditLayer::PlaneList& planes = layer.MutablePlanes();
    const auto sky = JointSky(planes[0], planes[1], planes[2], layer.Width(), layer.Height());
    // Written as a negation so that NaN is turned away together with 0 and negative levels.
    if (!(sky[0] > 0) || !(sky[1] > 0) || !(sky[2] > 0)) {
        return std::nullopt;
    }
    // Green is the reference and stays untouched. Sky levels of 120, 100 and 90 give shifts of 20
    // and -10, and subtracting them brings red and blue to 100.
    const float redShift = static_cast<float>(sky[0] - sky[1]);
    const float blueShift = static_cast<float>(sky[2] - sky[1]);
    EditLayer::PlaneList& previews = layer.MutablePreviewPlanes();
    // Previews get the same shift as the full planes, so both sizes agree without a new binning.
    for (const auto& [plane, shift] : {std::pair{0, redShift}, std::pair{2, blueShift}}) {
        Shift(planes[plane], layer.Width(), layer.Height(), shift);
        Shift(previews[plane], layer.PreviewWidth(), layer.PreviewHeight(), shift);
    }
    return std::array<double, 2>{redShift, blueShift};
}

} // namespace halvorn
