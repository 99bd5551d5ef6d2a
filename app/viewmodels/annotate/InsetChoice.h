#pragma once

#include "catalog/AnnotationMarks.h"

#include <QObject>
#include <QString>

namespace halvorn::app {

// One object of the annotated picture offered for a close-up: its mark, name and kind, fixed at creation, and
// whether the user ticked it. UI thread only.
class InsetChoice : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)
    Q_PROPERTY(bool Chosen READ Chosen WRITE SetChosen NOTIFY ChosenChanged)

public:
    InsetChoice(DsoMark mark, bool chosen, QObject* parent = nullptr);

    const DsoMark& Mark() const { return m_mark; }
    QString Name() const { return QString::fromStdString(m_mark.Label); }
    QString Detail() const { return QString::fromStdString(m_mark.TypeName()); }
    bool Chosen() const { return m_chosen; }
    void SetChosen(bool chosen);

signals:
    void ChosenChanged();

private:
    DsoMark m_mark;
    bool m_chosen;
};

} // namespace halvorn::app
