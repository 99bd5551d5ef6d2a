#include "display/ExportWords.h"

#include "common/FloatLanes.h"
#include "display/ColourBalance.h"
#include "display/ColourRender.h"
#include "display/LevelRgb.h"

#include <algorithm>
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

// The lanes below stay inside the functions compiled for AVX2 and for any x86-64 (their helpers are always
// inlined), so the compiler's note that calls passing them would differ between the copies does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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
// A pixel whose brightest kept level passes 0.92 while its luminance level is below 0.999 is rolled off, a step
// that jumps; such pixels are done value by value, and so are those within a thousandth of those bounds, a margin
// far above the lanes' rounding (a kept level is off by less than 10^-6).
constexpr float RollCheck = 0.919f;
constexpr float RollLumaCheck = 0.99901f;

[[gnu::always_inline]] inline Floats4 LowHalf(Floats8 lanes) {
    return __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3);
}

[[gnu::always_inline]] inline Floats4 HighHalf(Floats8 lanes) {
    return __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
}

[[gnu::always_inline]] inline Floats8 Clamped01(Floats8 value) {
    const Floats8 zero{}, one = zero + 1.0f;
    return value < 0.0f ? zero : 1.0f < value ? one : value;
}

[[gnu::always_inline]] inline Floats8 SmoothStep(Floats8 t) {
    return t * t * (3.0f - 2.0f * t);
}

// WordOf of eight levels.
[[gnu::always_inline]] inline Ints8 WordsOfLevels(Floats8 level) {
    const Floats8 kept = 1.0f < level ? Floats8{} + 1.0f : level;
    const Floats8 word =
        level > 0.0f ? kept * static_cast<float>(WordScale) + FloatRoundingShift - FloatRoundingShift : Floats8{};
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

// ColourRender::LiftedColour's words for eight pixels at once, in LevelRgbOf's steps; the pixels that may be rolled
// off and those holding a number that is not finite are left for the caller (`alone`).
[[gnu::always_inline]] inline void EightColourWords(const CurveLanes& curve, Floats8 r, Floats8 g, Floats8 b,
                                                    std::uint16_t* words, Ints8& alone) {
    const Stretch::Curve& shape = curve.Of();
    // The excess over the sky with the sky held in two floats, so that a value close to it loses nothing; the
    // luminance's excess is the same sum of the channels' excesses (the weights add up to 1), which keeps it too.
    const double sky = Stretch::SkyOf(shape);
    const float skyHigh = static_cast<float>(sky);
    const float skyLow = static_cast<float>(sky - skyHigh);
    const Floats8 dr = r - skyHigh - skyLow, dg = g - skyHigh - skyLow, db = b - skyHigh - skyLow;
    const Floats8 dLuma = 0.2126f * dr + 0.7152f * dg + 0.0722f * db;
    const CurveLanes::SkyRise luma = curve.RiseEight(dLuma);
    const Floats8 lumaLevel = luma.Level;
    const Floats8 gain = luma.Gain;
    const Floats8 plainR = curve.LevelAt(curve.PositionEight(r));
    const Floats8 plainG = curve.LevelAt(curve.PositionEight(g));
    const Floats8 plainB = curve.LevelAt(curve.PositionEight(b));

    const Floats8 zero{};
    const float skyLevel = static_cast<float>(curve.SkyLevel());
    const float maximum = static_cast<float>(shape.Maximum);
    const Floats8 smallNoise = zero + 1e-6f * maximum, lumaNoise = 0.1f * dLuma;
    const Floats8 noise = shape.Noise > 0 ? zero + static_cast<float>(shape.Noise * shape.Maximum)
                                          : (smallNoise < lumaNoise ? lumaNoise : smallNoise);
    const Floats8 largerRG = dr < dg ? dg : dr;
    const Floats8 largest = 0.75f * (largerRG < db ? db : largerRG);
    const Floats8 tinyNoise = zero + 1e-12f;
    const Floats8 signal = (dLuma < largest ? largest : dLuma) / (tinyNoise < noise ? noise : tinyNoise);
    const float lumaFloor = static_cast<float>(std::max(0.025, curve.SkyLevel() - 0.02));
    const Floats8 weight =
        Clamped01((signal - 0.25f) * (1 / 1.35f)) * Clamped01((lumaLevel - lumaFloor) * (1 / 0.055f));
    const Ints8 plain = (signal <= 0.25f) | (lumaLevel <= 1e-6f) | (weight <= 0.0f);
    const Floats8 levelR = skyLevel + gain * dr, levelG = skyLevel + gain * dg, levelB = skyLevel + gain * db;
    const Floats8 keptR = zero < levelR ? levelR : zero;
    const Floats8 keptG = zero < levelG ? levelG : zero;
    const Floats8 keptB = zero < levelB ? levelB : zero;
    const Floats8 keptRG = keptR < keptG ? keptG : keptR;
    const Floats8 peak = keptRG < keptB ? keptB : keptRG;
    const Ints8 mayRoll = (peak > RollCheck) & (lumaLevel < RollLumaCheck);
    const Floats8 brightRG = r < g ? g : r;
    const Floats8 bright = (brightRG < b ? b : brightRG) * (1 / maximum);
    const Floats8 highlight = Clamped01((bright - 0.4f) * (1 / 0.45f));
    const Floats8 blend =
        static_cast<float>(ColourRender::ColourKeep) * SmoothStep(weight) * (1.0f - 0.85f * SmoothStep(highlight));
    const Floats8 red = plain ? plainR : Clamped01(plainR + (keptR - plainR) * blend);
    const Floats8 green = plain ? plainG : Clamped01(plainG + (keptG - plainG) * blend);
    const Floats8 blue = plain ? plainB : Clamped01(plainB + (keptB - plainB) * blend);

    constexpr float lift = static_cast<float>(ColourRender::SaturationLift);
    const Floats8 luminance = 0.2126f * red + 0.7152f * green + 0.0722f * blue;
    const Ints8 wordsR = WordsOfLevels((red - luminance) * lift + luminance);
    const Ints8 wordsG = WordsOfLevels((green - luminance) * lift + luminance);
    const Ints8 wordsB = WordsOfLevels((blue - luminance) * lift + luminance);
    for (std::size_t k = 0; k < ColourLanes; ++k) {
        words[3 * k] = static_cast<std::uint16_t>(wordsR[k]);
        words[3 * k + 1] = static_cast<std::uint16_t>(wordsG[k]);
        words[3 * k + 2] = static_cast<std::uint16_t>(wordsB[k]);
    }
    const Floats8 infinity = zero + std::numeric_limits<float>::infinity();
    const Ints8 finite =
        (r < infinity) & (-r < infinity) & (g < infinity) & (-g < infinity) & (b < infinity) & (-b < infinity);
    alone = (mayRoll & ~plain) | ~finite;
}

[[gnu::target_clones("avx2", "default")]] void ColourWords(const CurveLanes& curve, const ColourBalance& balance,
                                                           const float* red, const float* green, const float* blue,
                                                           std::size_t count, const std::array<float, 3>& fills,
                                                           std::uint16_t* out) {
    const Stretch::Curve& shape = curve.Of();
    std::size_t i = 0;
    for (; !curve.ByValue() && i + ColourLanes <= count; i += ColourLanes) {
        std::uint16_t* words = out + 3 * i;
        const Floats8 r = balance.ApplyEight(0, *FloatsAt(red + i), fills[0]);
        const Floats8 g = balance.ApplyEight(1, *FloatsAt(green + i), fills[1]);
        const Floats8 b = balance.ApplyEight(2, *FloatsAt(blue + i), fills[2]);
        Ints8 alone;
        EightColourWords(curve, r, g, b, words, alone);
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
