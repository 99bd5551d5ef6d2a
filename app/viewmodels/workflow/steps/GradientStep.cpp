/*
 * Wraps an EditorGradient and adds the step's own auto-skip choice, which that object does not
 * hold. Load pushes the stored record through the gradient's setters with m_loading set, so the
 * resulting changes are not reported as edits. Later changes in the gradient, or to auto-skip,
 * emit Changed, and Options then joins the two into one record.
 */
#include "viewmodels/workflow/steps/GradientStep.h"

#include "viewmodels/common/ScopedFlag.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/editor/EditorToolSettings.h"

namespace halvorn::app {
namespace {

GradientValues ValuesOf(const GradientOptions& options) {
    // The indices must match the order of the gradient's method list, and MosaicStitchStep.cpp
    // uses the same numbering. A method that is neither Ai nor SampleFree falls to 0.
    return GradientValues{.MethodIndex = options.Method == GradientMethod::Ai           ? 1
                                         : options.Method == GradientMethod::SampleFree ? 2
                                                                                        : 0,
                          .Divide = options.Divide,
                          .Local = options.Local,
                          .Smoothing = options.Smoothing,
                          .Degree = static_cast<double>(options.Degree),
                          .Smoothness = options.Smoothness};
}

} // namespace

// A missing GraXpert is told by the window's note of the steps a run passes over, not by this editor.
GradientStep::GradientStep(QObject* parent)
    : StepEditorModel(parent), m_gradient(new EditorGradient([] { return true; }, this)) {
    // Without the m_loading test, opening a step would store it again, once for each setter that
    // changes something, with a mix of old and new values.
    connect(m_gradient, &EditorGradient::Changed, this, [this] {
        if (!m_loading) {
            emit Changed();
        }
    });
}

QObject* GradientStep::GradientObject() const {
    return m_gradient;
}

void GradientStep::Load(const GradientOptions& options, const GradientOptions* defaults) {
    const ScopedFlag loading(m_loading);
    const GradientValues values = ValuesOf(options);
    m_gradient->SetDefaults(defaults ? std::optional<GradientValues>(ValuesOf(*defaults)) : std::nullopt);
    // The method first: it may lower the complexity, which the stored one then replaces.
    m_gradient->SetMethodIndex(values.MethodIndex);
    m_gradient->SetDivide(values.Divide);
    m_gradient->SetLocal(values.Local);
    m_gradient->SetSmoothing(values.Smoothing);
    m_gradient->SetDegree(values.Degree);
    m_gradient->SetSmoothness(values.Smoothness);
    m_autoSkip = options.AutoSkipNebula;
    emit ValuesChanged();
}

GradientOptions GradientStep::Options() const {
    // The gradient's record knows nothing of this step's auto-skip, so the flag has to be put in
    // on each call.
    GradientOptions options = m_gradient->ToOptions();
    options.AutoSkipNebula = m_autoSkip;
    return options;
}

void GradientStep::SetGradientAutoSkip(bool value) {
    // Setting the same value again must not count as an edit.
    if (m_autoSkip == value) {
        return;
    }
    m_autoSkip = value;
    emit ValuesChanged();
    emit Changed();
}

} // namespace halvorn::app
