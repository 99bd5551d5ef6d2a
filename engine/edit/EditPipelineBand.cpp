/*
 * Turns a rectangle of stored picture samples into interleaved display RGB floats and blends the
 * sky and stars layers into one result. RenderBand walks the band row by row: linear colour
 * balance, stretch to display levels, sky damping, ratio, curves, saturation, then the hue, cast
 * and halo steps, in that order, since later steps read what earlier ones left in the pixel.
 * SkyMeasures is worked out once per band from the plan's fit and shared by the steps that weigh a
 * pixel against the sky. Rows whose plan needs few steps take a four-lane path that must match the
 * single-pixel steps bit for bit. ComposeBand runs RenderBand for the sky, then for the stars, and
 * screens the two together.
 */
#include "edit/EditPipeline.h"

#include "common/FloatLanes.h"
#include "display/StretchTable.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

using Rgb = RenderPlan::Rgb;

double Clamp01(double x) {
    // A NaN fails the first comparison and comes out as 0, which std::clamp would not give. The
    // lane code repeats these comparisons in the same order.
    return x > 0 ? (x < 1 ? x : 1.0) : 0.0;
}

// The sky's linear level and noise, and the display level just above it, as the colour steps weigh pixels; with
// the reciprocals of the widths the steps divide by, so that no pixel waits on a division.
struct SkyMeasures {
    // Median and Sigma are in the units of the stored samples (the fit's values times its
    // Maximum); Level and the two starts below are display levels.
    double Median = 0;
    double Sigma = 0;
    double Level = 0;
    double PerSigma = 0;
    double SaturationStart = 0; // where boosts start to weigh in above the sky, and the width they fade in over
    double PerSaturationWidth = 0;
    double FadeStart = 0; // likewise for the hue steps
    double PerFadeWidth = 0;

    // Fields initialise in declaration order and the later ones read Median, Sigma and Level, so
    // those three must stay declared first. The floor on Sigma keeps its reciprocal finite for a
    // noiseless fit. With Level 0.2, boosts rise from 0.17 over a width of 0.07 and are full at
    // 0.24; the hue steps rise from 0.185 over 0.09 and are full at 0.275.
    explicit SkyMeasures(const Stretch::Curve& fit)
        : Median(fit.Median * fit.Maximum), Sigma(std::max(fit.Noise * fit.Maximum, fit.Maximum * 0.0000001)),
          Level(Stretch::Level(fit, Median + 1.2 * Sigma)), PerSigma(1 / Sigma), SaturationStart(Level - 0.03),
          PerSaturationWidth(1 / std::max(0.045, 0.35 * Level)), FadeStart(Level - 0.015),
          PerFadeWidth(1 / std::max(0.055, 0.45 * Level)) {}
};

// The damping weight rises from 0.15 to 1.3 noise units, a width of 1.15.
constexpr double PerDampWidth = 1 / 1.15;

// Colour balance (linear): pixels less than one noise unit above the sky keep their colour, the full gains apply
// from four units up.
void Balance(const std::array<double, 3>& gains, const SkyMeasures& sky, double& r, double& g, double& b) {
    const double luminance = RenderPlan::Luminance(r, g, b);
    // Dividing by 3 and taking off a third maps 1 noise unit to 0 and 4 units to 1; a pixel 2.5
    // units up gets half the gain's effect.
    const double t = RenderPlan::Smooth(((luminance - sky.Median) * sky.PerSigma) / 3 - 1.0 / 3);
    if (t > 0) {
        // The gain scales the distance from the sky median, not the sample, so the background does
        // not shift. With median 0.1, a red of 0.3, gain 1.5 and t at 1, red becomes 0.1 + 0.2 *
        // 1.5 = 0.4.
        r = static_cast<float>(sky.Median + (r - sky.Median) * (1 + (gains[0] - 1) * t));
        g = static_cast<float>(sky.Median + (g - sky.Median) * (1 + (gains[1] - 1) * t));
        b = static_cast<float>(sky.Median + (b - sky.Median) * (1 + (gains[2] - 1) * t));
    }
}

// Sky-level pixels keep 16 % of their colour; pixels 1.3 noise units clear of the sky keep all of it.
void DampSkyColour(const SkyMeasures& sky, double r, double g, double b, const float* ratio, Rgb& out) {
    const double mx = std::max({r - sky.Median, g - sky.Median, b - sky.Median});
    const double luminance = RenderPlan::Luminance(r, g, b);
    // The brightest channel counts as well as the luminance, so a faint but strongly coloured
    // pixel is not greyed. A pixel 2 units up in red alone has a luminance only 0.43 units up, but
    // 0.8 * 2 = 1.6 keeps all its colour.
    double s = std::max((luminance - sky.Median) * sky.PerSigma, 0.8 * mx * sky.PerSigma);
    // A pixel the ratio is about to brighten keeps more colour, or the lift would show it as grey.
    // At sky level (s = 0) a ratio of 2 gives s = 1.15 and a weight of about 0.96 instead of 0.16.
    if (ratio != nullptr && *ratio > 1.02) {
        s += 1.15 * (*ratio - 1);
    }
    // The linear r, g and b only decide the weight; the colour that is damped is the stretched one
    // in out.
    const double ld = RenderPlan::Luminance(out.R, out.G, out.B);
    const double t = Clamp01((s - 0.15) * PerDampWidth);
    const double w = 0.16 + 0.84 * t * t * (3 - 2 * t);
    // Moving the channels toward their own luminance by one common weight leaves that luminance as
    // it was.
    out.R = ld + (out.R - ld) * w;
    out.G = ld + (out.G - ld) * w;
    out.B = ld + (out.B - ld) * w;
}

// Scales each channel's distance from the pixel's luminance. The final clamp can shift the
// luminance when a channel runs out of range.
void Saturate(const RenderPlan& plan, const SkyMeasures& sky, Rgb& c) {
    const double ld = RenderPlan::Luminance(c.R, c.G, c.B);
    double w = 1;
    if (plan.LinearSky) {
        w = RenderPlan::Smooth((ld - sky.SaturationStart) * sky.PerSaturationWidth);
    } else if (plan.CoreSoftness > 0) {
        // Soft star cores lose their boost as they brighten.
        const double a = 0.72 - 0.32 * plan.CoreSoftness;
        // At softness 1 the fade runs from 0.40 to 0.96 and ends with no boost; at softness 0.5 it
        // runs from 0.56 to 0.96 and ends with half of it.
        const double u = Clamp01((ld - a) / std::max(0.12, 0.96 - a));
        w *= 1 - plan.CoreSoftness * u * u * (3 - 2 * u);
    }
    const double f = plan.HasSectorSat ? plan.HueSaturationMultiplier(c.R, c.G, c.B) : 1.0;
    // The hue's factor goes in before the test for a boost, so a factor of 0.5 with a saturation
    // of 1.5 gives 0.75 and counts as a reduction.
    double s = f * plan.Saturation;
    // With s = 1.5 and a weight of 0.5 the pixel gets 1.25, while s = 0.5 applies in full even at
    // sky level.
    if (s >= 1) {
        s = 1 + (s - 1) * w; // boosts are weighted, reductions are not
    }
    c.R = Clamp01(ld + (c.R - ld) * s);
    c.G = Clamp01(ld + (c.G - ld) * s);
    c.B = Clamp01(ld + (c.B - ld) * s);
}

// The picture layer's hue steps fade in above the sky.
double SkyFade(const RenderPlan& plan, const SkyMeasures& sky, const Rgb& c) {
    // Without a linear sky there is no sky level to fade from, so the hue steps depend on the
    // pixel's colourfulness alone.
    if (!plan.LinearSky) {
        return 1;
    }
    const double luminance = RenderPlan::Luminance(c.R, c.G, c.B);
    return RenderPlan::Smooth((luminance - sky.FadeStart) * sky.PerFadeWidth);
}

// Multiplies the three channels by one factor, which keeps their proportions and so the hue. The
// caller must have checked that LumFactors is set.
void BrightenByHue(const RenderPlan& plan, const SkyMeasures& sky, Rgb& c) {
    const double mx = std::max({c.R, c.G, c.B});
    const double d = mx - std::min({c.R, c.G, c.B});
    // A nearly grey or black pixel has no dependable hue, and the divisions by mx below need it
    // above 0. The negated form also returns when d is NaN.
    if (!(d > 0.0001 && mx > 0.000001)) {
        return;
    }
    // The effect grows with colourfulness and is full once the channel spread reaches 60 % of the
    // brightest channel.
    const double k = RenderPlan::Smooth((d / mx) / 0.6) * SkyFade(plan, sky, c);
    double f = 1 + (RenderPlan::HueReach(c.R, c.G, c.B, *plan.LumFactors) - 1) * k;
    // Brightening fades out as the brightest channel nears 1, and the cap at 1 / mx stops it from
    // clipping, which would change the hue. With mx 0.8 and f 1.4 the factor drops to 1.2 and the
    // brightest channel ends at 0.96. Darkening needs neither limit.
    if (f > 1) {
        f = 1 + (f - 1) * RenderPlan::Smooth((1 - mx) / 0.4);
        f = std::min(f, 1 / mx);
    }
    c.R *= f;
    c.G *= f;
    c.B *= f;
}

// Turns the hue by the offset for the pixel's own hue, weighted as in BrightenByHue but at full
// strength from a spread of 35 %. HueTurns must be set.
void TurnByHue(const RenderPlan& plan, const SkyMeasures& sky, Rgb& c) {
    const double mx = std::max({c.R, c.G, c.B});
    const double d = mx - std::min({c.R, c.G, c.B});
    if (!(d > 0.0001 && mx > 0.000001)) {
        return;
    }
    const double k = RenderPlan::Smooth((d / mx) / 0.35) * SkyFade(plan, sky, c);
    const double offset = RenderPlan::HueOffset(c.R, c.G, c.B, *plan.HueTurns) * k;
    // Offsets too small to matter leave the pixel's bits untouched.
    if (std::abs(offset) > 0.00001) {
        c = RenderPlan::TurnHue(c.R, c.G, c.B, offset);
    }
}

// Pulls a green (or magenta) cast toward the neutral reference of red and blue.
void RemoveCast(const RenderPlan& plan, const SkyMeasures& sky, Rgb& c) {
    double amount = plan.ScnrAmount;
    double reference;
    bool applies;
    if (!plan.ScnrMagenta) {
        // The maximum is the milder reference for green: with red 0.4, green 0.6 and blue 0.2 it
        // is 0.4, while the mean is 0.3. For magenta the minimum plays that part, as green is then
        // raised.
        reference = plan.ScnrMaximum ? std::max(c.R, c.B) : (c.R + c.B) / 2;
        applies = c.G > reference;
    } else {
        reference = plan.ScnrMaximum ? std::min(c.R, c.B) : (c.R + c.B) / 2;
        applies = c.G < reference;
        if (applies && plan.LinearSky) {
            // Bright magenta is corrected less.
            const double u = Clamp01((RenderPlan::Luminance(c.R, c.G, c.B) - (sky.Level + 0.04)) / 0.22);
            // The correction starts to ease 0.04 above the sky level and is down to 35 % of its
            // amount from 0.26 above it.
            amount *= 1 - 0.65 * u;
        }
    }
    if (!applies) {
        return;
    }
    const double before = RenderPlan::Luminance(c.R, c.G, c.B);
    // Only green moves, by the given share of the way: from 0.6 toward 0.3 at an amount of 0.5 it
    // stops at 0.45.
    c.G += (reference - c.G) * amount;
    const double after = RenderPlan::Luminance(c.R, c.G, c.B);
    // Changing green changes the luminance, so the three channels are scaled back to the earlier
    // one. The test on after avoids dividing by 0, and a channel that reaches 1 is cut there, so
    // very bright pixels may not get all of it back.
    if (plan.KeepBrightness && after > 0.000001) {
        c.R = std::min(c.R * before / after, 1.0);
        c.G = std::min(c.G * before / after, 1.0);
        c.B = std::min(c.B * before / after, 1.0);
    }
}

// Must equal the number of lanes in Doubles4 and Longs4, which the loops below fill by index.
constexpr int PixelLanes = 4;

// Whether the plan's steps after the colour stretch are the plain picture's: sky damping (a linear look), the ratio,
// identity curves and a plain saturation, with no channel fits and no hue, cast or halo steps. Such rows run their
// tail four pixels side by side.
bool HasPlainTail(const RenderPlan& plan) {
    // PlainTailLanes does none of the steps excluded here, so a step added to RenderBand's pixel
    // loop needs its own condition in this test, or plain rows would skip it.
    return plan.IsColour && plan.CoreSoftness <= 0 && !plan.ChannelFits && plan.CurveIsIdentity &&
           plan.ChannelCurvesAreIdentity && !plan.HasSectorSat && !plan.LumFactors && !plan.HueTurns &&
           !(plan.ScnrAmount > 0) && !(plan.HaloMagenta > 0);
}

// The plain tail of a row (see HasPlainTail): each step of DampSkyColour, the ratio, the curves' clamp and Saturate
// in four lanes, in their order and with the same comparisons, so each pixel gets the bits the single-pixel steps
// give it. Empty pixels (all three stored values 0) give black. Compiled for AVX2 and for any x86-64.
[[gnu::target_clones("avx2", "default")]] void
PlainTailLanes(const RenderPlan& plan, const SkyMeasures& sky, const float* storedRed, const float* storedGreen,
               const float* storedBlue, const float* red, const float* green, const float* blue,
               const Stretch::Rgb* level, const float* ratio, int count, float* out) {
    // Sector saturation is ruled out by HasPlainTail, so the plain saturation alone decides.
    const bool saturate = plan.Saturation != 1;
    // The lanes stay inside this function (a lambda taking them would be called differently by the two copies), so
    // Clamp01 and the luminance are written out where they are used.
    const Doubles4 zero{}, one = zero + 1.0;
    int i = 0;
    // A row of 10 pixels runs as lanes at 0 and 4; pixels 8 and 9 go to the single-pixel loop at
    // the end.
    for (; i + PixelLanes <= count; i += PixelLanes) {
        Doubles4 r, g, b, cr, cg, cb, v, vLessOne;
        Longs4 empty, lifted, scaled;
        for (int k = 0; k < PixelLanes; ++k) {
            const int at = i + k;
            // The masks use -1, all bits set, which is what a lane comparison gives for true.
            empty[k] = storedRed[at] == 0 && storedGreen[at] == 0 && storedBlue[at] == 0 ? -1 : 0;
            r[k] = red[at], g[k] = green[at], b[k] = blue[at];
            cr[k] = level[at].Red, cg[k] = level[at].Green, cb[k] = level[at].Blue;
            const float here = ratio != nullptr ? ratio[at] : 1.0f;
            lifted[k] = ratio != nullptr && here > 1.02 ? -1 : 0;
            scaled[k] = ratio != nullptr && here != 1 ? -1 : 0;
            v[k] = here;
            vLessOne[k] = here - 1;
        }
        if (plan.LinearSky) {
            const Doubles4 dr = r - sky.Median, dg = g - sky.Median, db = b - sky.Median;
            // Each maximum is written as a < b ? b : a, the comparison std::max makes, so equal
            // values resolve alike in both forms.
            const Doubles4 rg = dr < dg ? dg : dr;
            const Doubles4 mx = rg < db ? db : rg;
            const Doubles4 lumaSigma = ((0.2126 * r + 0.7152 * g + 0.0722 * b) - sky.Median) * sky.PerSigma;
            const Doubles4 colourSigma = 0.8 * mx * sky.PerSigma;
            Doubles4 s = lumaSigma < colourSigma ? colourSigma : lumaSigma;
            // The sum is computed for all four lanes, but lanes that are not lifted keep s
            // unchanged.
            s = lifted ? s + 1.15 * vLessOne : s;
            const Doubles4 ld = 0.2126 * cr + 0.7152 * cg + 0.0722 * cb;
            const Doubles4 x = (s - 0.15) * PerDampWidth;
            const Doubles4 t = x > zero ? (x < one ? x : one) : zero;
            const Doubles4 w = 0.16 + 0.84 * t * t * (3 - 2 * t);
            cr = ld + (cr - ld) * w;
            cg = ld + (cg - ld) * w;
            cb = ld + (cb - ld) * w;
        }
        // The ratio's clamp and then the identity curves' clamp (a second clamp of a clamped value changes nothing).
        cr = scaled ? cr * v : cr;
        cg = scaled ? cg * v : cg;
        cb = scaled ? cb * v : cb;
        cr = cr > zero ? (cr < one ? cr : one) : zero;
        cg = cg > zero ? (cg < one ? cg : one) : zero;
        cb = cb > zero ? (cb < one ? cb : one) : zero;
        if (saturate) {
            const Doubles4 ld = 0.2126 * cr + 0.7152 * cg + 0.0722 * cb;
            Doubles4 w = one;
            // Soft star cores never reach this function, so without a linear sky the weight stays
            // 1 and Saturate's other branch has no counterpart here.
            if (plan.LinearSky) {
                const Doubles4 x = (ld - sky.SaturationStart) * sky.PerSaturationWidth;
                // RenderPlan::Smooth written out per lane.
                w = x <= zero ? zero : x >= one ? one : x * x * (3 - 2 * x);
            }
            const double amount = 1.0 * plan.Saturation;
            // The amount is the same for the whole row, so this picks one formula for all lanes;
            // adding it to zero spreads it across them.
            const Doubles4 st = amount >= 1 ? 1 + (amount - 1) * w : zero + amount;
            const Doubles4 sr = ld + (cr - ld) * st, sg = ld + (cg - ld) * st, sb = ld + (cb - ld) * st;
            cr = sr > zero ? (sr < one ? sr : one) : zero;
            cg = sg > zero ? (sg < one ? sg : one) : zero;
            cb = sb > zero ? (sb < one ? sb : one) : zero;
        }
        for (int k = 0; k < PixelLanes; ++k) {
            float* pixel = out + static_cast<std::size_t>(i + k) * 3;
            // Empty pixels went through the arithmetic with their neighbours; their results are
            // dropped here.
            pixel[0] = empty[k] ? 0.0f : static_cast<float>(cr[k]);
            pixel[1] = empty[k] ? 0.0f : static_cast<float>(cg[k]);
            pixel[2] = empty[k] ? 0.0f : static_cast<float>(cb[k]);
        }
    }
    // The last pixels of a row, up to three, use the single-pixel steps. Since both forms agree to
    // the bit, it does not matter which loop a pixel falls in.
    for (; i < count; ++i) {
        float* pixel = out + static_cast<std::size_t>(i) * 3;
        if (storedRed[i] == 0 && storedGreen[i] == 0 && storedBlue[i] == 0) {
            pixel[0] = pixel[1] = pixel[2] = 0;
            continue;
        }
        RenderPlan::Rgb c{level[i].Red, level[i].Green, level[i].Blue};
        const float* ratioHere = ratio != nullptr ? ratio + i : nullptr;
        if (plan.LinearSky) {
            DampSkyColour(sky, red[i], green[i], blue[i], ratioHere, c);
        }
        if (ratioHere != nullptr && *ratioHere != 1) {
            const double v = *ratioHere;
            c.R = Clamp01(c.R * v);
            c.G = Clamp01(c.G * v);
            c.B = Clamp01(c.B * v);
        }
        c.R = Clamp01(c.R);
        c.G = Clamp01(c.G);
        c.B = Clamp01(c.B);
        if (saturate) {
            Saturate(plan, sky, c);
        }
        pixel[0] = static_cast<float>(c.R);
        pixel[1] = static_cast<float>(c.G);
        pixel[2] = static_cast<float>(c.B);
    }
}

} // namespace

// Position and size are in the view's top-down coordinates, and output takes width * height * 3
// floats. An empty ratio means none; otherwise ratioOffset is the index of the band's first pixel
// and rows follow each other at a distance of width, so the band must be as wide as the region the
// ratio was made for. A plan's core tint is read with the same offset.
void EditPipeline::RenderBand(const View& view, const Plan& plan, int x0, int y0, int width, int height,
                              std::span<float> output, std::span<const float> ratio, std::int64_t ratioOffset) {
    const SkyMeasures sky(plan.Fit);
    std::optional<StretchTable> ownLevels;
    const StretchTable& levels = plan.LevelsOf(ownLevels);
    const EditLayer::PlaneList& planes = *view.Planes;
    const bool colourView = planes.size() == 3;
    const float* redPlane = planes[0].data();
    const float* greenPlane = colourView ? planes[1].data() : nullptr;
    const float* bluePlane = colourView ? planes[2].data() : nullptr;
    const bool hasRatio = !ratio.empty();
    const bool saturate = plan.Saturation != 1 || plan.HasSectorSat;
    const std::array<std::shared_ptr<const StretchTable>, 3> channelLevels = plan.ChannelLevelsOf();
    // Without soft star cores the colour stretch of a row runs for the whole row at once, four pixels side by side,
    // from the balanced values kept in the row's scratch (Balance rounds them to floats, so they keep every bit).
    const bool rowStretch = colourView && plan.CoreSoftness <= 0;
    const bool plainTail = rowStretch && HasPlainTail(plan);
    // Without the row stretch both buffers are empty and the spans below have length 0. With it,
    // the three channels lie one after another: for a width of 10, red is 0 to 9, green 10 to 19
    // and blue 20 to 29.
    std::vector<float> balanced(rowStretch ? static_cast<std::size_t>(width) * 3 : 0);
    std::vector<Stretch::Rgb> stretched(rowStretch ? static_cast<std::size_t>(width) : 0);
    const std::span<float> balancedRed(balanced.data(), rowStretch ? width : 0);
    const std::span<float> balancedGreen(balanced.data() + balancedRed.size(), balancedRed.size());
    const std::span<float> balancedBlue(balancedGreen.data() + balancedRed.size(), balancedRed.size());
    for (int r = 0; r < height; ++r) {
        // A bottom-up view is flipped here: with a height of 100, row 10 of the view is stored row
        // 89. The ratio and the output are top-down already and are not flipped.
        const int storedRow = view.BottomUp ? view.Height - 1 - (y0 + r) : y0 + r;
        const std::size_t rowStart = static_cast<std::size_t>(storedRow) * view.Width + x0;
        float* out = output.data() + static_cast<std::size_t>(r) * width * 3;
        const float* ratioRow = hasRatio ? ratio.data() + ratioOffset + static_cast<std::int64_t>(r) * width : nullptr;
        if (rowStretch) {
            for (int column = 0; column < width; ++column) {
                double red = redPlane[rowStart + column];
                double green = greenPlane[rowStart + column];
                double blue = bluePlane[rowStart + column];
                if (plan.Gains && (red != 0 || green != 0 || blue != 0)) {
                    Balance(*plan.Gains, sky, red, green, blue);
                }
                balancedRed[column] = static_cast<float>(red);
                balancedGreen[column] = static_cast<float>(green);
                balancedBlue[column] = static_cast<float>(blue);
            }
            // Empty pixels are stretched with the rest of the row; both tails below overwrite them
            // with black.
            Stretch::LevelRgbRow(levels, balancedRed, balancedGreen, balancedBlue, plan.ColorKeep, stretched);
            if (plainTail) {
                // The stored planes go in beside the balanced ones because emptiness is judged on
                // the stored samples.
                PlainTailLanes(plan, sky, redPlane + rowStart, greenPlane + rowStart, bluePlane + rowStart,
                               balancedRed.data(), balancedGreen.data(), balancedBlue.data(), stretched.data(),
                               ratioRow, width, out);
                continue;
            }
        }
        // The output pointer moves in the loop header, so the early continues for empty pixels
        // still step past the black they wrote.
        for (int column = 0; column < width; ++column, out += 3) {
            const std::size_t source = rowStart + column;
            const float* ratioHere = hasRatio ? ratioRow + column : nullptr;
            Rgb c;
            if (!colourView) {
                const float v = redPlane[source];
                if (v == 0) {
                    out[0] = out[1] = out[2] = 0;
                    continue;
                }
                // A single-plane view has no colour to balance or damp; its grey goes straight to
                // the ratio and the curves.
                c.R = c.G = c.B = levels.Level(v);
            } else {
                double red = redPlane[source];
                double green = greenPlane[source];
                double blue = bluePlane[source];
                if (red == 0 && green == 0 && blue == 0) {
                    out[0] = out[1] = out[2] = 0;
                    continue;
                }
                Stretch::Rgb level;
                if (rowStretch) {
                    red = balancedRed[column];
                    green = balancedGreen[column];
                    blue = balancedBlue[column];
                    level = stretched[column];
                } else {
                    if (plan.Gains) {
                        Balance(*plan.Gains, sky, red, green, blue);
                    }
                    double tr = 1;
                    double tg = 1;
                    double tb = 1;
                    if (plan.CoreTint) {
                        // The tint holds three planes of equal size in one buffer. For a region of
                        // 100 by 50 pixels a plane is 5000 floats, so green lies 5000 and blue
                        // 10000 after red.
                        const std::size_t plane = plan.CoreTint->size() / 3;
                        const float* tint =
                            plan.CoreTint->data() + ratioOffset + static_cast<std::int64_t>(r) * width + column;
                        tr = tint[0];
                        tg = tint[plane];
                        tb = tint[2 * plane];
                    }
                    level = Stretch::LevelRgb(levels, red, green, blue, plan.ColorKeep, plan.CoreSoftness, tr, tg, tb);
                }
                c = Rgb{level.Red, level.Green, level.Blue};
                // Blends from the shared stretch toward each channel's own: at 0.25, a level of
                // 0.4 whose own table gives 0.6 becomes 0.45. The channel tables are read only
                // under this test.
                if (plan.ChannelFits) {
                    c.R += (channelLevels[0]->Level(red) - c.R) * plan.ChannelStretch;
                    c.G += (channelLevels[1]->Level(green) - c.G) * plan.ChannelStretch;
                    c.B += (channelLevels[2]->Level(blue) - c.B) * plan.ChannelStretch;
                }
                // Damping comes before the ratio is applied but already looks at it, so the colour
                // kept suits the brightness the pixel is about to get.
                if (plan.LinearSky) {
                    DampSkyColour(sky, red, green, blue, ratioHere, c);
                }
            }
            if (ratioHere != nullptr && *ratioHere != 1) {
                const double v = *ratioHere;
                c.R = Clamp01(c.R * v);
                c.G = Clamp01(c.G * v);
                c.B = Clamp01(c.B * v);
            }
            if (plan.CurveIsIdentity) {
                c.R = Clamp01(c.R);
                c.G = Clamp01(c.G);
                c.B = Clamp01(c.B);
            } else {
                c.R = RenderPlan::Lookup(plan.Curve, c.R);
                c.G = RenderPlan::Lookup(plan.Curve, c.G);
                c.B = RenderPlan::Lookup(plan.Curve, c.B);
            }
            if (plan.IsColour) {
                if (!plan.ChannelCurvesAreIdentity) {
                    // The channel curves read the result of the shared curve, so swapping the two
                    // lookups would change the picture.
                    c.R = RenderPlan::Lookup(plan.RedCurve, c.R);
                    c.G = RenderPlan::Lookup(plan.GreenCurve, c.G);
                    c.B = RenderPlan::Lookup(plan.BlueCurve, c.B);
                }
                if (saturate) {
                    Saturate(plan, sky, c);
                }
                if (plan.LumFactors) {
                    BrightenByHue(plan, sky, c);
                }
                if (plan.HueTurns) {
                    TurnByHue(plan, sky, c);
                }
                if (plan.ScnrAmount > 0) {
                    RemoveCast(plan, sky, c);
                }
                if (plan.HaloMagenta > 0) {
                    // Magenta is what red and blue both have beyond green. With red 0.6, green 0.3
                    // and blue 0.5 the excess is 0.2, and at full strength the pixel becomes 0.4,
                    // 0.3, 0.3; neither channel can fall below green.
                    const double excess = std::min(c.R, c.B) - c.G;
                    if (excess > 0) {
                        c.R -= plan.HaloMagenta * excess;
                        c.B -= plan.HaloMagenta * excess;
                    }
                }
            }
            out[0] = static_cast<float>(c.R);
            out[1] = static_cast<float>(c.G);
            out[2] = static_cast<float>(c.B);
        }
    }
}

// skyBuffer and output need width * height * 3 floats, and so does starsBuffer when stars are
// drawn. Both ratios are read from the same ratioOffset, so they must cover the same region.
void EditPipeline::ComposeBand(const View& skyView, const Plan& skyPlan, const View* starsView, const Plan* starsPlan,
                               int x0, int y0, int width, int height, std::span<float> skyBuffer,
                               std::span<float> starsBuffer, std::span<float> output, std::span<const float> skyRatio,
                               std::int64_t ratioOffset, std::span<const float> starsRatio) const {
    RenderBand(skyView, skyPlan, x0, y0, width, height, skyBuffer, skyRatio, ratioOffset);
    const std::size_t n = static_cast<std::size_t>(width) * height * 3;
    // The sky is blacked out only when there is a stars view to show in its place; otherwise it
    // stays visible despite the setting.
    if (m_hideSky && starsView != nullptr) {
        std::fill_n(skyBuffer.begin(), n, 0.0f);
    }
    if (starsView != nullptr && starsPlan != nullptr) {
        RenderBand(*starsView, *starsPlan, x0, y0, width, height, starsBuffer, starsRatio, ratioOffset);
        const double opacity = starsPlan->Opacity;
        for (std::size_t j = 0; j < n; ++j) {
            // Screen blend: sky 0.5 and stars 0.4 at full opacity give 1 - 0.5 * 0.6 = 0.7, and
            // black stars leave the sky as it is. The limit at 1 keeps an opacity above 1 from
            // turning the second factor negative.
            output[j] = static_cast<float>(1 - (1 - skyBuffer[j]) * (1 - std::min(1.0, starsBuffer[j] * opacity)));
        }
    } else {
        std::copy_n(skyBuffer.begin(), n, output.begin());
    }
}

} // namespace halvorn
