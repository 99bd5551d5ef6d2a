#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace halvorn::app {

class EditorViewModel;

// The history as its column binds it: the step on screen and the opening's, Undo and Redo with their tips and the
// rows. The editor holds the steps and moves between them; this object gives them to the column and announces
// what the editor announced. UI thread only.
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
    explicit EditorSteps(EditorViewModel& editor);

    int StepIndex() const;
    int OpeningIndex() const;
    bool CanUndo() const;
    bool CanRedo() const;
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
    EditorViewModel& m_editor;
};

} // namespace halvorn::app
