#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace halvorn::app {

// Qt 6.4's own file and folder dialogs (QtQuick.Dialogs without the platform's) kept to what they can take. Qt 6.4
// crashes when a dialog's folder changes to one whose path stands inside the old one with nothing but separators
// after it (from "/a/pics/" to "/a/pics", or from "/x/home/u" to "/home/u"); it joins a full path typed as the file
// name to its folder; it puts the first file of each folder it enters in the name box; its Save waits for Return
// before it takes a typed name; its path box (Ctrl+L) shows a file URL; and its folder dialog cannot choose a
// folder without subfolders from inside it. A guard set on one dialog (QML `FileDialogGuard { dialog: ... }`)
// opens it only in a folder that exists, steps through the root where a change of folder would crash, takes a
// full path typed in the name box or the path box as the path (or as the folder to go to), keeps the typed name
// across folders, and shows local paths. UI thread only.
class FileDialogGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* dialog READ Dialog WRITE SetDialog NOTIFY DialogChanged)

public:
    explicit FileDialogGuard(QObject* parent = nullptr);
    ~FileDialogGuard() override;

    // The folder itself when it exists, else its nearest existing parent, cleaned (no "//", "..", trailing "/");
    // `fallback` when nothing of it exists or it is not a local absolute path.
    static QString ExistingFolder(const QString& wanted, const QString& fallback);
    // Whether Qt 6.4 crashes when a dialog's folder changes from `from` to `to` (local paths): `to` stands in `from`
    // (at its first place) with nothing but separators after it.
    static bool ChangeCrashes(const QString& from, const QString& to);
    // What a typed path names: a file URL or an absolute path as it is, "~/..." in the home folder, anything else
    // in `folder`; cleaned. Empty for blank text.
    static QString Resolve(const QString& typed, const QString& folder);

    QObject* Dialog() const { return m_dialog; }
    void SetDialog(QObject* dialog);

    // Opens the dialog in the folder (a local path or a file URL; its nearest existing folder, else the home
    // folder) with the name proposed (a save dialog; empty for a folder dialog).
    Q_INVOKABLE void Open(const QString& folder, const QString& name = {});
    // The same in the folder this dialog last chose in, when it has chosen before.
    Q_INVOKABLE void OpenNear(const QString& folder, const QString& name = {});
    // The file a save dialog's Save chose: the name box as it holds it (a full path as it is, a name in the
    // dialog's folder), with the dialog's default suffix when it has none. Empty when the box is empty. Its
    // folder is remembered for OpenNear.
    Q_INVOKABLE QUrl ChosenFile();
    // The folder a folder dialog chose: the one selected in it, else the folder it shows; remembered as above.
    Q_INVOKABLE QUrl ChosenFolder();

signals:
    void DialogChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsSaveDialog() const;
    bool IsFolderDialog() const;
    QString Folder() const;
    // Steps Qt's dialog through the root when a change to the folder would crash it.
    void StepAside(const QString& folder);
    // Changes the dialog's folder without driving Qt into its crash.
    void GoTo(const QString& folder);
    // The path box's Return, before Qt's own takes it: a folder is gone to, a file's folder with its name put in
    // the name box; false (Return kept from Qt) for a folder that is not there.
    bool TakePath(const QString& text);

private slots:
    // Finds the open dialog's name box and path box and watches them.
    void Hook();
    void OnVisibleChanged();
    void OnSelectionChanged();
    void OnNameEdited();
    void OnPathBoxShown();
    // The typed name put back after Qt entered a folder.
    void RestoreName();

private:
    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_nameBox;
    QPointer<QQuickItem> m_pathBox;
    QPointer<QObject> m_impl;      // Qt's own part of the dialog, made when it first opened
    QString m_name;   // what the name box holds as the user left it
    QString m_folder; // the folder the dialog showed when last looked at
    QString m_chosenIn; // the folder of the last choice
    bool m_restoring = false;
};

} // namespace halvorn::app
