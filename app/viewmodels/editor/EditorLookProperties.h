#pragma once

// The look properties of the editor, in the order a look is loaded into them, each as
// PROPERTY(type, name, look field, step key, conversion). The properties, their setters, the loading of a look,
// the reset values and the history keys are all generated from this one list. Conversions:
// Plain      the property is the field;
// Held       the field, loaded held within the brightness slider's range;
// Degrees    the field is in sixths of a turn, the property in degrees;
// ModeIndex  1 is the MTF stretch, anything else the hyperbolic one;
// StarIndex  1 reduces whole stars, anything else halos;
// ScnrIndex  bit 0 the maximum neutral, bit 1 magenta (the field and ScnrMagenta together).
#define HALVORN_EDITOR_LOOK_PROPERTIES(PROPERTY)                                                                       \
    PROPERTY(int, StretchModeIndex, Mode, "mode", ModeIndex)                                                           \
    PROPERTY(double, Brightness, Brightness, "brightness", Held)                                                       \
    PROPERTY(double, BlackClip, BlackClip, "black", Plain)                                                             \
    PROPERTY(double, White, White, "white", Plain)                                                                     \
    PROPERTY(double, HighlightCompress, HighlightCompress, "hdr", Plain)                                               \
    PROPERTY(double, ColorKeep, ColorKeep, "colorkeep", Plain)                                                         \
    PROPERTY(double, CoreSoftness, CoreSoftness, "coresoft", Plain)                                                    \
    PROPERTY(double, Contrast, Contrast, "contrast", Plain)                                                            \
    PROPERTY(double, ChannelStretch, ChannelStretch, "channelstretch", Plain)                                          \
    PROPERTY(double, Shadows, Shadows, "shadows", Plain)                                                               \
    PROPERTY(double, Highlights, Highlights, "highlights", Plain)                                                      \
    PROPERTY(double, DarkStructures, DarkStructures, "darkstructures", Plain)                                          \
    PROPERTY(double, FineDetail, FineDetail, "finedetail", Plain)                                                      \
    PROPERTY(double, Temperature, Temperature, "temperature", Plain)                                                   \
    PROPERTY(double, Tint, Tint, "tint", Plain)                                                                        \
    PROPERTY(double, HaloMagenta, HaloMagenta, "halomagenta", Plain)                                                   \
    PROPERTY(double, StarReduce, StarReduce, "starreduce", Plain)                                                      \
    PROPERTY(int, StarReduceMode, StarReduceMode, "starreducemode", StarIndex)                                         \
    PROPERTY(double, Saturation, Saturation, "saturation", Plain)                                                      \
    PROPERTY(double, SatRed, SatRed, "satR", Plain)                                                                    \
    PROPERTY(double, SatYellow, SatYellow, "satY", Plain)                                                              \
    PROPERTY(double, SatGreen, SatGreen, "satG", Plain)                                                                \
    PROPERTY(double, SatCyan, SatCyan, "satC", Plain)                                                                  \
    PROPERTY(double, SatBlue, SatBlue, "satB", Plain)                                                                  \
    PROPERTY(double, SatMagenta, SatMagenta, "satM", Plain)                                                            \
    PROPERTY(double, LumRed, LumRed, "lumR", Plain)                                                                    \
    PROPERTY(double, LumYellow, LumYellow, "lumY", Plain)                                                              \
    PROPERTY(double, LumGreen, LumGreen, "lumG", Plain)                                                                \
    PROPERTY(double, LumCyan, LumCyan, "lumC", Plain)                                                                  \
    PROPERTY(double, LumBlue, LumBlue, "lumB", Plain)                                                                  \
    PROPERTY(double, LumMagenta, LumMagenta, "lumM", Plain)                                                            \
    PROPERTY(double, HueRed, HueRed, "hueR", Degrees)                                                                  \
    PROPERTY(double, HueYellow, HueYellow, "hueY", Degrees)                                                            \
    PROPERTY(double, HueGreen, HueGreen, "hueG", Degrees)                                                              \
    PROPERTY(double, HueCyan, HueCyan, "hueC", Degrees)                                                                \
    PROPERTY(double, HueBlue, HueBlue, "hueB", Degrees)                                                                \
    PROPERTY(double, HueMagenta, HueMagenta, "hueM", Degrees)                                                          \
    PROPERTY(double, Opacity, Opacity, "opacity", Plain)                                                               \
    PROPERTY(double, ScnrAmount, ScnrAmount, "scnr", Plain)                                                            \
    PROPERTY(int, ScnrMode, ScnrMode, "scnr", ScnrIndex)
