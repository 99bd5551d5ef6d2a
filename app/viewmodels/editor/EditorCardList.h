#pragma once

// The inspector's folding cards, tab by tab in their order, each as CARD(tab key, card key, property).
#define HALVORN_EDITOR_CARDS(CARD)                                                                                     \
    CARD("look", "stretch", StretchOpen)                                                                               \
    CARD("look", "curves", CurvesOpen)                                                                                 \
    CARD("look", "tone", ToneOpen)                                                                                     \
    CARD("look", "contrast", ContrastOpen)                                                                             \
    CARD("look", "bycolor", ByColorOpen)                                                                               \
    CARD("tools", "gradient", GradientOpen)                                                                            \
    CARD("tools", "colorcal", ColorCalOpen)                                                                            \
    CARD("tools", "stars", StarsToolOpen)                                                                              \
    CARD("tools", "sharpen", SharpenOpen)                                                                              \
    CARD("tools", "denoise", DenoiseOpen)                                                                              \
    CARD("frame", "title", TitleOpen)                                                                                  \
    CARD("frame", "logo", LogoOpen)                                                                                    \
    CARD("frame", "annotations", AnnotationsOpen)
