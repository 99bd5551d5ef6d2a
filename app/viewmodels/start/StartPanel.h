#pragma once

#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/start/StartStacks.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <functional>
#include <memory>

namespace halvorn::app {

class ScanPanel;
class SettingsSaver;

// The start page shown while the content area has nothing else to show, and the recent folders it and the top
// bar's Recent flyout offer. The gallery shows the projects or the recent stacks (the choice is kept in the
// settings); the recent folders are the settings' list, newest first, read again on every refresh. UI thread only.
class StartPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ShowEmptyPlaceholder READ ShowEmptyPlaceholder NOTIFY ShowEmptyPlaceholderChanged)
    Q_PROPERTY(bool StartShowsStacks READ StartShowsStacks NOTIFY GalleryChanged)
    Q_PROPERTY(bool StartShowsProjects READ StartShowsProjects NOTIFY GalleryChanged)
    Q_PROPERTY(halvorn::app::Command* SetStartGalleryCommand READ SetStartGalleryCommand CONSTANT)
    Q_PROPERTY(bool ShowStartProjectsHint READ ShowStartProjectsHint NOTIFY GalleryChanged)
    Q_PROPERTY(QVariantList StartProjects READ StartProjects NOTIFY GalleryChanged)
    Q_PROPERTY(QVariantList RecentStacks READ RecentStacks NOTIFY GalleryChanged)
    Q_PROPERTY(bool HasRecentStacks READ HasRecentStacks NOTIFY GalleryChanged)
    // Each entry: Title, Location, Detail, Tip, Folders (the paths), Path (as typed), Subfolders.
    Q_PROPERTY(QVariantList RecentFolders READ RecentFolders NOTIFY RecentFoldersChanged)
    Q_PROPERTY(bool HasRecentFolders READ HasRecentFolders NOTIFY RecentFoldersChanged)

public:
    // What the page's rule and the recent folders ask of the window.
    struct Needs {
        SettingsSaver& Settings;
        StatusReport Status;
        ScanPanel& Scan; // takes a reopened entry's folders and subfolder choice
        std::function<void()> ScanFolders; // scans the chosen folders
        // What else the content area shows: results, a scan's run (State), a shown stack, a library view.
        std::function<bool()> HasResults;
        const PanelState& State;
        std::function<bool()> StackShown;
        std::function<bool()> LibraryView;
    };

    static constexpr const char* StacksGallery = "stacks";

    explicit StartPanel(Needs needs, QObject* parent = nullptr);

    bool ShowEmptyPlaceholder() const { return m_showPlaceholder; }
    // Reads the page's rule again; called whenever one of its inputs changed.
    void UpdatePlaceholder();

    bool StartShowsStacks() const { return m_showsStacks; }
    bool StartShowsProjects() const { return !m_showsStacks; }
    // "stacks" shows the recent stacks, any other text the projects; the choice is saved.
    Q_INVOKABLE void SetStartGallery(const QString& gallery);
    Command* SetStartGalleryCommand();
    bool ShowStartProjectsHint() const { return StartShowsProjects() && m_projects.isEmpty(); }
    // The projects are the rail's list; this list stays empty.
    const QVariantList& StartProjects() const { return m_projects; }
    // The recent stacks' cards; none until the stored stacks are attached.
    QVariantList RecentStacks() const { return m_recentStacks ? m_recentStacks->List() : QVariantList(); }
    bool HasRecentStacks() const { return m_recentStacks && !m_recentStacks->IsEmpty(); }
    // The stored stacks are opened after the page: their cards join it then.
    void AttachRecentStacks(StartStacks::Needs needs);
    StartStacks* StackCards() const { return m_recentStacks.get(); }
    // A recent stack's card clicked (0-based): its stack opens on its own.
    Q_INVOKABLE void OpenRecentStack(int index);

    const QVariantList& RecentFolders() const { return m_recentFolders; }
    bool HasRecentFolders() const { return !m_recentFolders.isEmpty(); }
    // Scans the folders of an entry again (0-based), or says in the status line which of them are gone; an index
    // outside the list does nothing.
    Q_INVOKABLE void OpenRecent(int index);
    // Drops an entry from the saved list (the folders are not touched).
    Q_INVOKABLE void ForgetRecent(int index);
    // Puts a scan at the head of the saved list.
    void RememberRecent(const QString& folders, bool subfolders, std::size_t frames);
    // Reads the saved list again (the Recent flyout does at every opening).
    Q_INVOKABLE void RefreshRecentFolders();

signals:
    void ShowEmptyPlaceholderChanged();
    void GalleryChanged();
    void RecentFoldersChanged();

private:
    Needs m_needs;
    CommandCache m_commands;
    bool m_showPlaceholder = true;
    bool m_showsStacks = false;
    QVariantList m_projects;
    std::unique_ptr<StartStacks> m_recentStacks;
    QVariantList m_recentFolders;
};

} // namespace halvorn::app
