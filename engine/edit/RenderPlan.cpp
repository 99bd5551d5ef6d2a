/*
 * Turns a layer's look into the tables, gains and sector factors a render reads, and holds the
 * colour arithmetic that works out their effect on a single colour. Of does the per-layer work: it
 * clamps amounts, bakes contrast and star tightness into the master table and leaves out what the
 * kind or plane count rules out. The colour functions share one hue scale, 0 to 6 with red at 0
 * and blue at 4.
 */
#include "edit/RenderPlan.h"

#include <algorithm>
#include <numbers>

namespace halvorn {

namespace {

// Tables get TableSteps + 1 entries, so 0 and 1 both have their own. As 4096 is a power of two,
// every i / 4096 is exact in a float, which suits IsIdentity's comparison without tolerance.
constexpr int TableSteps = 4096;
constexpr double NoChroma = 0.000001;
// A sector factor reaches this many sectors to either side of its hue.
constexpr double SectorReach = 1.5;
// Sector saturations this close to 1 leave the saturation step off.
constexpr double SectorTolerance = 0.0001;

// The weight of sector k at hue h (sectors wrap around at 6).
double SectorWeight(double h, int k) {
    // Hues 5.5 and 0 lie 0.5 apart, not 5.5, so red's weight there is Smooth(1 - 0.5 / 1.5), about
    // 0.74.
    double distance = std::abs(h - k);
    if (distance > 3) {
        distance = 6 - distance;
    }
    return RenderPlan::Smooth(1 - distance / SectorReach);
}

} // namespace

RenderPlan RenderPlan::Of(const Stretch::Curve& fit, const LayerLook& look, int planeCount, LayerKind kind,
                          std::shared_ptr<const StretchTable> levels) {
    RenderPlan plan;
    plan.Fit = fit;
    // Levels passed in are taken only when they tabulate this very fit; otherwise the pixels would
    // be stretched by another curve than Fit.
    plan.Levels = levels && levels->Of() == fit ? std::move(levels) : std::make_shared<const StretchTable>(fit);
    const bool stars = kind == LayerKind::Stars;
    std::vector<float> master = look.Master.BuildLut(TableSteps);
    // At the limit of 0.95 the S curve's slope, 1 - contrast * cos(2 pi x), is still at least
    // 0.05, so this step never reverses the order of tones.
    const double contrast = std::clamp(look.Contrast, -0.95, 0.95);
    const double compress = std::clamp(look.HighlightCompress, 0.0, 1.0);
    if (contrast != 0 || (compress > 0 && stars)) {
        // Star tightness steepens the toe of the stars' curve; contrast is an S around the middle.
        plan.Curve.resize(TableSteps + 1);
        const double k = 1 + 2.8 * compress;
        for (int i = 0; i <= TableSteps; ++i) {
            double x = static_cast<double>(i) / TableSteps;
            if (compress > 0 && stars) {
                const double f = std::clamp(x / 0.78, 0.0, 1.0);
                // The exponent falls from k at black to 1 at x = 0.78 and stays there. With full
                // compression 0.39 gets the exponent 1.7 and becomes about 0.20.
                x = std::pow(x, 1 + (k - 1) * (1 - f) * (1 - f));
            }
            if (contrast != 0) {
                // The tones 0, 0.5 and 1 stay put; a contrast of 0.5 moves 0.25 to about 0.17 and
                // 0.75 to about 0.83.
                x = std::clamp(x - contrast * std::sin(2 * std::numbers::pi * x) / (2 * std::numbers::pi), 0.0, 1.0);
            }
            plan.Curve[i] = Lookup(master, x);
        }
    } else {
        plan.Curve = std::move(master);
    }

    plan.Saturation = look.Saturation;
    // SectorSat indexes this array by hue sector, so the order must follow HueOf's numbering.
    plan.SectorSats = {look.SatRed, look.SatYellow, look.SatGreen, look.SatCyan, look.SatBlue, look.SatMagenta};
    plan.HasSectorSat =
        std::ranges::any_of(plan.SectorSats, [](double s) { return std::abs(s - 1) > SectorTolerance; });

    const bool colour = planeCount == 3;
    if (colour && look.HasHueLum()) {
        plan.LumFactors = std::array<double, 6>{look.LumRed,  look.LumYellow, look.LumGreen,
                                                look.LumCyan, look.LumBlue,   look.LumMagenta};
    }
    if (colour && look.HasHueShift()) {
        plan.HueTurns = std::array<double, 6>{look.HueRed,  look.HueYellow, look.HueGreen,
                                              look.HueCyan, look.HueBlue,   look.HueMagenta};
    }
    if (colour && look.HasColourBalance()) {
        plan.Gains = BalanceGains(look.Temperature, look.Tint);
    }

    plan.ColorKeep = look.IsPreStretched ? 0.0 : std::clamp(look.ColorKeep, 0.0, 1.0);
    plan.CoreSoftness = stars ? std::clamp(look.CoreSoftness, 0.0, 1.0) : 0.0;
    // For stars the amount is already built into Curve above, so it is 0 here and does not act
    // twice.
    plan.HighlightCompress = stars ? 0.0 : compress;
    plan.IsColour = colour;
    plan.LinearSky = !look.IsPreStretched && !stars;
    plan.ScnrAmount = std::clamp(look.ScnrAmount, 0.0, 1.0);
    plan.ScnrMaximum = look.ScnrMode == ScnrMethod::MaximumNeutral;
    plan.KeepBrightness = look.KeepBrightness;
    plan.ScnrMagenta = look.ScnrMagenta;

    plan.RedCurve = look.Red.BuildLut(TableSteps);
    plan.GreenCurve = look.Green.BuildLut(TableSteps);
    plan.BlueCurve = look.Blue.BuildLut(TableSteps);
    plan.CurveIsIdentity = IsIdentity(plan.Curve);
    plan.ChannelCurvesAreIdentity =
        IsIdentity(plan.RedCurve) && IsIdentity(plan.GreenCurve) && IsIdentity(plan.BlueCurve);
    plan.Opacity = look.Opacity;
    return plan;
}

// A table of fewer than two entries is never the identity: an empty one skips the loop, and a
// single entry is compared with 0 / 0, which equals nothing.
bool RenderPlan::IsIdentity(std::span<const float> table) {
    const std::size_t last = table.size() - 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] != static_cast<float>(static_cast<double>(i) / static_cast<double>(last))) {
            return false;
        }
    }
    return table.size() >= 2;
}

std::array<double, 3> RenderPlan::BalanceGains(double temperature, double tint) {
    const double a = std::clamp(temperature, -1.0, 1.0);
    const double b = std::clamp(tint, -1.0, 1.0);
    const double red = std::exp2(0.45 * a + 0.2 * b);
    const double green = std::exp2(-0.25 * b);
    const double blue = std::exp2(-0.45 * a + 0.2 * b);
    // Dividing by the gains' own luminance keeps grey at its brightness. Temperature 1 and tint 0
    // give 1.37, 1 and 0.73 with luminance 1.06, hence gains of about 1.29, 0.94 and 0.69.
    const double luminance = Luminance(red, green, blue);
    return {red / luminance, green / luminance, blue / luminance};
}

double RenderPlan::HueSaturationMultiplier(double r, double g, double b) const {
    const double mx = std::max({r, g, b});
    const double d = mx - std::min({r, g, b});
    if (d < NoChroma) {
        return 1;
    }
    double h = HueOf(r, g, b, mx, d);
    // HueOf adds 6 to a negative hue, and a tiny negative one can round to exactly 6. It must wrap
    // to red, as SectorSat would take index 6 for magenta.
    if (h >= 6) {
        h -= 6;
    }
    const int i = static_cast<int>(std::floor(h));
    const double f = h - i;
    const double from = SectorSat(i);
    const double to = SectorSat((i + 1) % 6);
    return from + (to - from) * f * f * (3 - 2 * f);
}

double RenderPlan::HueReach(double r, double g, double b, const std::array<double, 6>& factors) {
    const double mx = std::max({r, g, b});
    const double d = mx - std::min({r, g, b});
    if (d < NoChroma) {
        return 1;
    }
    const double h = HueOf(r, g, b, mx, d);
    double reach = 1;
    for (int k = 0; k < 6; ++k) {
        if (factors[k] != 1) {
            // The weights are not normalised, so neighbouring sectors add up. A red factor of 1.5
            // alone gives 1.5 at hue 0 and about 1.13 at hue 1.
            reach += SectorWeight(h, k) * (factors[k] - 1);
        }
    }
    return reach;
}

double RenderPlan::HueOffset(double r, double g, double b, const std::array<double, 6>& turns) {
    const double mx = std::max({r, g, b});
    const double d = mx - std::min({r, g, b});
    if (d < NoChroma) {
        return 0;
    }
    const double h = HueOf(r, g, b, mx, d);
    double offset = 0;
    for (int k = 0; k < 6; ++k) {
        if (turns[k] != 0) {
            offset += SectorWeight(h, k) * turns[k];
        }
    }
    return std::clamp(offset, -1.0, 1.0);
}

RenderPlan::Rgb RenderPlan::TurnHue(double r, double g, double b, double amount) {
    const double mx = std::max({r, g, b});
    const double d = mx - std::min({r, g, b});
    const double h = d > 0 ? HueOf(r, g, b, mx, d) : 0.0;
    // fmod keeps the sign of its input, so 6 is added before the second one: hue 0.5 turned by -1
    // gives -0.5, then 5.5.
    const double turned = std::fmod(std::fmod(h + amount, 6.0) + 6, 6.0);
    const double x = std::fmod(turned, 2.0);
    const double rise = 1 - std::abs(x - 1);
    Rgb pure;
    switch (static_cast<int>(std::floor(turned))) {
    case 0:
        pure = {1, rise, 0};
        break;
    case 1:
        pure = {rise, 1, 0};
        break;
    case 2:
        pure = {0, 1, rise};
        break;
    case 3:
        pure = {0, rise, 1};
        break;
    case 4:
        pure = {rise, 0, 1};
        break;
    default:
        pure = {1, 0, rise};
        break;
    }
    const double luminance = Luminance(r, g, b);
    const double pureLuminance = Luminance(pure.R, pure.G, pure.B);
    double chroma = d;
    // The darkest channel would fall below 0 here, and the next test catches a brightest one above
    // 1; both give up chroma to hold the luminance. Pure blue turned by 1 becomes magenta:
    // luminance 0.0722 is less than magenta's 0.2848, so chroma drops from 1 to about 0.25 and the
    // result is (0.25, 0, 0.25).
    if (luminance < chroma * pureLuminance) {
        chroma = luminance / std::max(0.000000001, pureLuminance);
    }
    if (1 - luminance < chroma * (1 - pureLuminance)) {
        chroma = (1 - luminance) / std::max(0.000000001, 1 - pureLuminance);
    }
    const double base = luminance - pureLuminance * chroma;
    return Rgb{std::clamp(pure.R * chroma + base, 0.0, 1.0), std::clamp(pure.G * chroma + base, 0.0, 1.0),
               std::clamp(pure.B * chroma + base, 0.0, 1.0)};
}

} // namespace halvorn
