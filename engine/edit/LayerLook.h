#pragma once

#include "edit/LayerLookFields.h"
#include "edit/LookEnums.h"
#include "edit/ToneCurve.h"

#include <cstddef>
#include <string>

namespace halvorn {

// The settings the stretch fit of a layer depends on; the fit caches are keyed by it, so a look change that
// touches only colour or tone reuses the fit.
struct LayerFitKey {
    double Brightness = 0;
    double BlackClip = 0;
    double White = 0;
    StretchMode Mode = StretchMode::Hypermetric;
    bool IsPreStretched = false;

    // NaN equals NaN, so a key always finds its own entry.
    bool operator==(const LayerFitKey& other) const;
    std::size_t Hash() const;
    // "(Brightness, BlackClip, White, Mode, IsPreStretched)".
    std::string ToString() const;
};

// Everything that decides how one layer of an edited picture is drawn: stretch, local tone, colour and curves. A
// value: a change is a copy with one field set. Nothing is range-checked here; whatever reads a field clamps it.
// The fields and their defaults are the list in LayerLookFields.h.
struct LayerLook {
#define HALVORN_LOOK_MEMBER(type, name, initial) type name = initial;
    HALVORN_LAYER_LOOK_FIELDS(HALVORN_LOOK_MEMBER)
#undef HALVORN_LOOK_MEMBER

    // The default look of a layer kind: the picture layer's (Sky, and any value but Stars) or the stars layer's.
    static LayerLook Default(LayerKind kind);

    // The look that shows a picture already holding display values unchanged.
    static LayerLook IdentityMerged();

    // Any shadow, highlight, dark-structure or fine-detail setting that the local tone step would act on.
    bool HasLocalTone() const;
    bool HasColourBalance() const;
    // A per-sector brightness factor away from 1 (the saturation factors do not count).
    bool HasHueLum() const;
    bool HasHueShift() const;
    LayerFitKey FitKey() const;

    // Every field compared; NaN equals NaN, curves by their points.
    bool operator==(const LayerLook& other) const;
    std::size_t Hash() const;
    // "LayerLook { Mode = Hypermetric, IsPreStretched = False, ... }" with the derived flags and the fit key.
    std::string ToString() const;
};

} // namespace halvorn
