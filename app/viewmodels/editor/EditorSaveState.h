#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace halvorn::app {

class EditorViewModel;

// What the save bar and the project dialog bind: the layers' file name, the stacks the picture is made from, the
// project being edited, its texts and whether the picture has unsaved changes. The editor saves; this object
// gives the texts to the bar and announces what the editor announced. UI thread only.
class EditorSaveState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString LayersFileName READ LayersFileName NOTIFY HasStarsChanged)
    Q_PROPERTY(QStringList StackFiles READ StackFiles CONSTANT)
    Q_PROPERTY(bool HasStackFiles READ HasStackFiles CONSTANT)
    Q_PROPERTY(QString SaveStacksText READ SaveStacksText CONSTANT)
    Q_PROPERTY(QString ProjectFolder READ ProjectFolder NOTIFY ProjectChanged)
    Q_PROPERTY(QString ProjectName READ ProjectName NOTIFY ProjectChanged)
    Q_PROPERTY(bool HasProject READ HasProject NOTIFY ProjectChanged)
    Q_PROPERTY(QString SaveProjectText READ SaveProjectText NOTIFY ProjectChanged)
    Q_PROPERTY(QString SaveProjectTip READ SaveProjectTip NOTIFY ProjectChanged)
    Q_PROPERTY(QString ProjectLine READ ProjectLine NOTIFY ProjectChanged)
    Q_PROPERTY(bool HasUnsavedChanges READ HasUnsavedChanges NOTIFY HasUnsavedChangesChanged)
    Q_PROPERTY(QString SuggestedProjectName READ SuggestedProjectName CONSTANT)

public:
    // Made by the editor, its parent.
    explicit EditorSaveState(EditorViewModel& editor);

    QString LayersFileName() const;
    QStringList StackFiles() const;
    bool HasStackFiles() const;
    QString SaveStacksText() const;
    QString ProjectFolder() const;
    QString ProjectName() const;
    bool HasProject() const;
    QString SaveProjectText() const;
    QString SaveProjectTip() const;
    QString ProjectLine() const;
    bool HasUnsavedChanges() const;
    QString SuggestedProjectName() const;

signals:
    void HasStarsChanged();
    void ProjectChanged();
    void HasUnsavedChangesChanged();

private:
    EditorViewModel& m_editor;
};

} // namespace halvorn::app
