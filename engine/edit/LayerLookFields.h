#pragma once

// The fields of a layer look in their fixed order (the order of its text form), each as FIELD(type, name, default).
// Equality, hashing, the text form and the JSON form of a look are all generated from this one list, so a field is
// added in one place. Ranges are not checked here: whatever reads a field clamps it.
#define HALVORN_LAYER_LOOK_FIELDS(FIELD)                                                                               \
    FIELD(StretchMode, Mode, StretchMode::Hypermetric)                                                                 \
    FIELD(bool, IsPreStretched, false)                                                                                 \
    FIELD(double, Brightness, 0.12)                                                                                    \
    FIELD(double, BlackClip, -2.8)                                                                                     \
    FIELD(double, White, 1.0)                                                                                          \
    FIELD(double, HighlightCompress, 0.25)                                                                             \
    FIELD(double, ColorKeep, 0.45)                                                                                     \
    FIELD(double, ChannelStretch, 0.0)                                                                                 \
    FIELD(double, Shadows, 0.0)                                                                                        \
    FIELD(double, ShadowRange, 0.35)                                                                                   \
    FIELD(double, Highlights, 0.0)                                                                                     \
    FIELD(double, ToneRadius, 0.5)                                                                                     \
    FIELD(double, SkyProtect, 0.9)                                                                                     \
    FIELD(double, DarkStructures, 0.0)                                                                                 \
    FIELD(double, FineDetail, 0.0)                                                                                     \
    FIELD(double, ContrastShadows, 0.0)                                                                                \
    FIELD(double, ContrastMidtones, 0.0)                                                                               \
    FIELD(double, ContrastHighlights, 0.0)                                                                             \
    FIELD(double, DetailSize, 0.4)                                                                                     \
    FIELD(double, HaloMagenta, 0.0)                                                                                    \
    FIELD(double, StarReduce, 0.0)                                                                                     \
    FIELD(StarReduceMethod, StarReduceMode, StarReduceMethod::Halo)                                                    \
    FIELD(double, Contrast, 0.0)                                                                                       \
    FIELD(double, Temperature, 0.0)                                                                                    \
    FIELD(double, Tint, 0.0)                                                                                           \
    FIELD(double, Saturation, 1.05)                                                                                    \
    FIELD(double, SatRed, 1.0)                                                                                         \
    FIELD(double, SatYellow, 1.0)                                                                                      \
    FIELD(double, SatGreen, 1.0)                                                                                       \
    FIELD(double, SatCyan, 1.0)                                                                                        \
    FIELD(double, SatBlue, 1.0)                                                                                        \
    FIELD(double, SatMagenta, 1.0)                                                                                     \
    FIELD(double, LumRed, 1.0)                                                                                         \
    FIELD(double, LumYellow, 1.0)                                                                                      \
    FIELD(double, LumGreen, 1.0)                                                                                       \
    FIELD(double, LumCyan, 1.0)                                                                                        \
    FIELD(double, LumBlue, 1.0)                                                                                        \
    FIELD(double, LumMagenta, 1.0)                                                                                     \
    FIELD(double, HueRed, 0.0)                                                                                         \
    FIELD(double, HueYellow, 0.0)                                                                                      \
    FIELD(double, HueGreen, 0.0)                                                                                       \
    FIELD(double, HueCyan, 0.0)                                                                                        \
    FIELD(double, HueBlue, 0.0)                                                                                        \
    FIELD(double, HueMagenta, 0.0)                                                                                     \
    FIELD(double, Opacity, 1.0)                                                                                        \
    FIELD(double, CoreSoftness, 0.65)                                                                                  \
    FIELD(double, ScnrAmount, 0.0)                                                                                     \
    FIELD(ScnrMethod, ScnrMode, ScnrMethod::AverageNeutral)                                                            \
    FIELD(bool, ScnrMagenta, false)                                                                                    \
    FIELD(bool, KeepBrightness, true)                                                                                  \
    FIELD(ToneCurve, Master, ToneCurve::Identity())                                                                    \
    FIELD(ToneCurve, Red, ToneCurve::Identity())                                                                       \
    FIELD(ToneCurve, Green, ToneCurve::Identity())                                                                     \
    FIELD(ToneCurve, Blue, ToneCurve::Identity())
