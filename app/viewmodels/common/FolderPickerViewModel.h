#pragma once

#include "viewmodels/common/BulkCollection.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/FolderChoice.h"
#include "viewmodels/common/LatestWins.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halvorn {
class FrameFiles;
}

namespace halvorn::app {

class SettingsSaver;

// The dialog that chooses which folders of a night to scan: it lists, in the background, every folder below a
// root that holds frames, lets the user filter and tick them, and hands the ticked folders to its accept action.
// The rows and their ticks stay between openings until the next listing.
class FolderPickerViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsVisible READ IsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(QString RootPath READ RootPath NOTIFY RootPathChanged)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter NOTIFY FilterChanged)
    Q_PROPERTY(QString Message READ Message NOTIFY MessageChanged)
    Q_PROPERTY(bool IsListing READ IsListing NOTIFY IsListingChanged)
    Q_PROPERTY(QString SelectionSummary READ SelectionSummary NOTIFY SelectionSummaryChanged)
    Q_PROPERTY(bool HasSelection READ HasSelection NOTIFY HasSelectionChanged)
    Q_PROPERTY(QObject* Folders READ Folders CONSTANT)
    // The shown row the list's keyboard is on, or -1; the list's selection is the rows whose IsSelected is set.
    Q_PROPERTY(int CurrentIndex READ CurrentIndex NOTIFY CurrentIndexChanged)
    Q_PROPERTY(halvorn::app::Command* SelectShownCommand READ SelectShownCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* AcceptCommand READ AcceptCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelCommand READ CancelCommand CONSTANT)

public:
    using AcceptAction = std::function<void(const QStringList& folders)>;
    // Folder path (as the directory part of its frames' paths) to the number of frames directly in it.
    using FolderCounts = std::map<std::string, int>;

    FolderPickerViewModel(SettingsSaver& settings, AsyncRunner& runner, const FrameFiles& frameFiles,
                          AcceptAction accept, QObject* parent = nullptr);

    bool IsVisible() const { return m_visible; }
    const QString& RootPath() const { return m_rootPath; }
    const QString& Filter() const { return m_filter; }
    void SetFilter(const QString& filter);
    const QString& Message() const { return m_message; }
    bool IsListing() const { return m_listing; }
    const QString& SelectionSummary() const { return m_selectionSummary; }
    bool HasSelection() const { return m_hasSelection; }
    BulkCollection<FolderChoice*>* Folders() { return &m_folders; }
    // Every row of the last listing, shown or not, in row order.
    std::vector<FolderChoice*> AllRows() const;

    Q_INVOKABLE void Open();
    Q_INVOKABLE void SetRoot(const QString& path);
    void List(const QString& root);
    void ToggleChecked(const std::vector<FolderChoice*>& rows);
    Q_INVOKABLE void SelectShown(const QString& which);

    // The list's selection, over the shown rows as any list's: a click selects one row, Ctrl adds or removes it,
    // Shift extends from the last row clicked alone; the arrows move the current row, Shift extending. Rows hidden
    // by the filter leave the selection.
    int CurrentIndex() const { return m_current; }
    Q_INVOKABLE void ClickRow(int index, int modifiers);
    Q_INVOKABLE void MoveCurrent(int delta, bool extend);
    // The first shown row becomes selected when none is; whether the list has rows.
    Q_INVOKABLE bool SelectFirstIfNone();
    std::vector<FolderChoice*> SelectedRows() const;
    // Space in the list: ticks the selected rows, or unticks them when all are ticked.
    Q_INVOKABLE void ToggleSelected() { ToggleChecked(SelectedRows()); }
    Q_INVOKABLE void Accept();
    Q_INVOKABLE void Cancel();

    Command* SelectShownCommand();
    Command* AcceptCommand();
    Command* CancelCommand();

    // The frame folders below a root: hidden entries (names starting with ".") and entries that cannot be read
    // are passed over, symbolic links to folders are not followed, and the walk ends within one entry of a stop.
    static FolderCounts CountFrames(const std::string& root, const FrameFiles& frameFiles, std::stop_token stop);

signals:
    void IsVisibleChanged();
    void RootPathChanged();
    void FilterChanged();
    void MessageChanged();
    void IsListingChanged();
    void SelectionSummaryChanged();
    void HasSelectionChanged();
    void CurrentIndexChanged();

private:
    void ApplyFilter();
    void UpdateSelection();
    void SetVisible(bool visible);
    void SetMessage(const QString& message);
    void SetListing(bool listing);
    void ShowListing(const QString& root, const FolderCounts& counts);
    void SelectRange(int from, int to);
    void SetCurrent(int index);

    SettingsSaver& m_settings;
    const FrameFiles& m_frameFiles;
    AcceptAction m_accept;
    CommandCache m_commands;
    std::vector<std::unique_ptr<FolderChoice>> m_rows;
    BulkCollection<FolderChoice*> m_folders;
    bool m_visible = false;
    QString m_rootPath;
    QString m_filter;
    QString m_message;
    bool m_listing = false;
    QString m_selectionSummary;
    bool m_hasSelection = false;
    LatestWins<FolderCounts> m_listingSlot;
    int m_current = -1;
    int m_anchor = -1;
};

} // namespace halvorn::app
