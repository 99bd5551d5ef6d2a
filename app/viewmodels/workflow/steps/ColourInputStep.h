#pragma once

#include "viewmodels/workflow/steps/StepEditorModel.h"
#include "workflow/recipes/ColourInputOptions.h"

namespace halvorn::app {

// The colour input step's editor (red, green and blue filters): whether the three stacks are brought to one depth
// of signal to noise first, from the step's colour input record.
class ColourInputStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(bool ColourMatchRgbSnr READ ColourMatchRgbSnr WRITE SetColourMatchRgbSnr NOTIFY ValuesChanged)

public:
    using StepEditorModel::StepEditorModel;

    // The step's record as stored.
    void Load(const ColourInputOptions& options) { Take(m_options, options); }
    const ColourInputOptions& Options() const { return m_options; }

    bool ColourMatchRgbSnr() const { return m_options.MatchRgbSnr; }
    void SetColourMatchRgbSnr(bool value);

private:
    ColourInputOptions m_options;
};

} // namespace halvorn::app
