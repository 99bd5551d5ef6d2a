#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace halvorn::app {

struct EditorSource;

// What the save bar and the project dialog bind: the layers' file name, the stacks the picture is made from, the
// project being edited with its texts, and whether the picture has unsaved changes (the current history step is
// not the one saved). The editor saves and tells this object the project it saved and the step now current. UI
// thread only.
class EditorSaveState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString LayersFileName READ LayersFileName NOTIFY LayersFileNameChanged)
    Q_PROPERTY(QStringList StackFiles READ StackFiles CONSTANT)
    Q_PROPERTY(bool HasStackFiles READ HasStackFiles CONSTANT)
    Q_PROPERTY(QString SaveStacksText READ SaveStacksText CONSTANT)
    Q_PROPERTY(QString ProjectFolder READ ProjectFolderText NOTIFY ProjectChanged)
    Q_PROPERTY(QString ProjectName READ ProjectName NOTIFY ProjectChanged)
    Q_PROPERTY(bool HasProject READ HasProject NOTIFY ProjectChanged)
    Q_PROPERTY(QString SaveProjectText READ SaveProjectText NOTIFY ProjectChanged)
    Q_PROPERTY(QString SaveProjectTip READ SaveProjectTip NOTIFY ProjectChanged)
    Q_PROPERTY(QString ProjectLine READ ProjectLine NOTIFY ProjectChanged)
    Q_PROPERTY(bool HasUnsavedChanges READ HasUnsavedChanges NOTIFY HasUnsavedChangesChanged)
    Q_PROPERTY(QString SuggestedProjectName READ SuggestedProjectName CONSTANT)

public:
    // Made by the editor, its parent, over the source it opened.
    EditorSaveState(const EditorSource& source, QObject* parent);

    // A file stem safe to propose: no folder separators, control or reserved characters, no leading or trailing
    // blanks and dots; "picture" when nothing is left.
    static std::string CleanStem(const std::string& stem);
    // "<stem>_starless.fits" with a stars layer, else "<stem>_linear.fits", the stem cleaned.
    QString LayersFileName() const;
    void SetHasStars(bool hasStars);
    // The stack files the picture is made from, each once, as full paths.
    QStringList StackFiles() const { return m_stackFiles; }
    bool HasStackFiles() const { return !m_stackFiles.isEmpty(); }
    QString SaveStacksText() const { return m_saveStacksText; }

    // The project being edited: none until the picture is opened from or saved as a project.
    const std::optional<std::string>& ProjectFolder() const { return m_projectFolder; }
    QString ProjectFolderText() const;
    QString ProjectName() const { return m_projectName; }
    bool HasProject() const { return m_projectFolder.has_value(); }
    QString SaveProjectText() const;
    QString SaveProjectTip() const;
    QString ProjectLine() const;
    void SetProject(const std::optional<std::string>& folder, const QString& name);
    // The title's parts joined by blanks, made a folder name.
    QString SuggestedProjectName() const { return m_suggestedProjectName; }

    // The current history step is not the one current when the editor opened or the project was last saved.
    bool HasUnsavedChanges() const { return m_savedStep && m_currentStep && *m_currentStep != *m_savedStep; }
    // The history step (by its serial) that matches what is saved; 0 for none of them.
    void SetSavedStep(std::uint64_t step);
    // The history moved: this step is current.
    void SetCurrentStep(std::uint64_t step);

signals:
    void LayersFileNameChanged();
    void ProjectChanged();
    void HasUnsavedChangesChanged();

private:
    std::string m_fileStem;
    bool m_hasStars = false;
    QStringList m_stackFiles;
    QString m_saveStacksText;
    QString m_suggestedProjectName;
    std::optional<std::string> m_projectFolder;
    QString m_projectName;
    std::optional<std::uint64_t> m_savedStep;
    std::optional<std::uint64_t> m_currentStep;
};

} // namespace halvorn::app
