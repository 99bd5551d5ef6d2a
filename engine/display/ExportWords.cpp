#include "display/ExportWords.h"

#include "common/FloatLanes.h"
#include "display/ColourBalance.h"
#include "display/ColourRender.h"
#include "display/LevelRgb.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace halvorn {

namespace {

constexpr std::size_t GreyLanes = 8;
constexpr double WordScale = 65535;

// Adding and taking away 2^52 rounds a double in 0 ... 2^51 to the nearest integer, halves to even: what
// std::nearbyint gives in the default rounding mode, without its library call for each of millions of samples.
constexpr double RoundingShift = 4503599627370496.0;

// A display level as a 16-bit word: clamped to 0..1, times 65535, rounded half to even; NaN gives 0.
std::uint16_t WordOf(double level) {
    if (!(level > 0)) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::min(level, 1.0) * WordScale + RoundingShift - RoundingShift);
}


// WordOf of four levels.
[[gnu::always_inline]] inline Ints4 WordsOfLevels(Doubles4 level) {
    const Doubles4 kept = 1.0 < level ? Doubles4{} + 1.0 : level;
    const Doubles4 word = level > 0 ? kept * WordScale + RoundingShift - RoundingShift : Doubles4{};
    return __builtin_convertvector(word, Ints4);
}

void ColourWordsAlone(const Stretch::Curve& curve, float red, float green, float blue, std::uint16_t* out) {
    const Stretch::Rgb lifted = ColourRender::LiftedColour(curve, red, green, blue);
    out[0] = WordOf(lifted.Red);
    out[1] = WordOf(lifted.Green);
    out[2] = WordOf(lifted.Blue);
}

constexpr std::size_t ColourLanes = 8;
constexpr float FloatRoundingShift = 8388608.0f; // 2^23, as RoundingShift for floats below 2^22
// The star colour's ramps (StarColourLift) in the eight lanes' floats.
constexpr float LiftBrightestShare = static_cast<float>(StarColourLift::BrightestShare);
constexpr float LiftSignalFrom = static_cast<float>(StarColourLift::SignalFrom);
constexpr float LiftSignalRamp = static_cast<float>(StarColourLift::SignalRamp);
constexpr float LiftLumaRamp = static_cast<float>(StarColourLift::LumaRamp);
constexpr float LiftHighlightFrom = static_cast<float>(StarColourLift::HighlightFrom);
constexpr float LiftHighlightRamp = static_cast<float>(StarColourLift::HighlightRamp);
constexpr float LiftHighlightHold = static_cast<float>(StarColourLift::HighlightHold);
// A pixel whose brightest kept level passes 0.92 while its luminance level is below 0.999 is rolled off: its
// channels' way above the luminance's level, as a share of the way left to white, bends from 0.8 on towards 1 as
// 0.8 + 0.2 tanh((share - 0.8) / 0.2). Up to a share of 0.8 that changes nothing, and the bend starts smoothly, but
// the roll-off jumps at those two bounds: pixels past the bend within a thousandth of either bound are done value by
// value, a margin far above the lanes' rounding (a kept level is off by less than 10^-6).
constexpr float RollCheck = 0.919f;
constexpr float RollLumaCheck = 0.99901f;
constexpr float RollClear = 0.921f;
constexpr float RollLumaClear = 0.998f;
constexpr float RollStart = 0.8f;
constexpr float RollWidth = 0.2f;
constexpr float LeastRollRoom = 1e-4f;
// tanh z is 1 to within 3 x 10^-8 from here on.
constexpr float FlatTanh = 9.0f;
constexpr float Log2E = 1.44269504f;
constexpr float Ln2 = 0.693147181f;
// Adding and taking away 1.5 x 2^23 rounds a float of either sign below 2^22 to the nearest integer.
constexpr float SignedRoundingShift = 12582912.0f;

[[gnu::always_inline]] inline Floats4 LowHalf(Floats8 lanes) {
    return __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3);
}

[[gnu::always_inline]] inline Floats4 HighHalf(Floats8 lanes) {
    return __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
}

// Numbers that are not NaN order as their bit patterns do, read as signed integers, wherever one of the two is not
// negative: a bound of 0 or above is then one integer maximum or minimum, where the floats' comparison and choice
// would take two steps. The colour lanes hold no NaN (a pixel with a number that is not finite is done by value).
[[gnu::always_inline]] inline Floats8 AtLeast(Floats8 value, float floor) {
    const Ints8 bits = reinterpret_cast<Ints8>(value);
    const Ints8 bound = Ints8{} + std::bit_cast<std::int32_t>(floor);
    return reinterpret_cast<Floats8>(bits > bound ? bits : bound);
}

[[gnu::always_inline]] inline Floats8 AtMost(Floats8 value, float ceiling) {
    const Ints8 bits = reinterpret_cast<Ints8>(value);
    const Ints8 bound = Ints8{} + std::bit_cast<std::int32_t>(ceiling);
    return reinterpret_cast<Floats8>(bits < bound ? bits : bound);
}

[[gnu::always_inline]] inline Floats8 Clamped01(Floats8 value) {
    return AtMost(AtLeast(value, 0.0f), 1.0f);
}

[[gnu::always_inline]] inline Floats8 SmoothStep(Floats8 t) {
    return t * t * (3.0f - 2.0f * t);
}

// tanh of eight numbers not below -5, as (1 - e) / (1 + e) with e = exp(-2z) = 2^n 2^f (n whole, |f| at most a
// half, 2^f from its Taylor polynomial to the sixth power, off by less than 2 x 10^-7): within 3 x 10^-7 of tanh.
[[gnu::always_inline]] inline Floats8 Tanh(Floats8 z) {
    const Floats8 t = AtMost(z, FlatTanh) * (-2 * Log2E);
    const Floats8 n = t + SignedRoundingShift - SignedRoundingShift;
    const Floats8 u = (t - n) * Ln2;
    const Floats8 power =
        1.0f + u * (1.0f + u * (0.5f + u * (1.0f / 6 + u * (1.0f / 24 + u * (1.0f / 120 + u * (1.0f / 720))))));
    const Ints8 scale = (__builtin_convertvector(n, Ints8) + 127) << 23;
    const Floats8 e = power * reinterpret_cast<Floats8>(scale);
    return (1.0f - e) / (1.0f + e);
}

using Words8 = std::uint16_t __attribute__((vector_size(16)));
using Words16 = std::uint16_t __attribute__((vector_size(32)));

// Eight pixels' red, green and blue words (each below 2^16) stored one pixel after another, as three vectors
// shuffled together rather than 24 words one by one.
[[gnu::always_inline]] inline void StoreInterleaved(Ints8 red, Ints8 green, Ints8 blue, std::uint16_t* out) {
    const Words8 r = __builtin_convertvector(red, Words8);
    const Words8 g = __builtin_convertvector(green, Words8);
    const Words8 b = __builtin_convertvector(blue, Words8);
    // Red at 0..7, green at 8..15, blue at 16..23.
    const Words16 rg = __builtin_shufflevector(r, g, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const Words16 bb = __builtin_shufflevector(b, b, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    const Words8 first = __builtin_shufflevector(rg, bb, 0, 8, 16, 1, 9, 17, 2, 10);
    const Words8 second = __builtin_shufflevector(rg, bb, 18, 3, 11, 19, 4, 12, 20, 5);
    const Words8 third = __builtin_shufflevector(rg, bb, 13, 21, 6, 14, 22, 7, 15, 23);
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + 8, &second, sizeof second);
    std::memcpy(out + 16, &third, sizeof third);
}

// WordOf of eight levels.
[[gnu::always_inline]] inline Ints8 WordsOfLevels(Floats8 level) {
    const Floats8 word = Clamped01(level) * static_cast<float>(WordScale) + FloatRoundingShift - FloatRoundingShift;
    return __builtin_convertvector(word, Ints8);
}

[[gnu::target_clones("avx2", "default")]] void GreyWords(const CurveLanes& curve, const ColourBalance& balance,
                                                         const float* values, std::size_t count, float fill,
                                                         std::uint16_t* out) {
    std::size_t i = 0;
    for (; i + GreyLanes <= count; i += GreyLanes) {
        const Floats8 filled = balance.ApplyEight(0, *FloatsAt(values + i), fill);
        const Ints4 low = WordsOfLevels(curve.LevelFour(__builtin_convertvector(LowHalf(filled), Doubles4)));
        const Ints4 high = WordsOfLevels(curve.LevelFour(__builtin_convertvector(HighHalf(filled), Doubles4)));
        for (std::size_t k = 0; k < GreyLanes / 2; ++k) {
            out[i + k] = static_cast<std::uint16_t>(low[k]);
            out[i + GreyLanes / 2 + k] = static_cast<std::uint16_t>(high[k]);
        }
    }
    for (; i < count; ++i) {
        out[i] = WordOf(Stretch::Level(curve.Of(), balance.ApplyFilled(0, values[i], fill)));
    }
}

// The numbers of a curve that the colour words use for every pixel, in single precision: worked out once a row, and
// held with a copy of the curve's lanes in the row loop's own variables, which no store to the words can reach, so
// that they stay in registers or beside the loop rather than being read again and converted for each pixel.
struct ColourConstants {
    explicit ColourConstants(const CurveLanes& curve)
        : Lanes(curve), SkyHigh(static_cast<float>(Stretch::SkyOf(curve.Of()))),
          SkyLow(static_cast<float>(Stretch::SkyOf(curve.Of()) - SkyHigh)),
          SkyLevel(static_cast<float>(curve.SkyLevel())), PerMaximum(static_cast<float>(1 / curve.Of().Maximum)),
          SmallNoise(static_cast<float>(1e-6 * curve.Of().Maximum)),
          LumaFloor(static_cast<float>(StarColourLift::LumaFloor(curve.SkyLevel()))) {}

    CurveLanes Lanes;
    float SkyHigh;    // the sky (Stretch::SkyOf) as the sum of two floats
    float SkyLow;
    float SkyLevel;   // its level
    float PerMaximum; // 1 / Maximum
    float SmallNoise; // the least noise of a curve without one, data units
    float LumaFloor;  // the luminance level below which nothing of the star colour is kept
};

// ColourRender::LiftedColour's words for eight pixels at once, in LevelRgbOf's steps; the pixels rolled off close to
// where the roll-off jumps and those holding a number that is not finite are left for the caller (`alone`).
[[gnu::always_inline]] inline void EightColourWords(const ColourConstants& constants, Floats8 r, Floats8 g, Floats8 b,
                                                    std::uint16_t* words, Ints8& alone) {
    const CurveLanes& curve = constants.Lanes;
    // The excess over the sky with the sky held in two floats, so that a value close to it loses nothing; the
    // luminance's excess is the same sum of the channels' excesses (the weights add up to 1), which keeps it too.
    const float skyHigh = constants.SkyHigh;
    const float skyLow = constants.SkyLow;
    const Floats8 dr = r - skyHigh - skyLow, dg = g - skyHigh - skyLow, db = b - skyHigh - skyLow;
    const Floats8 dLuma = 0.2126f * dr + 0.7152f * dg + 0.0722f * db;
    const CurveLanes::SkyRise luma = curve.RiseEight(dLuma);
    const Floats8 lumaLevel = luma.Level;
    const Floats8 gain = luma.Gain;
    const Floats8 plainR = curve.LevelAt(curve.PositionEight(r));
    const Floats8 plainG = curve.LevelAt(curve.PositionEight(g));
    const Floats8 plainB = curve.LevelAt(curve.PositionEight(b));

    const Floats8 zero{};
    const float skyLevel = constants.SkyLevel;
    const Floats8 largerRG = dr < dg ? dg : dr;
    const Floats8 largest = LiftBrightestShare * (largerRG < db ? db : largerRG);
    const Floats8 excess = dLuma < largest ? largest : dLuma;
    // A curve that knows its sky's noise divides by the same number everywhere: a product with its reciprocal, a
    // unit in the last place from the quotient, to which the weight below is continuous.
    Floats8 signal;
    if (curve.NoiseReciprocal() > 0) {
        signal = excess * curve.NoiseReciprocal();
    } else {
        const Floats8 smallNoise = zero + constants.SmallNoise, lumaNoise = 0.1f * dLuma;
        const Floats8 noise = smallNoise < lumaNoise ? lumaNoise : smallNoise;
        const Floats8 tinyNoise = zero + 1e-12f;
        signal = excess / (tinyNoise < noise ? noise : tinyNoise);
    }
    const float lumaFloor = constants.LumaFloor;
    const Floats8 weight = Clamped01((signal - LiftSignalFrom) * (1 / LiftSignalRamp)) *
                           Clamped01((lumaLevel - lumaFloor) * (1 / LiftLumaRamp));
    const Ints8 plain = (signal <= LiftSignalFrom) | (lumaLevel <= 1e-6f) | (weight <= 0.0f);
    const Floats8 levelR = skyLevel + gain * dr, levelG = skyLevel + gain * dg, levelB = skyLevel + gain * db;
    Floats8 keptR = AtLeast(levelR, 0.0f);
    Floats8 keptG = AtLeast(levelG, 0.0f);
    Floats8 keptB = AtLeast(levelB, 0.0f);
    const Floats8 keptRG = keptR < keptG ? keptG : keptR;
    const Floats8 peak = keptRG < keptB ? keptB : keptRG;
    const Floats8 room = AtLeast(1.0f - lumaLevel, LeastRollRoom);
    const Floats8 over = peak - lumaLevel;
    const Ints8 bends = (peak > RollCheck) & (lumaLevel < RollLumaCheck) & (over > RollStart * room) & ~plain;
    const Ints8 clear = (peak > RollClear) & (lumaLevel < RollLumaClear);
    const Ints8 rolled = bends & clear;
    if (AnyLane(rolled)) {
        const Floats8 share = over / room;
        const Floats8 bent = RollStart + RollWidth * Tanh((share - RollStart) * (1 / RollWidth));
        const Floats8 factor = bent / share;
        keptR = rolled ? lumaLevel + (keptR - lumaLevel) * factor : keptR;
        keptG = rolled ? lumaLevel + (keptG - lumaLevel) * factor : keptG;
        keptB = rolled ? lumaLevel + (keptB - lumaLevel) * factor : keptB;
    }
    const Floats8 brightRG = r < g ? g : r;
    const Floats8 bright = (brightRG < b ? b : brightRG) * constants.PerMaximum;
    const Floats8 highlight = Clamped01((bright - LiftHighlightFrom) * (1 / LiftHighlightRamp));
    const Floats8 blend = static_cast<float>(ColourRender::ColourKeep) * SmoothStep(weight) *
                          (1.0f - LiftHighlightHold * SmoothStep(highlight));
    const Floats8 red = plain ? plainR : Clamped01(plainR + (keptR - plainR) * blend);
    const Floats8 green = plain ? plainG : Clamped01(plainG + (keptG - plainG) * blend);
    const Floats8 blue = plain ? plainB : Clamped01(plainB + (keptB - plainB) * blend);

    constexpr float lift = static_cast<float>(ColourRender::SaturationLift);
    const Floats8 luminance = 0.2126f * red + 0.7152f * green + 0.0722f * blue;
    const Ints8 wordsR = WordsOfLevels((red - luminance) * lift + luminance);
    const Ints8 wordsG = WordsOfLevels((green - luminance) * lift + luminance);
    const Ints8 wordsB = WordsOfLevels((blue - luminance) * lift + luminance);
    StoreInterleaved(wordsR, wordsG, wordsB, words);
    // A sum that is not finite (one of the channels is not, or they overflow together) is done value by value.
    const Floats8 sum = r + g + b;
    const Ints8 finite = sum - sum == 0.0f;
    alone = (bends & ~clear) | ~finite;
}

[[gnu::target_clones("avx2", "default")]] void ColourWords(const CurveLanes& curve, const ColourBalance& balance,
                                                           const float* red, const float* green, const float* blue,
                                                           std::size_t count, const std::array<float, 3>& fills,
                                                           std::uint16_t* out) {
    const Stretch::Curve& shape = curve.Of();
    // A curve the lanes do not hold is read value by value throughout.
    const std::size_t laned = curve.ByValue() ? 0 : count;
    std::size_t i = 0;
    const ColourConstants constants(curve);
    const ColourBalance ownBalance = balance;
    const std::array<float, 3> ownFills = fills;
    for (; i + ColourLanes <= laned; i += ColourLanes) {
        std::uint16_t* words = out + 3 * i;
        const Floats8 r = ownBalance.ApplyEight(0, *FloatsAt(red + i), ownFills[0]);
        const Floats8 g = ownBalance.ApplyEight(1, *FloatsAt(green + i), ownFills[1]);
        const Floats8 b = ownBalance.ApplyEight(2, *FloatsAt(blue + i), ownFills[2]);
        Ints8 alone;
        EightColourWords(constants, r, g, b, words, alone);
        if (!AnyLane(alone)) {
            continue;
        }
        for (std::size_t k = 0; k < ColourLanes; ++k) {
            if (alone[k] != 0) {
                ColourWordsAlone(shape, r[k], g[k], b[k], words + 3 * k);
            }
        }
    }
    for (; i < count; ++i) {
        ColourWordsAlone(shape, balance.ApplyFilled(0, red[i], fills[0]), balance.ApplyFilled(1, green[i], fills[1]),
                         balance.ApplyFilled(2, blue[i], fills[2]), out + 3 * i);
    }
}

} // namespace

void ExportWords::Grey(const CurveLanes& curve, const ColourBalance& balance, std::span<const float> values, float fill,
                       std::span<std::uint16_t> out) {
    assert(out.size() == values.size() && !balance.IsColour());
    GreyWords(curve, balance, values.data(), values.size(), fill, out.data());
}

void ExportWords::Colour(const CurveLanes& curve, const ColourBalance& balance, std::span<const float> red,
                         std::span<const float> green, std::span<const float> blue, const std::array<float, 3>& fills,
                         std::span<std::uint16_t> out) {
    assert(red.size() == green.size() && red.size() == blue.size() && out.size() == 3 * red.size() &&
           balance.IsColour());
    ColourWords(curve, balance, red.data(), green.data(), blue.data(), red.size(), fills, out.data());
}

} // namespace halvorn
