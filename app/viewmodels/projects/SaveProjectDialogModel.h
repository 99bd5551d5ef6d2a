#pragma once

#include "stores/projects/ProjectStore.h"

#include <QObject>
#include <QString>

#include <optional>

namespace halvorn::app {

// What the save-project dialog answers: save (with the typed name, trimmed, for a new project) or close without
// saving. No answer at all (Cancel, Escape, the window closed) is none.
struct SaveProjectChoice {
    bool Save = false;
    QString Name{};

    bool operator==(const SaveProjectChoice&) const = default;
    QString ToString() const;
};

// The save-project dialog's texts and name: a new project's name box with the folder it goes into, or the
// question about an open project's changes; in its closing form also "Close without saving". UI thread only.
class SaveProjectDialogModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Heading READ Heading CONSTANT)
    Q_PROPERTY(QString Intro READ Intro CONSTANT)
    Q_PROPERTY(bool NamePanelVisible READ IsNew CONSTANT)
    Q_PROPERTY(bool DiscardVisible READ Closing CONSTANT)
    Q_PROPERTY(QString SaveText READ SaveText CONSTANT)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged)
    Q_PROPERTY(QString Where READ Where NOTIFY NameChanged)
    Q_PROPERTY(bool SaveEnabled READ SaveEnabled NOTIFY NameChanged)

public:
    // projectName: the open project's name, none for a picture that is no project yet.
    SaveProjectDialogModel(std::optional<QString> projectName, const QString& suggestedName, bool closing,
                           ProjectStore store, QObject* parent = nullptr);

    bool IsNew() const {
        return !m_projectName.has_value();
    }
    bool Closing() const {
        return m_closing;
    }
    QString Title() const;
    QString Heading() const;
    QString Intro() const;
    QString SaveText() const;
    QString Name() const {
        return m_name;
    }
    void SetName(const QString& name);
    // The folder a new project goes into, after a note when a project of the name exists; empty for an open one.
    QString Where() const;
    bool SaveEnabled() const;

    // The answers of the dialog's buttons: the save button (none while it is disabled), "Close without saving".
    Q_INVOKABLE std::optional<SaveProjectChoice> SaveChoice() const;
    static SaveProjectChoice DiscardChoice() {
        return SaveProjectChoice{false, {}};
    }

signals:
    void NameChanged();

private:
    std::optional<QString> m_projectName;
    bool m_closing = false;
    ProjectStore m_store;
    QString m_name;
};

} // namespace halvorn::app
