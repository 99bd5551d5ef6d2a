#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

struct NumberCulture;

// Which remover runs a gradient removal.
enum class GradientMethod {
    BuiltIn = 0,    // the built-in polynomial (and optional spline) fit
    Ai = 1,         // GraXpert's AI background model
    SampleFree = 2, // GraXpert's sample-free fit (polynomial degree and smoothness)
};

// "BuiltIn", "Ai", "SampleFree".
std::string_view GradientMethodName(GradientMethod method);
// The method of one of those names; none for any other text.
std::optional<GradientMethod> GradientMethodFromName(std::string_view name);

// One gradient removal's settings, for every road that performs one (the editor, the workflow's step and review,
// the mosaic's panel flattening). The defaults are those of a workflow step that has no options yet. The text form
// goes into a workflow step's freshness stamp, so it is part of the behaviour.
struct GradientOptions {
    GradientMethod Method = GradientMethod::BuiltIn;
    bool Divide = false;       // divide the gradient out instead of subtracting it (both removers)
    double Smoothing = 0.3;    // smoothing of the AI model, used only by Ai; passed clamped to 0..1
    int Degree = 2;            // polynomial degree: the built-in fit clamps it to 1..4, the sample-free fit to 1..6
    double Smoothness = 1.0;   // smoothness of the sample-free fit, used only by SampleFree; passed as max(0, value)
    bool Local = true;         // add the spline correction to the built-in fit; ignored by GraXpert
    bool AutoSkipNebula = true; // the workflow's step first assesses the picture and skips when it advises so

    // True when GraXpert runs the removal.
    bool UsesGraXpert() const { return Method != GradientMethod::BuiltIn; }

    // The one line the editor and the workflow show for the step, numbers in the culture.
    std::string Describe(const NumberCulture& culture) const;

    // The options as GraXpert's command-line arguments.
    std::vector<std::string> Arguments() const;

    // A number for the command line ("0.###", invariant).
    static std::string F(double value);

    // NaN equals NaN; UsesGraXpert takes no part.
    bool operator==(const GradientOptions& other) const;

    // "GradientOptions { Method = BuiltIn, Divide = False, ..., UsesGraXpert = False }", numbers in the culture.
    std::string ToString(const NumberCulture& culture) const;
};

} // namespace halvorn
