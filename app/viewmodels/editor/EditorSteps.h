#pragma once

#include "viewmodels/editor/HistoryItem.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <vector>

namespace halvorn::app {

// The history as its column binds it: the rows, the step on screen and the opening's, Undo and Redo with their
// tips. The editor holds the steps and moves between them, and hands the rows here whenever they change and tells
// whether a run is going (a run holds Undo and Redo back). UI thread only.
class EditorSteps : public QObject {
    Q_OBJECT
    Q_PROPERTY(int StepIndex READ StepIndex NOTIFY HistoryChanged)
    Q_PROPERTY(int OpeningIndex READ OpeningIndex CONSTANT)
    Q_PROPERTY(bool CanUndo READ CanUndo NOTIFY CanUndoChanged)
    Q_PROPERTY(bool CanRedo READ CanRedo NOTIFY CanRedoChanged)
    Q_PROPERTY(QString UndoTip READ UndoTip NOTIFY UndoTipChanged)
    Q_PROPERTY(QString RedoTip READ RedoTip NOTIFY RedoTipChanged)
    Q_PROPERTY(QVariantList History READ History NOTIFY HistoryChanged)

public:
    // Made by the editor, its parent.
    explicit EditorSteps(QObject* parent);

    // The history's rows, newest first, one per step; the step on screen, the one Undo and Redo go on from (another
    // while a step is read back) and the opening's, by their indexes.
    void Show(std::vector<HistoryItem> rows, int stepIndex, int aimedIndex, int openingIndex);
    // A run is going: Undo and Redo wait until it has finished.
    void SetBusy(bool busy);

    const std::vector<HistoryItem>& Rows() const { return m_rows; }
    int StepIndex() const { return m_stepIndex; }
    int OpeningIndex() const { return m_openingIndex; }
    bool CanUndo() const;
    bool CanRedo() const;
    // A tip names the step only while the button acts; a greyed button says why it does nothing.
    QString UndoTip() const;
    QString RedoTip() const;
    QVariantList History() const;

signals:
    void HistoryChanged();
    void CanUndoChanged();
    void CanRedoChanged();
    void UndoTipChanged();
    void RedoTipChanged();

private:
    // The row of the step of that index; none outside the history.
    const HistoryItem* RowOf(int index) const;
    void AnnounceButtons();

    std::vector<HistoryItem> m_rows;
    int m_stepIndex = 0;
    int m_aimedIndex = 0;
    int m_openingIndex = 0;
    bool m_busy = false;
};

} // namespace halvorn::app
