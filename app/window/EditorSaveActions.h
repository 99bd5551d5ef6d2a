#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWindow;

namespace halvorn::app {

class EditorViewModel;

// The save bar's actions of the editor window: the pickers' start folder and suggested names, and what a chosen
// file or folder hands to the editor's model. Qt's pickers remember no folder, so each starts where this editor last
// saved, else in the folder of the picture's first input, else in the user's Pictures folder. A picker closed
// without a choice, or a choice with no local path, does nothing. UI thread only.
class EditorSaveActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor window's controller")
    Q_PROPERTY(QUrl StartFolder READ StartFolder NOTIFY StartFolderChanged)
    Q_PROPERTY(QString PictureFileName READ PictureFileName CONSTANT)
    Q_PROPERTY(QStringList PictureFileTypes READ PictureFileTypes CONSTANT)

public:
    static constexpr auto PictureExtension = ".jpg";
    static constexpr auto LayersExtension = ".fits";

    EditorSaveActions(EditorViewModel& model, std::function<QWindow*()> window, QObject* parent = nullptr);

    // The path with the extension added when its name has none (a name typed into a picker without one).
    static QString WithExtension(const QString& path, const QString& extension);
    // Where a picker starts: the last folder saved into, else the folder of the frames the picture was made of,
    // else the first input's folder, each when it exists (a stack of the program's own lies in its data folder,
    // where nobody looks for a picture), else the given Pictures folder.
    static QString StartFolderOf(const std::optional<QString>& lastSaved, const std::string& framesFolder,
                                 const std::vector<std::string>& inputs, const QString& pictures);

    // The local path of a picker's choice (a file URL, or a bare absolute path), or none.
    static std::optional<QString> LocalPath(const QUrl& chosen);

    QUrl StartFolder() const;
    QString PictureFileName() const;
    // The picture dialog's file types: every format a finished picture is saved in, JPEG first.
    static QStringList PictureFileTypes();

    Q_INVOKABLE void OnSave(const QUrl& file);
    Q_INVOKABLE void OnCopyPicture();
    Q_INVOKABLE void OnSaveLayers(const QUrl& file);
    Q_INVOKABLE void OnSaveStacks(const QUrl& folder);

signals:
    void StartFolderChanged();

private:
    void Remember(const QString& folder);
    // A picker's chosen file with the default extension when it has none, its folder remembered; none when it
    // has no local path or the editor works.
    std::optional<QString> ChosenFile(const QUrl& file, const char* extension);

    EditorViewModel& m_model;
    std::function<QWindow*()> m_window;
    std::optional<QString> m_lastSaved;
};

} // namespace halvorn::app
