#pragma once

#include "process/StarRemovalOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

namespace halvorn::app {

// The star removal step's editor: whether the stars are taken out so that screening them back gives the picture as
// it was, shown only where that can be done (the stars are kept as a picture and StarXTerminator itself runs).
class StarRemovalStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(bool StarUnscreen READ StarUnscreen WRITE SetStarUnscreen NOTIFY ValuesChanged)
    Q_PROPERTY(bool CanUnscreen READ CanUnscreen NOTIFY ValuesChanged)

public:
    using StepEditorModel::StepEditorModel;

    // The step's record as stored, and whether the step can unscreen.
    void Load(const StarRemovalOptions& options, bool canUnscreen);
    const StarRemovalOptions& Options() const { return m_options; }

    bool StarUnscreen() const { return m_options.Unscreen; }
    void SetStarUnscreen(bool value);
    bool CanUnscreen() const { return m_canUnscreen; }

private:
    StarRemovalOptions m_options;
    bool m_canUnscreen = false;
};

} // namespace halvorn::app
