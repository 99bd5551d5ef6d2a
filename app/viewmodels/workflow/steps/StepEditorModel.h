#pragma once

#include "viewmodels/common/IDefaultValues.h"

#include <QObject>

namespace halvorn::app {

// What the editor of one step kind has in common: its values share one notification, ValuesChanged, raised when
// the step's record is loaded and on every edit; an edit also raises Changed, on which the workflow's model stores
// the edited record in the step. A kind that has sliders answers their double-click from the record the recipe
// made (SetDefaults), through DefaultOf. UI thread only.
class StepEditorModel : public QObject, public IDefaultValues {
    Q_OBJECT

public:
    using QObject::QObject;

    // No default unless the kind names one.
    std::optional<double> DefaultOf(const QString&) const override { return std::nullopt; }

signals:
    void ValuesChanged();
    // The user changed a value: the record is to be stored in the step.
    void Changed();

protected:
    // Takes an edited record: raises ValuesChanged and Changed when it differs from the held one.
    template <typename Record> void Edit(Record& held, const Record& edited) {
        if (held == edited) {
            return;
        }
        held = edited;
        emit ValuesChanged();
        emit Changed();
    }
    // Takes a step's record as stored, raising only ValuesChanged.
    template <typename Record> void Take(Record& held, const Record& stored) {
        held = stored;
        emit ValuesChanged();
    }
};

} // namespace halvorn::app
