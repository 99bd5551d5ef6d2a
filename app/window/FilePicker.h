#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QDir>
#include <QFileInfoList>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace halvorn::app {

// What the program's file and folder dialogs (the kit's VOpenDialog, VSaveDialog and VFolderDialog) show and
// choose: the entries of one folder (folders first, files by the chosen type's patterns; no hidden ones), the
// selection the clicks and the arrow keys make (one entry, or several with Ctrl, Shift and Ctrl+A when the dialog
// takes several files), the path typed in the path box or the name box, and the files or the folder the dialog's
// button chooses. The folder shown always exists: a folder asked for that is not there is never entered (its
// nearest existing parent is shown when the dialog opens, the path box keeps the text and says so when typed).
// A folder entered is listed on a worker: its rows go at once and the new ones come when read (listing says so
// meanwhile); a listing overtaken by another folder or filter is dropped. UI thread only.
class FilePicker : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // One of Mode.
    Q_PROPERTY(int mode READ GetMode WRITE SetMode NOTIFY ModeChanged)
    Q_PROPERTY(QStringList nameFilters READ NameFilters WRITE SetNameFilters NOTIFY FilterChanged)
    Q_PROPERTY(int filterIndex READ FilterIndex WRITE SetFilterIndex NOTIFY FilterChanged)
    Q_PROPERTY(QString defaultSuffix READ DefaultSuffix WRITE SetDefaultSuffix NOTIFY ModeChanged)
    // The folder shown, as a local path and as a file URL (writing the URL goes to that folder when it exists).
    Q_PROPERTY(QString folder READ Folder NOTIFY FolderChanged)
    Q_PROPERTY(QUrl folderUrl READ FolderUrl WRITE GoToUrl NOTIFY FolderChanged)
    // The folders from the root down to the one shown: {name, path} each, the root named "/".
    Q_PROPERTY(QVariantList crumbs READ Crumbs NOTIFY FolderChanged)
    // The save dialog's name box as the user left it (a bare name, a relative or a full path).
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY NameChanged)
    // The row the arrow keys move from; -1 when none.
    Q_PROPERTY(int currentRow READ CurrentRow NOTIFY SelectionChanged)
    Q_PROPERTY(int selectedCount READ SelectedCount NOTIFY SelectionChanged)
    // What the dialog's button would choose now: the file of the name box, the selected files, or the folder.
    Q_PROPERTY(QUrl selectedUrl READ SelectedUrl NOTIFY SelectionChanged)
    Q_PROPERTY(QList<QUrl> selectedUrls READ SelectedUrls NOTIFY SelectionChanged)
    Q_PROPERTY(bool canAccept READ CanAccept NOTIFY SelectionChanged)
    // Why the button cannot act or why a typed path was not taken; empty when nothing is wrong.
    Q_PROPERTY(QString problem READ Problem NOTIFY SelectionChanged)
    // Whether the folder shown is being read.
    Q_PROPERTY(bool listing READ Listing NOTIFY ListingChanged)

public:
    // The dialog's kind; the numbers are those of Qt's FileDialog.fileMode (0, 1, 2) and a folder dialog after.
    enum class Mode { OpenFile = 0, OpenFiles = 1, SaveFile = 2, Folder = 3 };
    Q_ENUM(Mode)

    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, SelectedRole, DetailRole };

    // Reads a folder's entries of these kinds, folders first, by name in any case; called on a worker.
    using ReadFolder = std::function<QFileInfoList(const QString& folder, QDir::Filters kinds)>;

    // Reads folders through QDir.
    explicit FilePicker(QObject* parent = nullptr);
    FilePicker(ReadFolder read, QObject* parent);
    ~FilePicker() override;

    // The folder itself when it exists, else its nearest existing parent, cleaned (no "//", "..", trailing "/");
    // `fallback` when nothing of it exists or it is not a local absolute path.
    static QString ExistingFolder(const QString& wanted, const QString& fallback);
    // What a typed path names: a file URL or an absolute path as it is, "~/..." in the home folder, anything else
    // in `folder`; cleaned. Empty for blank text.
    static QString Resolve(const QString& typed, const QString& folder);
    // The patterns of a name filter ("FITS (*.fits *.fit)" gives "*.fits", "*.fit"); empty when it takes every file.
    static QStringList PatternsOf(const QString& filter);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int GetMode() const { return static_cast<int>(m_mode); }
    void SetMode(int mode);
    QStringList NameFilters() const { return m_filters; }
    void SetNameFilters(const QStringList& filters);
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index);
    QString DefaultSuffix() const { return m_defaultSuffix; }
    void SetDefaultSuffix(const QString& suffix);
    QString Folder() const { return m_folder; }
    QUrl FolderUrl() const;
    void GoToUrl(const QUrl& folder);
    QVariantList Crumbs() const;
    QString Name() const { return m_name; }
    void SetName(const QString& name);
    int CurrentRow() const { return m_current; }
    int SelectedCount() const;
    QUrl SelectedUrl() const;
    QList<QUrl> SelectedUrls() const;
    bool CanAccept() const;
    QString Problem() const;
    bool Listing() const { return m_listing; }

    // Shows the folder (a local path or a file URL; its nearest existing folder, else the home folder) with the
    // name proposed (a save dialog's; empty for the others), nothing selected.
    Q_INVOKABLE void Open(const QString& folder, const QString& name = {});
    // The same in the folder this dialog last chose in, when it has chosen before.
    Q_INVOKABLE void OpenNear(const QString& folder, const QString& name = {});
    // Before a dialog opened without a folder shows: the folder it last chose in, else the home folder; a folder
    // shown before is listed again (or its nearest existing parent when it is gone).
    Q_INVOKABLE void Prepare();
    // Enters the folder when it exists (false, and nothing changes, when it does not).
    Q_INVOKABLE bool GoTo(const QString& folder);
    Q_INVOKABLE void Up();
    // A click on a row: alone, or with Ctrl (one more or one less) or Shift (the rows from the last one clicked)
    // when several files are taken. A file clicked in a save dialog names the file.
    Q_INVOKABLE void Click(int row, int modifiers);
    // ↑/↓ (delta -1/+1; PageUp/PageDown and Home/End by more): the row next to the current one alone, or the rows
    // up to it with Shift when several files are taken.
    Q_INVOKABLE void Move(int delta, bool extend);
    // Ctrl+A: every file of the folder, when several are taken.
    Q_INVOKABLE void SelectAll();
    // A double click or Return on a row: a folder is entered (false); a file is chosen (true: the dialog accepts).
    Q_INVOKABLE bool Activate(int row);
    // Return in the path box: a folder is entered; a file is chosen (true: the dialog accepts) in an open dialog,
    // or its folder entered with its name in the name box in a save dialog; a path that is not there stays typed,
    // with the problem said.
    Q_INVOKABLE bool TypePath(const QString& text);
    // The dialog's button (or Return in the name box): true when the dialog accepts now. A folder typed in the
    // name box, or a lone folder selected in an open dialog, is entered instead.
    Q_INVOKABLE bool Proceed();
    // What the accepted dialog chose, remembered for OpenNear: the save dialog's file (the name box's path with
    // the default suffix when it has none), the open dialog's files in the list's order, or the folder dialog's
    // folder (the one selected in it, else the one shown). Empty when there is nothing to choose.
    Q_INVOKABLE QList<QUrl> Chosen();

signals:
    void ModeChanged();
    void FilterChanged();
    void FolderChanged();
    void NameChanged();
    void SelectionChanged();
    void ListingChanged();

private:
    struct Entry {
        QString Name;
        bool IsFolder = false;
        qint64 Bytes = 0;
        QDateTime Modified;
        bool Selected = false;
    };

    bool TakesSeveral() const { return m_mode == Mode::OpenFiles; }
    bool Selectable(int row) const;
    // Whether the folder's listing shows a file of this name under the chosen type.
    bool Listable(const QString& name) const;
    // Enters the folder (as GoTo) and makes the row of `current` the current one once listed.
    bool Enter(const QString& folder, const QString& current);
    QString PathOf(int row) const;
    // The file the save dialog's name box names (with the default suffix), empty without a name.
    QString SavePath() const;
    // Empties the rows and reads the folder shown on a worker; `current` names the row to make current then.
    void List(const QString& current = {});
    void Listed(std::vector<Entry> entries, const QString& current);
    void SetListing(bool listing);
    void SelectOnly(int row);
    void SelectRange(int from, int to);
    void SelectionEdited();

    Mode m_mode = Mode::OpenFile;
    QStringList m_filters;
    int m_filterIndex = 0;
    QString m_defaultSuffix;
    QString m_folder;
    QString m_name;
    QString m_typedProblem; // a typed path that was not taken, until the next change
    std::vector<Entry> m_entries;
    int m_current = -1;
    int m_anchor = -1;
    QString m_chosenIn; // the folder of the last choice
    QString m_typedChoice; // a file typed in the path box, chosen before its folder is listed
    ReadFolder m_read;
    bool m_listing = false;
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace halvorn::app
