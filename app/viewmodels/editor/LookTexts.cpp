/*
 * Turns the difference between two looks into one line of history text. DescribeLookChange goes
 * through the settings in a fixed order and hands numeric pairs to Changes, which keeps an item
 * only when the two values differ by more than the tolerance. Tables of member pointers drive the
 * repeated sector and curve settings. The layer number decides which settings are compared and
 * what some of them are called.
 */
#include "viewmodels/editor/LookTexts.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace halvorn::app {

namespace {

// Two numbers closer than this read as the same setting.
constexpr double Tolerance = 1e-9;
// Sector hues are kept in sixths of a turn and shown in degrees.
constexpr double DegreesPerSixth = 60;
// Any other layer number is described as the picture.
constexpr int StarsLayer = 1;
constexpr std::string_view Plain = "0.00";
// The three parts serve positive, negative and zero values, so 0.25 reads "+0.25" and a setting
// put back to zero reads "0" without a sign.
constexpr std::string_view Signed = "+0.00;-0.00;0";
constexpr std::string_view Degrees = "+0\u00b0;-0\u00b0;0\u00b0";

// Absorbs rounding noise: 0.1 + 0.2 against 0.3 is no change.
bool Differs(double before, double after) {
    return std::abs(before - after) > Tolerance;
}

class Changes {
public:
    // Only the new value is written. The test is on the numbers and not on their text, so going
    // from 0.501 to 0.502 still adds an item.
    void Number(std::string_view label, double before, double after, std::string_view pattern) {
        if (Differs(before, after)) {
            Add(fmt::format("{} {}", label, NumberCulture::Invariant().Format(after, pattern)));
        }
    }
    void Add(std::string text) { m_items.push_back(std::move(text)); }
    std::string Joined() const { return fmt::format("{}", fmt::join(m_items, ", ")); }

private:
    std::vector<std::string> m_items;
};

// The member pointers let one loop read the same field from both looks.
struct Sector {
    std::string_view Name;
    double LayerLook::*Sat;
    double LayerLook::*Lum;
    double LayerLook::*Hue;
};

// The order here is the order in the text. Each kind of setting has its own loop, so all
// saturations come first, then all brightnesses, then all hues.
constexpr Sector Sectors[] = {
    {"Red", &LayerLook::SatRed, &LayerLook::LumRed, &LayerLook::HueRed},
    {"Yellow", &LayerLook::SatYellow, &LayerLook::LumYellow, &LayerLook::HueYellow},
    {"Green", &LayerLook::SatGreen, &LayerLook::LumGreen, &LayerLook::HueGreen},
    {"Cyan", &LayerLook::SatCyan, &LayerLook::LumCyan, &LayerLook::HueCyan},
    {"Blue", &LayerLook::SatBlue, &LayerLook::LumBlue, &LayerLook::HueBlue},
    {"Magenta", &LayerLook::SatMagenta, &LayerLook::LumMagenta, &LayerLook::HueMagenta},
};

struct Curve {
    std::string_view Name;
    ToneCurve LayerLook::*Field;
};

// Red, Green and Blue here are whole tone curves, apart from the colour sectors of the same names
// above.
constexpr Curve Curves[] = {
    {"RGB", &LayerLook::Master},
    {"Red", &LayerLook::Red},
    {"Green", &LayerLook::Green},
    {"Blue", &LayerLook::Blue},
};

// Describes the new state alone, for example "Star reduction 0.40 (halos)"; the caller has already
// found that something changed. An amount of 0 or less reads as off, whatever the method.
std::string StarReductionText(const LayerLook& after, const NumberCulture& culture) {
    if (after.StarReduce <= 0) {
        return "Star reduction off";
    }
    return fmt::format("Star reduction {} ({})", culture.Format(after.StarReduce, Plain),
                       after.StarReduceMode == StarReduceMethod::Star ? "whole stars" : "halos");
}

// Reads like "SCNR green 0.80 (average neutral)", with the amount in the culture passed in.
std::string ScnrText(const LayerLook& after, const NumberCulture& culture) {
    if (after.ScnrAmount <= 0) {
        return "SCNR off";
    }
    return fmt::format("SCNR {} {} ({} neutral)", after.ScnrMagenta ? "magenta" : "green",
                       culture.Format(after.ScnrAmount, Plain),
                       after.ScnrMode == ScnrMethod::MaximumNeutral ? "maximum" : "average");
}

} // namespace

std::string DescribeLookChange(const LayerLook& before, const LayerLook& after, int layer,
                               const NumberCulture& userCulture) {
    const bool stars = layer == StarsLayer;
    Changes changes;
    if (before.Mode != after.Mode) {
        changes.Add(after.Mode == StretchMode::Hypermetric ? "Hyperbolic stretch" : "MTF stretch");
    }
    // One field can carry two names: Brightness is the background of the picture but the star
    // brightness of the stars layer, and HighlightCompress below is handled the same way.
    changes.Number(stars ? "Star brightness" : "Background", before.Brightness, after.Brightness, Plain);
    // A black point that differs between two looks of the stars layer leaves no text.
    if (!stars) {
        changes.Number("Black point", before.BlackClip, after.BlackClip, "0.0");
    }
    changes.Number("White point", before.White, after.White, Plain);
    changes.Number(stars ? "Star tightness" : "Multiscale", before.HighlightCompress, after.HighlightCompress, Plain);
    changes.Number("Color grip", before.ColorKeep, after.ColorKeep, Plain);
    if (stars) {
        changes.Number("Core softness", before.CoreSoftness, after.CoreSoftness, Plain);
    } else {
        changes.Number("Stretch by color", before.ChannelStretch, after.ChannelStretch, Plain);
        changes.Number("Shadows", before.Shadows, after.Shadows, Signed);
        changes.Number("Highlights", before.Highlights, after.Highlights, Signed);
        changes.Number("Dark structures", before.DarkStructures, after.DarkStructures, Plain);
        changes.Number("Fine detail", before.FineDetail, after.FineDetail, Plain);
    }
    changes.Number("Temperature", before.Temperature, after.Temperature, Signed);
    changes.Number("Tint", before.Tint, after.Tint, Signed);
    changes.Number("Contrast", before.Contrast, after.Contrast, Signed);
    changes.Number("Saturation", before.Saturation, after.Saturation, Plain);
    for (const Sector& sector : Sectors) {
        changes.Number(fmt::format("{} sat", sector.Name), before.*sector.Sat, after.*sector.Sat, Plain);
    }
    for (const Sector& sector : Sectors) {
        changes.Number(fmt::format("{} brightness", sector.Name), before.*sector.Lum, after.*sector.Lum, Plain);
    }
    for (const Sector& sector : Sectors) {
        // Converted before the comparison, so the tolerance applies to degrees. A stored hue of
        // 0.25 is shown as 15 degrees.
        changes.Number(fmt::format("{} hue", sector.Name), before.*sector.Hue * DegreesPerSixth,
                       after.*sector.Hue * DegreesPerSixth, Degrees);
    }
    if (stars) {
        changes.Number("Star strength", before.Opacity, after.Opacity, Plain);
        // A switch of method counts only while the new look reduces stars at all; with the amount
        // at 0 before and after, it adds nothing.
        if (Differs(before.StarReduce, after.StarReduce) ||
            (after.StarReduce > 0 && before.StarReduceMode != after.StarReduceMode)) {
            changes.Add(StarReductionText(after, userCulture));
        }
        changes.Number("Magenta halos", before.HaloMagenta, after.HaloMagenta, Plain);
    }
    // One item covers amount, method and colour, so changing all three at once doesn't give three
    // entries.
    if (Differs(before.ScnrAmount, after.ScnrAmount) || before.ScnrMode != after.ScnrMode ||
        before.ScnrMagenta != after.ScnrMagenta) {
        changes.Add(ScnrText(after, userCulture));
    }
    for (const Curve& curve : Curves) {
        const ToneCurve& next = after.*curve.Field;
        // Curves are compared with their own equality, not with Tolerance.
        if (before.*curve.Field == next) {
            continue;
        }
        // A curve brought back to the identity is called reset; any other is told by its number of
        // points, as in "RGB curve (4 points)".
        changes.Add(next.IsIdentity() ? fmt::format("{} curve reset", curve.Name)
                                      : fmt::format("{} curve ({} points)", curve.Name, next.Points().size()));
    }
    return changes.Joined();
}

} // namespace halvorn::app
