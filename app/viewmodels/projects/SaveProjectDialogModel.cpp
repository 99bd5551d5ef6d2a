/*
 * Supplies the texts of the save dialog and turns its buttons into an answer. Whether a project
 * name was given decides nearly everything: without one the user types a name and sees its
 * destination, with one the dialog only asks about changes. SetName drives the rest, since Where
 * and SaveEnabled are worked out from the name at each read.
 */
#include "viewmodels/projects/SaveProjectDialogModel.h"

#include "viewmodels/common/PropertyRule.h"

namespace halvorn::app {

QString SaveProjectChoice::ToString() const {
    // Both values go through a single arg call, so a name that contains "%1" is printed as it is
    // and not filled in again.
    return QStringLiteral("SaveProjectChoice { Save = %1, Name = %2 }")
        .arg(Save ? QStringLiteral("True") : QStringLiteral("False"), Name);
}

// IsNew reads m_projectName, so that member must stay declared before m_name. For an open project
// the suggested name is ignored.
SaveProjectDialogModel::SaveProjectDialogModel(std::optional<QString> projectName, const QString& suggestedName,
                                               bool closing, ProjectStore store, QObject* parent)
    : QObject(parent), m_projectName(std::move(projectName)), m_closing(closing), m_store(std::move(store)),
      m_name(IsNew() ? suggestedName : QString()) {}

QString SaveProjectDialogModel::Title() const {
    return IsNew() ? QStringLiteral("Save as project") : QStringLiteral("Save project");
}

QString SaveProjectDialogModel::Heading() const {
    if (!IsNew()) {
        return QStringLiteral("Save the changes to ") + *m_projectName + QStringLiteral("?");
    }
    return m_closing ? QStringLiteral("Keep this picture as a project?") : QStringLiteral("Save as project");
}

QString SaveProjectDialogModel::Intro() const {
    return IsNew() ? QStringLiteral("A project keeps the picture without its stars, the stars, the stacks it is made "
                                    "from and every setting, so you can open it again from Projects and carry on "
                                    "where you left off.")
                   : QStringLiteral("The project gets the layers and settings as they are now.");
}

QString SaveProjectDialogModel::SaveText() const {
    return IsNew() ? QStringLiteral("Save project") : QStringLiteral("Save");
}

void SaveProjectDialogModel::SetName(const QString& name) {
    // NameChanged is also the notify signal of Where and SaveEnabled, so this one emit refreshes
    // all three.
    if (Assign(m_name, name)) {
        emit NameChanged();
    }
}

QString SaveProjectDialogModel::Where() const {
    if (!IsNew()) {
        return {};
    }
    // A blank name, such as two spaces, previews the folder for "Project", although SaveEnabled is
    // false until something is typed.
    const std::string name = m_name.trimmed().isEmpty() ? std::string("Project") : m_name.toStdString();
    const std::filesystem::path destination = m_store.NewFolder(name);
    QString where = QString::fromStdString(destination.string());
    if (m_store.Exists(name)) {
        where = QStringLiteral("A project of this name exists: this one goes into \"") +
                QString::fromStdString(destination.filename().string()) + QStringLiteral("\".\n") + where;
    }
    return where;
}

bool SaveProjectDialogModel::SaveEnabled() const {
    return !IsNew() || !m_name.trimmed().isEmpty();
}

std::optional<SaveProjectChoice> SaveProjectDialogModel::SaveChoice() const {
    if (!SaveEnabled()) {
        return std::nullopt;
    }
    // An open project answers with an empty name, as nothing was asked for.
    return SaveProjectChoice{true, IsNew() ? m_name.trimmed() : QString()};
}

} // namespace halvorn::app
