#pragma once

#include "display/Stretch.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

// Where the star colour is kept, for every width that computes it (LevelRgbOf here, Stretch::LevelRgbRow's lanes,
// the export's eight-pixel words). A pixel's signal is its luminance's excess over the sky, or BrightestShare of its
// brightest channel's when that is more, in noise units. The share kept grows from 0 at SignalFrom units to all of
// it SignalRamp units further on, and over LumaRamp of display level above the luminance floor (LumaFloor); pixels
// whose brightest channel passes HighlightFrom of the maximum keep more of their plain levels, HighlightHold of them
// HighlightRamp further on.
struct StarColourLift {
    static constexpr double BrightestShare = 0.75;
    static constexpr double SignalFrom = 0.25;
    static constexpr double SignalRamp = 1.35;
    static constexpr double LumaRamp = 0.055;
    static constexpr double HighlightFrom = 0.4;
    static constexpr double HighlightRamp = 0.45;
    static constexpr double HighlightHold = 0.85;

    // The luminance level up to which nothing of the star colour is kept: a little below the sky's, at least 0.025.
    static double LumaFloor(double skyLevel) { return std::max(0.025, skyLevel - 0.02); }
};

// The colour stretch of Stretch::LevelRgb with the curve's levels taken from `level` (value in data units to a
// display level 0..1), so that a renderer that tabulates the curve gets the same colours without evaluating it
// five times a pixel. Stretch::LevelRgb is this with Stretch::Level.
template <typename LevelOf>
Stretch::Rgb LevelRgbOf(const Stretch::Curve& curve, const LevelOf& level, double red, double green, double blue,
                        double keep, double tint, double tintRed, double tintGreen, double tintBlue) {
    using Rgb = Stretch::Rgb;
    const auto Clamp01 = [](double value) { return std::clamp(value, 0.0, 1.0); };
    const auto SmoothStep = [](double t) { return t * t * (3 - 2 * t); };

    const Rgb plain{.Red = level(red), .Green = level(green), .Blue = level(blue)};
    if (keep <= 0 && tint <= 0) {
        return plain;
    }
    const double luma = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    const double lumaLevel = level(luma);

    const double sky = std::max(curve.Median, curve.Black) * curve.Maximum;
    const double noise =
        curve.Noise > 0 ? curve.Noise * curve.Maximum : std::max(1e-6 * curve.Maximum, 0.1 * (luma - sky));
    const double dr = red - sky;
    const double dg = green - sky;
    const double db = blue - sky;
    const double dLuma = luma - sky;
    const double signal =
        std::max(dLuma, StarColourLift::BrightestShare * std::max({dr, dg, db})) / std::max(1e-12, noise);
    if (signal <= StarColourLift::SignalFrom || lumaLevel <= 1e-6) {
        return plain;
    }

    const double skyLevel = level(sky);
    const double weight = Clamp01((signal - StarColourLift::SignalFrom) / StarColourLift::SignalRamp) *
                          Clamp01((lumaLevel - StarColourLift::LumaFloor(skyLevel)) / StarColourLift::LumaRamp);
    if (weight <= 0) {
        return plain;
    }

    // Levels that keep the ratios of the channels' excess over the sky.
    const double gain = std::max(lumaLevel - skyLevel, 0.0) / std::max(dLuma, 1e-9 * curve.Maximum);
    double keptR = std::max(0.0, skyLevel + gain * dr);
    double keptG = std::max(0.0, skyLevel + gain * dg);
    double keptB = std::max(0.0, skyLevel + gain * db);

    // Roll the brightest channel off softly instead of clipping it.
    const double peak = std::max({keptR, keptG, keptB});
    if (peak > 0.92 && lumaLevel < 0.999 && peak - lumaLevel > 1e-6) {
        const double over = (peak - lumaLevel) / std::max(1e-4, 1 - lumaLevel);
        const double rolled = over <= 0.8 ? over : 0.8 + 0.2 * std::tanh((over - 0.8) / 0.2);
        const double factor = rolled / over;
        keptR = lumaLevel + (keptR - lumaLevel) * factor;
        keptG = lumaLevel + (keptG - lumaLevel) * factor;
        keptB = lumaLevel + (keptB - lumaLevel) * factor;
    }

    // Pixels near saturation keep more of their plain levels.
    const double highlight = Clamp01((std::max({red, green, blue}) / curve.Maximum - StarColourLift::HighlightFrom) /
                                     StarColourLift::HighlightRamp);
    const double blend = keep * SmoothStep(weight) * (1 - StarColourLift::HighlightHold * SmoothStep(highlight));
    const double r2 = Clamp01(plain.Red + (keptR - plain.Red) * blend);
    const double g2 = Clamp01(plain.Green + (keptG - plain.Green) * blend);
    const double b2 = Clamp01(plain.Blue + (keptB - plain.Blue) * blend);
    if (tint <= 0) {
        return Rgb{.Red = r2, .Green = g2, .Blue = b2};
    }

    const double strength = Clamp01(tint);
    const double coreLuma = 0.2126 * r2 + 0.7152 * g2 + 0.0722 * b2;
    const double start = 0.72 - 0.36 * strength;
    double amount =
        strength * SmoothStep(Clamp01((std::max(lumaLevel, coreLuma) - start) / std::max(0.12, 0.96 - start)));
    const double highest = std::max({r2, g2, b2});
    const double lowest = std::min({r2, g2, b2});
    if (highest > 0.5 && highest - lowest > 0.14) {
        amount = std::max(amount, std::min(0.95, 1.1 * strength * SmoothStep(Clamp01((highest - 0.5) / 0.35))));
    }

    const double tintLuma = std::max(1e-6, 0.2126 * tintRed + 0.7152 * tintGreen + 0.0722 * tintBlue);
    const double tr = std::min(1.0, tintRed * coreLuma / tintLuma);
    const double tg = std::min(1.0, tintGreen * coreLuma / tintLuma);
    const double tb = std::min(1.0, tintBlue * coreLuma / tintLuma);
    return Rgb{.Red = tr + (r2 - tr) * (1 - amount),
               .Green = tg + (g2 - tg) * (1 - amount),
               .Blue = tb + (b2 - tb) * (1 - amount)};
}

} // namespace halvorn
