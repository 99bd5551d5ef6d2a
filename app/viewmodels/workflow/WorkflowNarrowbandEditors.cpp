// The settings editors of the narrowband blend, narrowband tuning and star stretch steps: seven values each, loaded
// from the step's record field by field and stored back as one new record per change.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandCombineOptions.h"
#include "edit/StarStretchOptions.h"

namespace halvorn::app {

// Moves numbers between the selected step's typed record and m_values, the panel state that the
// three step kinds share. Loading picks the branch by the type of record the step holds. Each
// setter names one field of m_values and one of three apply methods, which rebuilds the whole
// record from the panel and passes it to StoreOptions. A change to one slider therefore also
// writes back the other six values as they stand, so the panel must have been loaded from the same
// step before an edit is applied.
void WorkflowViewModel::LoadNarrowbandValues(const StepOptions& options) {
    EditorValues& v = m_values;
    if (const auto* blend = options.As<HaBlendOptions>()) {
        v.BlendRed = blend->RedAmount;
        v.BlendLuminance = blend->LuminanceAmount;
        v.BlendThreshold = blend->Threshold;
        v.BlendContinuum = blend->ContinuumScale;
        v.BlendBalmer = blend->BalmerBlue;
        v.BlendSmoothing = blend->Smoothing;
        v.BlendOiii = blend->OiiiAmount;
    } else if (const auto* tune = options.As<NarrowbandCombineOptions>()) {
        v.SmoothOiii = tune->SmoothOiii;
        v.SmoothHa = tune->SmoothHa;
        v.SmoothSii = tune->SmoothSii;
        v.GainOiii = tune->GainOiii;
        v.GainHa = tune->GainHa;
        v.GainSii = tune->GainSii;
        v.ChromaSmooth = tune->ChromaSmooth;
    } else if (const auto* stars = options.As<StarStretchOptions>()) {
        v.StarBrightness = stars->Brightness;
        v.StarSaturation = stars->Saturation;
        v.StarTightness = stars->Tightness;
        v.StarColorKeep = stars->ColorKeep;
        v.StarCoreSoftness = stars->CoreSoftness;
        v.StarStrength = stars->Strength;
        v.StarHaloMagenta = stars->HaloMagenta;
    }
}

// The blend setters differ only in the field they name. Moving red from 0.5 to 0.7 makes
// ApplyBlend store 0.7 with the six other blend values as the panel holds them.
void WorkflowViewModel::SetBlendRed(double value) {
    SetPanelValue(m_values.BlendRed, value, &WorkflowViewModel::ApplyBlend);
}
void WorkflowViewModel::SetBlendLuminance(double value) {
    SetPanelValue(m_values.BlendLuminance, value, &WorkflowViewModel::ApplyBlend);
}
void WorkflowViewModel::SetBlendThreshold(double value) {
    SetPanelValue(m_values.BlendThreshold, value, &WorkflowViewModel::ApplyBlend);
}
void WorkflowViewModel::SetBlendContinuum(double value) {
    SetPanelValue(m_values.BlendContinuum, value, &WorkflowViewModel::ApplyBlend);
}
void WorkflowViewModel::SetBlendBalmer(double value) {
    SetPanelValue(m_values.BlendBalmer, value, &WorkflowViewModel::ApplyBlend);
}
void WorkflowViewModel::SetBlendSmoothing(double value) {
    SetPanelValue(m_values.BlendSmoothing, value, &WorkflowViewModel::ApplyBlend);
}
void WorkflowViewModel::SetBlendOiii(double value) {
    SetPanelValue(m_values.BlendOiii, value, &WorkflowViewModel::ApplyBlend);
}
// These seven go through ApplyNarrowbandSmooth, which checks for a NarrowbandCombineOptions
// record. Pairing one of these fields with another apply method would leave the moved value out of
// the stored record.
void WorkflowViewModel::SetSmoothOiii(double value) {
    SetPanelValue(m_values.SmoothOiii, value, &WorkflowViewModel::ApplyNarrowbandSmooth);
}
void WorkflowViewModel::SetSmoothHa(double value) {
    SetPanelValue(m_values.SmoothHa, value, &WorkflowViewModel::ApplyNarrowbandSmooth);
}
void WorkflowViewModel::SetSmoothSii(double value) {
    SetPanelValue(m_values.SmoothSii, value, &WorkflowViewModel::ApplyNarrowbandSmooth);
}
void WorkflowViewModel::SetGainOiii(double value) {
    SetPanelValue(m_values.GainOiii, value, &WorkflowViewModel::ApplyNarrowbandSmooth);
}
void WorkflowViewModel::SetGainHa(double value) {
    SetPanelValue(m_values.GainHa, value, &WorkflowViewModel::ApplyNarrowbandSmooth);
}
void WorkflowViewModel::SetGainSii(double value) {
    SetPanelValue(m_values.GainSii, value, &WorkflowViewModel::ApplyNarrowbandSmooth);
}
void WorkflowViewModel::SetChromaSmooth(double value) {
    SetPanelValue(m_values.ChromaSmooth, value, &WorkflowViewModel::ApplyNarrowbandSmooth);
}
// The star values have their own apply method as well, so a late change from this editor cannot
// overwrite a blend or tuning record.
void WorkflowViewModel::SetStarBrightness(double value) {
    SetPanelValue(m_values.StarBrightness, value, &WorkflowViewModel::ApplyStarStretch);
}
void WorkflowViewModel::SetStarSaturation(double value) {
    SetPanelValue(m_values.StarSaturation, value, &WorkflowViewModel::ApplyStarStretch);
}
void WorkflowViewModel::SetStarTightness(double value) {
    SetPanelValue(m_values.StarTightness, value, &WorkflowViewModel::ApplyStarStretch);
}
void WorkflowViewModel::SetStarColorKeep(double value) {
    SetPanelValue(m_values.StarColorKeep, value, &WorkflowViewModel::ApplyStarStretch);
}
void WorkflowViewModel::SetStarCoreSoftness(double value) {
    SetPanelValue(m_values.StarCoreSoftness, value, &WorkflowViewModel::ApplyStarStretch);
}
void WorkflowViewModel::SetStarStrength(double value) {
    SetPanelValue(m_values.StarStrength, value, &WorkflowViewModel::ApplyStarStretch);
}
void WorkflowViewModel::SetStarHaloMagenta(double value) {
    SetPanelValue(m_values.StarHaloMagenta, value, &WorkflowViewModel::ApplyStarStretch);
}

// A value outside a slider's range (a settings file may hold any number) is stored as it is: the engine clamps
// each field when it runs, and only the user's own move writes the slider's value.
void WorkflowViewModel::ApplyBlend() {
    // EditableNode gives null while the panel loads, so values set during loading are not written
    // back to the step.
    WorkNode* node = EditableNode();
    // The record type is checked again here because the selection may hold another kind of step by
    // now, and storing a blend there would replace that step's settings with a foreign record.
    if (!node || !node->Options.As<HaBlendOptions>()) {
        // A refused edit reloads the panel, so the slider shows the stored value again. During a
        // load this is skipped, since the load would otherwise start itself again from within.
        if (!m_loading) LoadNodePanel();
        return;
    }
    const EditorValues& v = m_values;
    // A field left out of this list would take its default instead of the step's value. A new
    // field of the record therefore has to be added here and in LoadNarrowbandValues, or moving
    // any blend slider would reset it.
    const HaBlendOptions blend{.RedAmount = v.BlendRed,
                               .LuminanceAmount = v.BlendLuminance,
                               .Threshold = v.BlendThreshold,
                               .ContinuumScale = v.BlendContinuum,
                               .BalmerBlue = v.BlendBalmer,
                               .Smoothing = v.BlendSmoothing,
                               .OiiiAmount = v.BlendOiii};
    // The last argument makes StoreOptions call SettingsChanged, so a review open at a pause
    // follows the edit.
    StoreOptions(*node, StepOptions::Of(blend, Culture()), true);
}

// Works like ApplyBlend, for the tuning record: refuse and reload when the step does not fit,
// otherwise build all seven fields anew and store them.
void WorkflowViewModel::ApplyNarrowbandSmooth() {
    WorkNode* node = EditableNode();
    if (!node || !node->Options.As<NarrowbandCombineOptions>()) {
        if (!m_loading) LoadNodePanel();
        return;
    }
    // Read after the type check, when the selected step is known to hold the kind of record these
    // fields belong to.
    const EditorValues& v = m_values;
    // The five-row variant leaves the SII fields as loaded: they go back unchanged.
    const NarrowbandCombineOptions tune{.SmoothOiii = v.SmoothOiii,
                                        .SmoothHa = v.SmoothHa,
                                        .SmoothSii = v.SmoothSii,
                                        .GainOiii = v.GainOiii,
                                        .GainHa = v.GainHa,
                                        .GainSii = v.GainSii,
                                        .ChromaSmooth = v.ChromaSmooth};
    StoreOptions(*node, StepOptions::Of(tune, Culture()), true);
}

// The same sequence for the star record. No field is clamped or rounded on the way, so what the
// panel holds is what the step gets.
void WorkflowViewModel::ApplyStarStretch() {
    WorkNode* node = EditableNode();
    if (!node || !node->Options.As<StarStretchOptions>()) {
        if (!m_loading) LoadNodePanel();
        return;
    }
    const EditorValues& v = m_values;
    // All seven fields are named, because the stored record is replaced as a whole and not merged
    // with the old one.
    const StarStretchOptions stars{.Brightness = v.StarBrightness,
                                   .Saturation = v.StarSaturation,
                                   .Tightness = v.StarTightness,
                                   .ColorKeep = v.StarColorKeep,
                                   .CoreSoftness = v.StarCoreSoftness,
                                   .Strength = v.StarStrength,
                                   .HaloMagenta = v.StarHaloMagenta};
    StoreOptions(*node, StepOptions::Of(stars), true);
}

} // namespace halvorn::app
