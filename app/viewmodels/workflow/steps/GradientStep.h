#pragma once

#include "process/GradientOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

namespace halvorn::app {

class EditorGradient;

// The gradient step's editor: the editor's own gradient settings (Gradient, the method and its values, with their
// double-click defaults from the step's record as the recipe made it), and the step's own choice to pass a picture
// over when nebulosity or dust fill it. A change of either is an edit of the step's record.
class GradientStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(QObject* Gradient READ GradientObject CONSTANT)
    Q_PROPERTY(bool GradientAutoSkip READ GradientAutoSkip WRITE SetGradientAutoSkip NOTIFY ValuesChanged)

public:
    explicit GradientStep(QObject* parent = nullptr);

    // The step's record as stored; what a double-click goes back to (none: no default).
    void Load(const GradientOptions& options, const GradientOptions* defaults);
    // The record of the values shown (the complexity a whole number, as the editor's gradient makes it).
    GradientOptions Options() const;

    EditorGradient& Gradient() const { return *m_gradient; }
    QObject* GradientObject() const;
    bool GradientAutoSkip() const { return m_autoSkip; }
    void SetGradientAutoSkip(bool value);

private:
    EditorGradient* m_gradient;
    bool m_autoSkip = true;
    bool m_loading = false;
};

} // namespace halvorn::app
