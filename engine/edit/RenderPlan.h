#pragma once

#include "display/Stretch.h"
#include "display/StretchTable.h"
#include "edit/LayerLook.h"
#include "pictures/FloatBuffer.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {

// Everything one render needs of one layer's look, worked out before the pixel loop: the stretch fit, the curve
// tables (4097 entries, entry i for input i / 4096), clamped amounts, colour gains and per-sector factors, and the
// maps that depend on a pixel's surroundings. Amounts that a layer kind does not use are 0 and its arrays absent,
// so the band loop skips every neutral step. A plan lives for one render and is read by every band at once.
struct RenderPlan {
    // Display red, green and blue.
    struct Rgb {
        double R = 0;
        double G = 0;
        double B = 0;
    };

    Stretch::Curve Fit;                         // the layer's stretch fit
    std::shared_ptr<const StretchTable> Levels; // the fit tabulated for the pixel loops
    std::vector<float> Curve;                   // master tone curve with contrast (and star tightness) built in
    std::vector<float> RedCurve;                // channel curves, read for colour layers only
    std::vector<float> GreenCurve;
    std::vector<float> BlueCurve;
    std::optional<std::array<double, 6>> LumFactors;                  // brightness per hue sector, red .. magenta
    std::optional<std::array<double, 6>> HueTurns;                    // hue turn per sector, in sectors
    std::optional<std::array<double, 3>> Gains;                       // colour balance gains, red, green, blue
    std::optional<std::array<Stretch::Curve, 3>> ChannelFits;         // per-channel sky fits (picture layer)
    std::array<std::shared_ptr<const StretchTable>, 3> ChannelLevels; // the per-channel fits tabulated
    std::shared_ptr<const FloatBuffer> ToneMask;                      // smoothed stretched luminance at preview size
    std::shared_ptr<const FloatBuffer> CoreTint; // red, green and blue planes of the output pixels (stars layer)
    double Saturation = 1;
    std::array<double, 6> SectorSats{1, 1, 1, 1, 1, 1}; // saturation per hue sector, red .. magenta
    double ColorKeep = 0;                               // 0..1
    double CoreSoftness = 0;                            // 0..1, stars layer only
    double HighlightCompress = 0;                       // 0..1, picture layer only (multiscale strength)
    double ChannelStretch = 0;                          // 0..1
    double ScnrAmount = 0;                              // 0..1
    double Shadows = 0;                                 // -1..1
    double Highlights = 0;                              // -1..1
    double DarkStructures = 0;                          // 0..1
    double FineDetail = 0;                              // 0..1
    double HaloMagenta = 0;                             // 0..1
    double StarReduce = 0;                              // 0..1
    double Opacity = 1;                                 // the stars' weight in the screen blend
    bool HasSectorSat = false;
    bool IsColour = false;
    bool LinearSky = false; // picture layer with a linear (not pre-stretched) look: sky-aware weights on
    bool ScnrMaximum = false;
    bool KeepBrightness = false;
    bool ScnrMagenta = false;
    bool StarReduceHalo = false;
    bool CurveIsIdentity = false;          // the master table maps every level to itself: its lookups are skipped
    bool ChannelCurvesAreIdentity = false; // likewise the three channel tables

    // The base plan of a layer: curve tables, amounts, gains and sector factors of the look, the fit tabulated
    // (levels, when it tabulates this fit, else a new table).
    static RenderPlan Of(const Stretch::Curve& fit, const LayerLook& look, int planeCount, LayerKind kind,
                         std::shared_ptr<const StretchTable> levels = nullptr);

    // The tabulated fit, or one made into `own` for a plan put together without it.
    const StretchTable& LevelsOf(std::optional<StretchTable>& own) const { return Levels ? *Levels : own.emplace(Fit); }
    // The tabulated per-channel fits (none without per-channel fits).
    std::array<std::shared_ptr<const StretchTable>, 3> ChannelLevelsOf() const {
        std::array<std::shared_ptr<const StretchTable>, 3> levels = ChannelLevels;
        for (std::size_t c = 0; c < levels.size() && ChannelFits; ++c) {
            if (!levels[c]) {
                levels[c] = std::make_shared<const StretchTable>((*ChannelFits)[c]);
            }
        }
        return levels;
    }

    // Colour balance gains for a temperature and tint in -1..1, scaled so that grey keeps its luminance.
    static std::array<double, 3> BalanceGains(double temperature, double tint);

    // Whether a table maps every level to itself (entry i holds i / (size - 1)).
    static bool IsIdentity(std::span<const float> table);

    // Linear interpolation in a table over 0..1 (x clamped).
    static float Lookup(std::span<const float> table, double x) {
        const double clamped = x > 0 ? (x < 1 ? x : 1.0) : 0.0;
        const std::size_t n = table.size();
        const double p = static_cast<double>(n - 1) * clamped;
        const auto i = static_cast<std::size_t>(p);
        if (i < n - 1) {
            return static_cast<float>(table[i] + (p - static_cast<double>(i)) * (table[i + 1] - table[i]));
        }
        return table[n - 1];
    }

    // 0 below 0, 1 above 1, x^2 (3 - 2x) between.
    static double Smooth(double x) { return x <= 0 ? 0.0 : x >= 1 ? 1.0 : x * x * (3 - 2 * x); }

    static double Luminance(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

    // The saturation of hue sector i (0 red, 1 yellow, 2 green, 3 cyan, 4 blue, anything else magenta).
    double SectorSat(int i) const { return SectorSats[i >= 0 && i < 5 ? i : 5]; }

    // The sector saturation at the pixel's hue, blended smoothly between neighbouring sectors.
    double HueSaturationMultiplier(double r, double g, double b) const;

    // 1 plus the sector factors' excess, each reaching 1.5 sectors to either side of its hue.
    static double HueReach(double r, double g, double b, const std::array<double, 6>& factors);

    // The sum of the sector turns near the pixel's hue, in sectors, clamped to -1..1.
    static double HueOffset(double r, double g, double b, const std::array<double, 6>& turns);

    // The colour turned by amount sectors, keeping its luminance and as much of its chroma as fits in 0..1.
    static Rgb TurnHue(double r, double g, double b, double amount);

    // The hue of a colour in sectors 0..6 (d = largest - smallest channel, above 0).
    static double HueOf(double r, double g, double b, double mx, double d) {
        double h;
        if (mx == r) {
            h = (g - b) / d;
        } else if (mx == g) {
            h = (b - r) / d + 2;
        } else {
            h = (r - g) / d + 4;
        }
        return h < 0 ? h + 6 : h;
    }
};

} // namespace halvorn
