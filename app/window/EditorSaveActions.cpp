/*
 * Turns what the save bar's pickers return into local paths and hands them to the editor's model
 * for saving. A file choice passes through ChosenFile, which checks it, completes its name and
 * remembers its folder; a folder choice for the stacks takes the same checks in OnSaveStacks. The
 * remembered folder, m_lastSaved, is the state the saves share, and StartFolder offers it to the
 * next picker.
 */
#include "window/EditorSaveActions.h"

#include "decoders/ClipboardPictures.h"
#include "export/PictureFile.h"
#include "viewmodels/editor/EditorViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <string_view>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

} // namespace

EditorSaveActions::EditorSaveActions(EditorViewModel& model, std::function<QWindow*()> window, QObject* parent)
    : QObject(parent), m_model(model), m_window(std::move(window)) {}

// With ".jpg", "m31" becomes "m31.jpg" and "m31.png" stays. Whatever follows the last dot of the
// name counts as an extension, so "night.2" stays too.
QString EditorSaveActions::WithExtension(const QString& path, const QString& extension) {
    return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}

QString EditorSaveActions::StartFolderOf(const std::optional<QString>& lastSaved, const std::string& framesFolder,
                                         const std::vector<std::string>& inputs, const QString& pictures) {
    if (lastSaved) {
        return *lastSaved;
    }
    // The overload with an error code returns false for an unreadable path instead of throwing,
    // and the search goes on.
    if (std::error_code error; !framesFolder.empty() && fs::is_directory(framesFolder, error)) {
        return QString::fromStdString(framesFolder);
    }
    if (!inputs.empty()) {
        std::error_code error;
        const fs::path folder = fs::path(inputs.front()).parent_path();
        // An input given as a bare file name has an empty parent path and is passed over.
        if (!folder.empty() && fs::is_directory(folder, error)) {
            return QString::fromStdString(folder.string());
        }
    }
    return pictures;
}

QUrl EditorSaveActions::StartFolder() const {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QUrl::fromLocalFile(StartFolderOf(m_lastSaved, m_model.Source().FramesFolder, m_model.Source().Inputs, pictures));
}

QString EditorSaveActions::PictureFileName() const {
    return QString::fromStdString(EditorSaveState::CleanStem(m_model.Source().FileStem) + "_edit" + PictureExtension);
}

QStringList EditorSaveActions::PictureFileTypes() {
    QStringList types;
    for (const std::string_view type : PictureFile::FileTypes) {
        // A string_view need not end in a null character, so its size goes along.
        types.push_back(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())));
    }
    return types;
}

std::optional<QString> EditorSaveActions::LocalPath(const QUrl& chosen) {
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    if (chosen.isLocalFile() && !chosen.toLocalFile().isEmpty()) {
        return chosen.toLocalFile();
    }
    // Qt's own save picker hands back a typed name as a bare absolute path, without the file scheme.
    if (chosen.scheme().isEmpty() && QDir::isAbsolutePath(chosen.path())) {
        return chosen.path();
    }
    return std::nullopt;
}

void EditorSaveActions::Remember(const QString& folder) {
    if (m_lastSaved != folder) {
        m_lastSaved = folder;
        emit StartFolderChanged();
    }
}

std::optional<QString> EditorSaveActions::ChosenFile(const QUrl& file, const char* extension) {
    const std::optional<QString> path = LocalPath(file);
    // Checked before Remember, so a choice refused while the editor is busy leaves the start
    // folder as it was.
    if (!path || m_model.Busy()) {
        return std::nullopt;
    }
    const QString chosen = WithExtension(*path, QString::fromLatin1(extension));
    Remember(QFileInfo(chosen).absolutePath());
    return chosen;
}

void EditorSaveActions::OnSave(const QUrl& file) {
    if (const std::optional<QString> chosen = ChosenFile(file, PictureExtension)) {
        m_model.SavePictureAsync(*chosen);
    }
}

void EditorSaveActions::OnCopyPicture() {
    // The callback holds a copy of the window function, not this object, and asks for the window
    // only when the picture is ready to be put on the clipboard.
    m_model.CopyPictureAsync([window = m_window](const QImage& bitmap) {
        return ClipboardPictures::Put(window ? window() : nullptr, bitmap);
    });
}

void EditorSaveActions::OnSaveLayers(const QUrl& file) {
    if (const std::optional<QString> chosen = ChosenFile(file, LayersExtension)) {
        m_model.SaveLayersAsync(*chosen);
    }
}

void EditorSaveActions::OnSaveStacks(const QUrl& folder) {
    const std::optional<QString> path = LocalPath(folder);
    if (!path || m_model.Busy()) {
        return;
    }
    // The chosen folder itself is remembered here, not its parent as for a file.
    Remember(*path);
    m_model.SaveStacksAsync(*path);
}

} // namespace halvorn::app
