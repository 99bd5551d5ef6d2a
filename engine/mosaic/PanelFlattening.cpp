/*
 * Flattens one source panel by obtaining a model of its sky gradient and removing it plane by
 * plane. PreFlattenSourcePanel asks OutsideModel first, turns to the built-in fit when that gives
 * nothing, and passes each plane with its model to ApplyProtectedModel, which limits how far the
 * removal can darken a pixel. A stop leaves as Cancelled, while a runtime error gives the panel
 * back unflattened.
 */
#include "mosaic/PanelFlattening.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "process/GradientAssessment.h"
#include "process/GradientFit.h"
#include "process/GradientTiles.h"
#include "process/tools/GraXpert.h"
#include "process/tools/GraXpertLocator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace halvorn::MosaicStitcher {

namespace {

constexpr int BuiltInMaxDegree = 4;
constexpr int SampleFreeMaxDegree = 6;
constexpr double MinCleanSky = 0.08;
constexpr int SkipDegree = 2;
constexpr std::size_t ModelSamples = 100000;
constexpr std::size_t MinModelSamples = 64;
constexpr float ValueFloor = 1e-6f;
constexpr double SigmaPerQuartileSpan = 1.35;
constexpr double FloorSigmas = 2.8;
constexpr double FloorShareOfP2 = 0.85;
constexpr double CapShareOfMean = 0.45;
constexpr double CapSigmas = 3.5;
constexpr double DivideFloorShare = 0.15;
constexpr double FloorSoftness = 0.35;

std::vector<std::span<const float>> Spans(const PanelPlanes& planes) {
    return std::vector<std::span<const float>>(planes.begin(), planes.end());
}

// An empty optional tells the caller to use the built-in fit; it comes back for the built-in
// method, for absent tools or a GraXpert that is not found, and after a failed run.
std::optional<std::vector<SharedPlane>> OutsideModel(const PanelPlanes& planes, int width, int height,
                                                     const MosaicOptions& options, int degree,
                                                     const OutsideTools* tools, const StatusReceiver& status,
                                                     std::stop_token stop) {
    if (options.PanelGradientMethod == GradientMethod::BuiltIn || !tools || !GraXpert::Find(*tools)) {
        return std::nullopt;
    }
    const GradientOptions gradient{.Method = options.PanelGradientMethod,
                                   .Divide = options.PanelGradientDivide,
                                   .Smoothing = std::clamp(options.PanelGradientSmoothing, 0.0, 1.0),
                                   .Degree = degree,
                                   .Smoothness = 1,
                                   .Local = options.PanelGradientLocal,
                                   .AutoSkipNebula = false};
    try {
        return GraXpert::RemoveGradient(Spans(planes), width, height, gradient, *tools, status, stop).Model;
    } catch (const Cancelled&) {
        // Handled apart from other errors so that a stop is not taken for a failed program and
        // answered with another fit.
        throw;
    } catch (const std::runtime_error&) {
        // The outside program failed: the built-in fit takes over, as the user would otherwise have no mosaic.
        return std::nullopt;
    }
}

} // namespace

std::vector<float> ApplyProtectedModel(std::vector<float> source, std::span<const float> model, bool divide, int width,
                                       std::stop_token stop) {
    const std::size_t length = source.size();
    // The statistics come from an even stride: 24 million pixels give a step of 240 and 100,000
    // samples, while a plane of up to 199,999 pixels is read whole.
    const std::size_t step = std::max<std::size_t>(1, length / ModelSamples);
    std::size_t count = 0;
    double modelSum = 0;
    std::vector<float> kept;
    for (std::size_t i = 0; i < length && i < model.size(); i += step) {
        const float s = source[i];
        const float m = model[i];
        if (std::isfinite(s) && s > 0 && std::isfinite(m) && m > 0) {
            ++count;
            modelSum += m;
            kept.push_back(s);
        }
    }
    // Too few usable samples, or a model of another size, give the plane back unchanged. The loop
    // above ends at the shorter of the two, so a mismatch is not read past its end.
    if (count < MinModelSamples || model.size() != length) {
        return source;
    }
    const double mean = modelSum / static_cast<double>(count);
    double cap = std::numeric_limits<double>::infinity();
    double floor = ValueFloor;
    if (!divide && kept.size() >= MinModelSamples) {
        std::sort(kept.begin(), kept.end());
        const auto at = [&](double share) {
            return kept[static_cast<std::size_t>(share * static_cast<double>(count))];
        };
        const double p2 = at(0.02);
        const double p5 = at(0.05);
        const double p25 = at(0.25);
        // With p2 = 0.09, p5 = 0.10, p25 = 0.1135 and a model mean of 0.12, sigma is 0.01, floor
        // is max(0.0855, 0.0765) = 0.0855 and cap is max(0.054, 0.035) = 0.054.
        const double sigma = std::max(1e-6, (p25 - p5) / SigmaPerQuartileSpan);
        floor = std::max<double>(ValueFloor, std::max(p25 - FloorSigmas * sigma, FloorShareOfP2 * p2));
        cap = std::max(CapShareOfMean * mean, CapSigmas * sigma);
    }
    // Holding the divisor at 15 % of the mean or more limits the gain to about 6.7 where the model
    // is very dark.
    const double divideFloor = std::max<double>(ValueFloor, DivideFloorShare * mean);
    const int height = width > 0 ? static_cast<int>(length / static_cast<std::size_t>(width)) : 0;
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t start = static_cast<std::size_t>(std::int64_t{y} * width);
        for (std::size_t i = start; i < start + static_cast<std::size_t>(width); ++i) {
            const double s = source[i];
            const double m = model[i];
            if (!std::isfinite(s) || s == 0 || !std::isfinite(m) || m <= 0) {
                continue;
            }
            double value;
            if (divide) {
                value = std::max<double>(ValueFloor, mean / std::max(m, divideFloor) * s);
            } else {
                // Only the departure from the mean is subtracted, so the plane keeps its general
                // level. Where the model lies below the mean, g is negative and the pixel is
                // raised, without a cap.
                double g = m - mean;
                if (g > cap) {
                    // Past cap the amount bends smoothly towards 1.5 times cap: with cap 0.054, g
                    // = 0.10 becomes about 0.079, and no g exceeds 0.081.
                    g = cap + (cap / 2) * std::tanh((g - cap) / std::max(1e-6, cap / 2));
                }
                value = s - g;
                if (value < floor) {
                    // Below floor the value bends towards floor - f instead of being cut, which
                    // keeps differences between dark pixels. With mean 0.12 and floor 0.0855, f is
                    // about 0.012 and 0.06 becomes about 0.074. If the mean is not above the
                    // floor, f is 1e-6, in effect a cut at floor.
                    const double f = std::max(1e-6, FloorSoftness * (mean - floor));
                    value = floor - f * std::tanh((floor - value) / f);
                }
                value = std::max<double>(ValueFloor, value);
            }
            source[i] = static_cast<float>(value);
        }
    });
    return source;
}

PanelPlanes PreFlattenSourcePanel(PanelPlanes planes, int width, int height, const MosaicOptions& options,
                                  const OutsideTools* tools, const StatusReceiver& status, std::stop_token stop) {
    // The upper limit depends on the method; the built-in fit lowers the degree to 4 again when it
    // stands in for the outside program.
    int degree =
        std::clamp(options.PanelGradientDegree, 1,
                   options.PanelGradientMethod == GradientMethod::SampleFree ? SampleFreeMaxDegree : BuiltInMaxDegree);
    const bool divide = options.PanelGradientDivide;
    const bool local = options.PanelGradientLocal;
    try {
        std::optional<std::vector<SharedPlane>> model =
            OutsideModel(planes, width, height, options, degree, tools, status, stop);
        if (!model) {
            const std::vector<std::span<const float>> spans = Spans(planes);
            // The check and the fit share one sampling of the panel's tiles.
            GradientFit::RequirePictureShape(spans, width, height);
            const std::vector<GradientFit::TileLevels> samples = GradientFit::SamplePlanes(spans, width, height, stop);
            const GradientAdvice advice =
                GradientFit::AssessFromSamples(spans, width, height, samples, NumberCulture::Invariant());
            // A request for division or a local fit overrules the advice. Otherwise a panel with
            // under 8 % clean sky is left alone, and one with more is still fitted, with degree 2
            // at most.
            if (advice.ShouldSkip && !divide && !local) {
                if (advice.CleanSkyFraction < MinCleanSky) {
                    return planes;
                }
                degree = std::min(degree, SkipDegree);
            }
            // Only the model is used here; a division is still tried whole, as its failure (a sky at or below zero)
            // leaves the panel as it is.
            const int fitDegree = std::min(degree, BuiltInMaxDegree);
            if (divide) {
                model =
                    GradientFit::RemoveWithLevels(spans, width, height, samples, fitDegree, local, true, stop, false)
                        .Result.Model;
            } else {
                model =
                    GradientFit::FitModels(spans, width, height, samples, fitDegree, local, stop, false).Result.Model;
            }
        }
        // An empty model leaves nothing to remove, and the test keeps model->size() - 1 below from
        // wrapping around.
        if (model->empty()) {
            return planes;
        }
        // From here on only a stop can end the removal, so the planes are corrected where they lie.
        for (std::size_t c = 0; c < planes.size(); ++c) {
            // When the model has fewer planes than the panel, its last plane serves the remaining
            // ones.
            const SharedPlane& plane = (*model)[std::min(c, model->size() - 1)];
            planes[c] = ApplyProtectedModel(std::move(planes[c]), *plane, divide, width, stop);
        }
        return planes;
    } catch (const Cancelled&) {
        throw;
    } catch (const std::runtime_error&) {
        // The stitch goes on with this panel as it is: an unflattened panel still belongs in the mosaic.
        return planes;
    }
}

} // namespace halvorn::MosaicStitcher
