/*
 * Adds the emission of an Ha plane, and optionally an OIII plane, to an RGB picture. Prepare does
 * the work that does not depend on the user's settings: sky and noise, matching each line to its
 * colour reference, and the smoothings. Plan::Apply then sets the continuum share, measures the
 * background of what is left and combines the pixels, so it can be repeated with other options on
 * the same plan. Apply writes into the plan's lines, so one plan must not serve two calls at the
 * same time. PrepareNarrowbandSmooth is a separate path that only gathers smoothed channels for a
 * tuning plan.
 */
#include "colour/NarrowbandBlend.h"

#include "colour/NarrowbandStatistics.h"
#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "common/StopBoundContext.h"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

// The continuum share assumed when neither the stars nor the background give a positive ratio.
constexpr double FallbackShare = 0.28;
constexpr double ScaleGain = 1.15;
// Sample target per background tile; a tile with fewer than TileMinimum usable samples is left
// out.
constexpr double BackgroundTileSamples = 2500;
constexpr std::size_t TileMinimum = 32;

using Plane = NarrowbandBlend::Plane;
using SharedPlane = NarrowbandBlend::SharedPlane;

double Clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

bool IsMeasured(double ratio) {
    // Zero, negative, NaN and infinite ratios all mean "not measured".
    return ratio > 0 && std::isfinite(ratio);
}

// The scale that gives a line the reference's noise (lifted a little), and its continuum share after it.
struct Matching {
    double Scale = 1;
    double Share = FallbackShare;
};

// With noises 2 and 1, g is 2. A ratio k of 0.5 gives a scale of min(2.3, 1.4) = 1.4 and a share
// of 0.7; a k of 0.2 gives 2.3 and 0.46. So a line rich in continuum is scaled down until its
// share fits under 0.7.
Matching Match(double referenceNoise, double lineNoise, double starRatio, double estimate) {
    // Without two usable noises the line keeps its own units.
    const double g = referenceNoise > 0 && lineNoise > 0 ? referenceNoise / lineNoise : 1;
    double k = IsMeasured(starRatio) ? starRatio : estimate;
    Matching matching{.Scale = ScaleGain * g, .Share = FallbackShare};
    // A NaN estimate fails this test and leaves the noise-only scale with the fallback share.
    if (k > 0) {
        // The lower bound keeps a line with a very large k from vanishing: k 10 and g 1 would give
        // 0.07, but 0.15 is used, and the share is then cut to 0.7.
        matching.Scale = std::clamp(std::min(ScaleGain * g, 0.7 / k), 0.15 * g, 1.5 * g);
        matching.Share = std::clamp(k * matching.Scale, 0.1, 0.7);
    }
    return matching;
}

std::size_t Pixels(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// (source - sky) x scale, 0 where the source has no data.
Plane AboveSky(std::span<const float> source, double sky, double scale) {
    Plane out(source.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, source.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            const float value = source[i];
            // No data becomes 0, the same as the sky here, so the smoothings are not pulled down
            // by a hole of minus the sky level.
            out[i] = value == 0 || std::isnan(value) ? 0.0F : static_cast<float>((value - sky) * scale);
        }
    });
    return out;
}

using Radii = NarrowbandBlend::SmoothingRadii;

// Shared and constant, so the red smoothings can serve both the plan and the Ha line without a
// copy.
SharedPlane Shared(Plane plane) {
    return std::make_shared<const Plane>(std::move(plane));
}

// E and its smoothings, the continuum reference's smoothings given, and the noise figures.
NarrowbandBlend::Line MakeLine(Plane emission, SharedPlane c1, SharedPlane c2, SharedPlane c3, double noise,
                               double share, int width, int height, const Radii& radii) {
    NarrowbandBlend::Line line;
    line.E = Shared(std::move(emission));
    // Each smoothing starts from the one before, so the three get steadily wider. The continuum
    // planes passed in must come from the same radii, or stars would not cancel when they are
    // subtracted.
    line.E1 = Shared(NarrowbandStatistics::SmoothBox(*line.E, width, height, radii.R1));
    line.E2 = Shared(NarrowbandStatistics::SmoothBox(*line.E1, width, height, radii.R2));
    line.E3 = Shared(NarrowbandStatistics::SmoothBox(*line.E2, width, height, radii.R3));
    line.C1 = std::move(c1);
    line.C2 = std::move(c2);
    line.C3 = std::move(c3);
    // The tiny minimum keeps later divisions by the noise finite.
    line.Noise = std::max(1e-12, noise);
    // Lower limits for the noise of the smoothed planes: the measured spread, but no less than a
    // set part of the unsmoothed noise.
    line.Floor1 = std::max(0.5 * line.Noise, NarrowbandStatistics::Spread(*line.E1, width, height));
    line.Floor2 = std::max(0.38 * line.Noise, NarrowbandStatistics::Spread(*line.E2, width, height));
    line.Share = share;
    return line;
}

struct Smoothings {
    SharedPlane S1, S2, S3;
};

Smoothings SmoothThrice(const Plane& plane, int width, int height, const Radii& radii, bool third) {
    Smoothings s;
    s.S1 = Shared(NarrowbandStatistics::SmoothBox(plane, width, height, radii.R1));
    s.S2 = Shared(NarrowbandStatistics::SmoothBox(*s.S1, width, height, radii.R2));
    if (third) {
        // Left null otherwise. Only a line's continuum reference is read at the third scale.
        s.S3 = Shared(NarrowbandStatistics::SmoothBox(*s.S2, width, height, radii.R3));
    }
    return s;
}

// Works on its own copy, so the caller's samples stay untouched.
double UpperMedian(std::vector<double> values) {
    return NanOrder::UpperMedian(std::span<double>(values));
}

} // namespace

// Radii shrink with binning so that they cover about the same piece of sky, down to a minimum for
// each scale. Bin 2 gives 1, 5 and 12; bin 4 gives 1, 3 and 6.
NarrowbandBlend::SmoothingRadii NarrowbandBlend::RadiiFor(int bin) {
    if (bin <= 1) {
        return {};
    }
    return SmoothingRadii{.R1 = std::max(1, 3 / bin), .R2 = std::max(3, 10 / bin), .R3 = std::max(6, 24 / bin)};
}

NarrowbandSmoothPlan NarrowbandBlend::PrepareNarrowbandSmooth(std::span<const std::span<const float>> planes,
                                                              ColourPalette palette, int width, int height, int bin,
                                                              std::stop_token stop) {
    if (planes.size() != 3) {
        throw std::invalid_argument("The picture to tune needs red, green and blue.");
    }
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("The picture to tune is empty.");
    }
    const std::size_t pixels = Pixels(width, height);
    for (const std::span<const float> plane : planes) {
        if (plane.size() != pixels) {
            throw std::invalid_argument("The picture to tune is not of the given size.");
        }
    }
    const Radii radii = RadiiFor(bin);
    std::array<NarrowbandSmoothPlan::Channel, 3> channels;
    for (std::size_t c = 0; c < 3; ++c) {
        NarrowbandSmoothPlan::Channel& channel = channels[c];
        // Copied, so the plan does not depend on the caller's buffers.
        channel.Input.assign(planes[c].begin(), planes[c].end());
        channel.Sky = NarrowbandStatistics::SkyOf(planes[c], width, height);
        channel.Noise = NarrowbandStatistics::Spread(planes[c], width, height);
        // Checked between passes over the whole picture, so a stop request waits for the current
        // pass to end.
        ThrowIfStopped(stop);
        channel.Smooth1 = NarrowbandStatistics::SmoothBox(channel.Input, width, height, radii.R1);
        ThrowIfStopped(stop);
        channel.Smooth2 = NarrowbandStatistics::SmoothBox(channel.Smooth1, width, height, radii.R2);
        ThrowIfStopped(stop);
        channel.Smooth3 = NarrowbandStatistics::SmoothBox(channel.Smooth2, width, height, radii.R3);
    }
    ThrowIfStopped(stop);
    return NarrowbandSmoothPlan(std::move(channels), palette, width, height);
}

// Finds the level and noise that remain after continuum subtraction, from the darkest tiles of a
// grid. The line's Continuum must be set first, because the residuals depend on it.
void NarrowbandBlend::MeasureEmissionBackground(Line& line, int width, int height) {
    struct TileFigures {
        double MedianC = 0;
        double NoiseA = 0;
        double NoiseB = 0;
        double NoiseC = 0;
    };
    const Plane& e = *line.E;
    const Plane& e1 = *line.E1;
    const Plane& e2 = *line.E2;
    const Plane& c1 = *line.C1;
    const Plane& c2 = *line.C2;
    const double kc = line.Continuum;
    std::vector<TileFigures> tiles;
    // Median absolute deviation scaled to a Gaussian sigma, so a few stars in a tile hardly raise
    // it.
    const auto noiseAbout = [](std::vector<double>& values, double centre) {
        std::vector<double> deviations;
        deviations.reserve(values.size());
        for (const double value : values) {
            deviations.push_back(std::abs(value - centre));
        }
        return GaussianSigmaPerMad * UpperMedian(std::move(deviations));
    };
    for (const NarrowbandStatistics::GridTile& grid : NarrowbandStatistics::GridTiles(width, height)) {
        const int step = NarrowbandStatistics::SampleStep(grid, BackgroundTileSamples);
        std::vector<double> a;
        std::vector<double> b;
        std::vector<double> c;
        for (int y = grid.Y0; y < grid.Y1; y += step) {
            for (int x = grid.X0; x < grid.X1; x += step) {
                const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x);
                // Zero in both the line and its reference is taken as no data, and values that are
                // not finite are skipped.
                if (!std::isfinite(e[p]) || !std::isfinite(e1[p]) || !std::isfinite(e2[p]) ||
                    !std::isfinite(c1[p]) || !std::isfinite(c2[p]) || (e[p] == 0 && c2[p] == 0)) {
                    continue;
                }
                // The same residuals as d0, d1 and d2 in Emission, before the background is
                // removed. Negative reference values count as 0, since subtracting them would add
                // false emission.
                a.push_back(e[p] - kc * std::max(0.0F, c1[p]));
                b.push_back(e1[p] - kc * std::max(0.0F, c1[p]));
                c.push_back(e2[p] - kc * std::max(0.0F, c2[p]));
            }
        }
        if (a.size() < TileMinimum) {
            continue;
        }
        const double medianA = UpperMedian(a);
        const double medianB = UpperMedian(b);
        const double medianC = UpperMedian(c);
        tiles.push_back(TileFigures{.MedianC = medianC,
                                    .NoiseA = noiseAbout(a, medianA),
                                    .NoiseB = noiseAbout(b, medianB),
                                    .NoiseC = noiseAbout(c, medianC)});
    }
    // Too few tiles to judge a background: none is subtracted and the floors stand in for the
    // noise.
    if (tiles.size() < 4) {
        line.Background = 0;
        line.Noise1 = line.Floor1;
        line.Noise2 = line.Floor2;
        return;
    }
    // Darkest first, so the tiles used below are those with the least emission in them.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const TileFigures& x, const TileFigures& y) { return NanOrder::Less(x.MedianC, y.MedianC); });
    // The darkest 60 percent, but at least 4. For 20 tiles m is 12, the centre is tile 6 and the
    // background is read at tile 7; for 5 tiles m is 4.
    const std::size_t m = std::max<std::size_t>(4, static_cast<std::size_t>(0.6 * tiles.size()));
    const double centre = tiles[m / 2].MedianC;
    std::vector<double> spread;
    std::vector<double> na;
    std::vector<double> nb;
    std::vector<double> nc;
    for (std::size_t t = 0; t < m; ++t) {
        spread.push_back(std::abs(tiles[t].MedianC - centre));
        na.push_back(tiles[t].NoiseA);
        nb.push_back(tiles[t].NoiseB);
        nc.push_back(tiles[t].NoiseC);
    }
    std::sort(spread.begin(), spread.end(), NanOrder{});
    // How much the level varies from tile to tile, which the noise inside a tile does not show.
    const double t = GaussianSigmaPerMad * spread[m / 2];
    const std::size_t at = std::min(static_cast<std::size_t>(0.65 * m), tiles.size() - 1);
    // Slightly above the middle of the dark tiles, so leftover gradients are not taken for
    // emission; never negative, so the subtraction cannot lift the picture.
    line.Background = std::max(0.0, tiles[at].MedianC + 0.25 * t);
    // Noise within tiles and variation between them are added in quadrature. Noise1 and Noise2 are
    // then held to fixed parts of this figure, so smoothing cannot make them look unrealistically
    // small.
    const double n0 = std::max(std::hypot(UpperMedian(na), t), line.Noise);
    line.Noise1 = std::max({std::hypot(UpperMedian(nb), t), 0.55 * n0, line.Floor1});
    line.Noise2 = std::max({std::hypot(UpperMedian(nc), t), 0.42 * n0, line.Floor2});
}

void NarrowbandBlend::Line::MeasureBackground(int width, int height) {
    NarrowbandBlend::MeasureEmissionBackground(*this, width, height);
}

// Emission at one pixel, 0 or more. Continuum, Background and both noises must have been set by
// the steps in Apply.
double NarrowbandBlend::Line::Emission(std::size_t p, double threshold, double smoothing, double mediumWeight,
                                       double largeWeight) const {
    const double kc = Continuum;
    const double u = Background;
    const double c1 = std::max(0.0F, (*C1)[p]);
    const double c2 = std::max(0.0F, (*C2)[p]);
    const double c3 = std::max(0.0F, (*C3)[p]);
    const double d0 = (*E)[p] - kc * c1 - u;
    const double d1 = (*E1)[p] - kc * c1 - u;
    const double d2 = (*E2)[p] - kc * c2 - u;
    const double d3 = (*E3)[p] - kc * c3 - u;
    // Moves from the first smoothing towards the second, then up to 85 percent towards the third.
    // With d1 10, d2 6, d3 4 and weights of 0.5 and 1, v is 8 and w is 8 - 3.4 = 4.6.
    const double v = d1 + (d2 - d1) * mediumWeight;
    const double w = v + (d3 - v) * 0.85 * largeWeight;
    // With the gate off nothing is suppressed. Unsmoothed detail returns as the signal grows from
    // 3.5 to 11.5 noise units, and less of it with more smoothing.
    if (threshold <= 0.0001) {
        const double f = Clamp01((std::max(0.0, d1) / std::max(1e-12, Noise1) - 3.5) * 0.125);
        return std::max(0.0, w + (d0 - w) * (1 - 0.65 * smoothing) * f * f * (3 - 2 * f));
    }
    if (!(d1 > 0) || !(d2 > 0)) {
        return 0;
    }
    // Part of the subtracted continuum counts as noise, so the residue of a bright star needs a
    // much stronger signal to pass.
    const double c = 0.08 * kc * c2;
    const double m1 = std::hypot(Noise1, c);
    const double m2 = std::hypot(Noise2, c);
    const double q1 = d1 / std::max(1e-12, m1);
    const double q2 = d2 / std::max(1e-12, m2);
    // The signal must show at both scales. With q1 6 and q2 2 the result is min(6, 2.7, 4) = 2.7,
    // so a lone hot pixel or star core does not pass on its sharp peak alone.
    const double r = std::min({q1, 1.35 * q2, 0.5 * (q1 + q2)});
    const double gate = 1.15 * threshold;
    if (!(r > gate)) {
        return 0;
    }
    // A soft opening instead of a hard edge: at a threshold of 1.8 the gate is 2.07, and an r of
    // 3.6 gives q = 1 and half weight.
    const double q = (r - gate) / std::max(0.35, 0.85 * threshold);
    const double q4 = q * q * q * q;
    const double x = q4 / (q4 + 1);
    // Unsmoothed detail comes in between 2.5 and 10 noise units above the gate.
    const double strong = Clamp01((r - (gate + 2.5)) / 7.5);
    const double y = (1 - 0.7 * smoothing) * strong * strong * (3 - 2 * strong);
    // The last term takes off part of the gate's height while the weight is still low and fades as
    // x nears 1, so weak signal is held back and strong signal keeps its full value.
    const double z = w + (std::max(0.0, d0) - w) * y - m2 * 0.45 * gate * (1 - x);
    return x * std::max(0.0, z);
}

NarrowbandBlend::Plan NarrowbandBlend::Prepare(std::span<const std::span<const float>> rgb, std::span<const float> ha,
                                               double haStarRatio, int width, int height, int bin,
                                               std::optional<std::span<const float>> oiii, double oiiiStarRatio,
                                               const NumberCulture& culture, std::stop_token stop) {
    if (rgb.size() != 3) {
        throw std::invalid_argument("The picture to blend into needs red, green and blue.");
    }
    const std::size_t pixels = Pixels(width, height);
    for (const std::span<const float> plane : rgb) {
        if (plane.size() != pixels) {
            throw std::invalid_argument("The picture to blend into is not of the given size.");
        }
    }
    if (ha.size() != pixels || (oiii && oiii->size() != pixels)) {
        throw std::invalid_argument("The line pictures must have the size of the picture to blend into.");
    }
    Plan plan;
    plan.m_width = width;
    plan.m_height = height;
    for (const std::span<const float> plane : rgb) {
        // Copies again, because Apply reads the original pixels after Prepare has returned.
        plan.m_rgb.emplace_back(plane.begin(), plane.end());
    }
    plan.m_skyRed = NarrowbandStatistics::SkyOf(rgb[0], width, height);
    plan.m_skyGreen = NarrowbandStatistics::SkyOf(rgb[1], width, height);
    plan.m_skyBlue = NarrowbandStatistics::SkyOf(rgb[2], width, height);
    const double skyHa = NarrowbandStatistics::SkyOf(ha, width, height);
    const double noiseRed = NarrowbandStatistics::Spread(rgb[0], width, height);
    const double noiseHa = NarrowbandStatistics::Spread(ha, width, height);
    const double estimate =
        NarrowbandStatistics::EstimateContinuumRatio(rgb[0], plan.m_skyRed, ha, skyHa, width, height);
    const Matching haMatch = Match(noiseRed, noiseHa, haStarRatio, estimate);
    const auto number = [&](double value) { return culture.Format(value, "0.00"); };
    // The note follows the order of preference in Match: the star ratio, then the background
    // estimate, then noise alone.
    if (IsMeasured(haStarRatio)) {
        plan.m_note = fmt::format("Ha matched to the red (\u00d7{}, continuum \u00d7{}).", number(haMatch.Scale),
                                  number(haMatch.Share));
    } else if (std::isnan(estimate)) {
        plan.m_note = "Ha matched to the red by sky noise.";
    } else {
        plan.m_note = fmt::format("Ha matched to the red by the background (\u00d7{}, continuum \u00d7{}).",
                                  number(haMatch.Scale), number(haMatch.Share));
    }
    plan.m_haShare = haMatch.Share;

    ThrowIfStopped(stop);
    const Radii radii = RadiiFor(bin);
    Plane emission = AboveSky(ha, skyHa, haMatch.Scale);
    const Plane redAbove = AboveSky(rgb[0], plan.m_skyRed, 1);
    const Plane greenAbove = AboveSky(rgb[1], plan.m_skyGreen, 1);
    const Plane blueAbove = AboveSky(rgb[2], plan.m_skyBlue, 1);
    ThrowIfStopped(stop);
    // Red is the continuum reference for Ha and needs all three scales; green and blue are read
    // only at the second, for the brightness in Apply.
    const Smoothings red = SmoothThrice(redAbove, width, height, radii, true);
    ThrowIfStopped(stop);
    const Smoothings green = SmoothThrice(greenAbove, width, height, radii, false);
    ThrowIfStopped(stop);
    const Smoothings blue = SmoothThrice(blueAbove, width, height, radii, false);
    ThrowIfStopped(stop);
    plan.m_red2 = red.S2;
    plan.m_green2 = green.S2;
    plan.m_blue2 = blue.S2;
    // The larger of the two noises, so the brightness steps in Apply do not react to signal that
    // is noise in either picture.
    plan.m_luminanceFloor = std::max(std::max(1e-12, noiseHa * haMatch.Scale), noiseRed);
    plan.m_ha = MakeLine(std::move(emission), red.S1, red.S2, red.S3, noiseHa * haMatch.Scale, haMatch.Share, width,
                         height, radii);

    if (oiii) {
        ThrowIfStopped(stop);
        Plane mix(pixels);
        Plane rawMix(pixels);
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels), [&](const auto& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                // Two versions of the same mix: the sky-free one is the continuum reference and
                // gives the noise, the raw one goes with a sky level mixed by the same weights
                // into the ratio estimate.
                mix[i] = 0.55F * greenAbove[i] + 0.45F * blueAbove[i];
                rawMix[i] = 0.55F * rgb[1][i] + 0.45F * rgb[2][i];
            }
        });
        const double skyOiii = NarrowbandStatistics::SkyOf(*oiii, width, height);
        const double noiseOiii = NarrowbandStatistics::Spread(*oiii, width, height);
        const double oiiiEstimate =
            IsMeasured(oiiiStarRatio)
                ? oiiiStarRatio
                : NarrowbandStatistics::EstimateContinuumRatio(
                      rawMix, 0.55 * plan.m_skyGreen + 0.45 * plan.m_skyBlue, *oiii, skyOiii, width, height);
        const Matching oiiiMatch =
            Match(NarrowbandStatistics::Spread(mix, width, height), noiseOiii, oiiiStarRatio, oiiiEstimate);
        plan.m_note += fmt::format(" OIII matched to green and blue (\u00d7{}, continuum \u00d7{}).",
                                   number(oiiiMatch.Scale), number(oiiiMatch.Share));
        ThrowIfStopped(stop);
        const Smoothings reference = SmoothThrice(mix, width, height, radii, true);
        ThrowIfStopped(stop);
        plan.m_oiii = MakeLine(AboveSky(*oiii, skyOiii, oiiiMatch.Scale), reference.S1, reference.S2, reference.S3,
                               noiseOiii * oiiiMatch.Scale, oiiiMatch.Share, width, height, radii);
    }
    return plan;
}

std::vector<Plane> NarrowbandBlend::Plan::Apply(const HaBlendOptions& options) {
    const double threshold = std::max(0.0, options.Threshold);
    const double smoothing = Clamp01(options.Smoothing);
    const double continuum = std::clamp(options.ContinuumScale, 0.2, 2.5);
    const double balmer = std::clamp(options.BalmerBlue, 0.0, 0.5);
    // Both Balmer shares follow the red amount: 0.08 and 0.85 give 0.068 for blue and about 0.015
    // for green.
    const double blueShare = balmer * options.RedAmount;
    const double greenShare = 0.22 * balmer * options.RedAmount;
    const double oiiiAmount = m_oiii ? std::clamp(options.OiiiAmount, 0.0, 1.5) : 0.0;
    std::array<double, 3> skies{m_skyRed, m_skyGreen, m_skyBlue};
    std::sort(skies.begin(), skies.end());
    const double pedestal = skies[1];

    // The share must be in place before the background is measured, and both are redone on each
    // call because the option may have changed.
    m_ha.Continuum = continuum * m_ha.Share;
    m_ha.MeasureBackground(m_width, m_height);
    if (m_oiii) {
        m_oiii->Continuum = continuum * m_oiii->Share;
        m_oiii->MeasureBackground(m_width, m_height);
    }
    // A smoothing of 0.45 gives a medium weight of 0.63 and a large one of about 0.12. The third
    // scale stays out up to 0.15 and, being squared, comes in slowly.
    const double mediumWeight = Clamp01(1.4 * smoothing);
    const double large = Clamp01((smoothing - 0.15) / 0.85);
    const double largeWeight = large * large;
    const double lift = options.LuminanceAmount;
    const double floor = m_luminanceFloor;

    const std::size_t pixels = Pixels(m_width, m_height);
    std::vector<Plane> out(3, Plane(pixels));
    tbb::parallel_for(0, m_height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(m_width); ++i) {
            const double e = m_ha.Emission(i, threshold, smoothing, mediumWeight, largeWeight);
            const double o = m_oiii ? m_oiii->Emission(i, threshold, smoothing, mediumWeight, largeWeight) : 0.0;
            const double r = m_rgb[0][i] - m_skyRed;
            const double gr = m_rgb[1][i] - m_skyGreen;
            const double bl = m_rgb[2][i] - m_skyBlue;
            double red = e * options.RedAmount + r;
            double green = e * greenShare + gr;
            double blue = e * blueShare + bl;
            if (lift > 0 && e > 0) {
                const double l = 0.2126 * std::max(0.0F, (*m_red2)[i]) + 0.7152 * std::max(0.0F, (*m_green2)[i]) +
                                 0.0722 * std::max(0.0F, (*m_blue2)[i]);
                // Ramps from 0.8 to 3.3 times the noise floor. It chooses between adding light,
                // for faint areas, and multiplying the existing colour, for bright ones.
                const double v = Clamp01((l - 0.8 * floor) / std::max(1e-12, 2.5 * floor));
                const double a = v * v * (3 - 2 * v);
                const double x = e * lift;
                // The divisor is at least twice the floor and the ratio at most 3, so dark pixels
                // are not blown up. With l 10, a floor of 1 and x 5 the ratio is 1.5.
                const double lb = std::max(l, 2 * floor);
                const double ratio = std::min(3.0, (lb + x) / lb);
                red += x;
                // The multiplied form starts from the original r, not from red, so the emission
                // already added is not raised a second time.
                red += ((e * options.RedAmount + r * ratio) - red) * a;
                green += 0.22 * balmer * x;
                green += ((e * greenShare + gr * ratio) - green) * a;
                blue += balmer * x;
                blue += ((e * blueShare + bl * ratio) - blue) * a;
            }
            // OIII leaves red alone. With o 1, an amount of 0.65 and a lift of 0.2, blue gains
            // 0.78 and green 0.85 of that.
            if (o > 0) {
                green += 0.85 * o * oiiiAmount;
                blue += o * oiiiAmount;
                if (lift > 0) {
                    const double extra = oiiiAmount * o * lift;
                    green += 0.85 * extra;
                    blue += extra;
                }
            }
            // One pedestal for all channels, the middle sky level, gives the result a neutral
            // background.
            out[0][i] = static_cast<float>(red + pedestal);
            out[1][i] = static_cast<float>(green + pedestal);
            out[2][i] = static_cast<float>(blue + pedestal);
        }
    });
    return out;
}

} // namespace halvorn
