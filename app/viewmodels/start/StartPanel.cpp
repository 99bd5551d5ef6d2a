/*
 * Keeps the start page's state: whether the page shows, which gallery it offers, and the recent
 * folders. The saved settings hold the real list of folders; each edit changes that list in place,
 * requests a save and then rebuilds the copy that the views read. Reopening an entry hands its
 * folders to the scan panel first and starts a scan only when all of them are found.
 */
#include "viewmodels/start/StartPanel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/RecentFolderItem.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/scan/ScanPanel.h"
#include "workflow/FrameFiles.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace halvorn::app {

// The settings are read through m_needs, since the parameter has been moved from by then; this
// relies on m_needs being declared before m_showsStacks. HasResults is called from here already,
// and the other callbacks may be, so they must be set before construction.
StartPanel::StartPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_commands(*this),
      m_showsStacks(m_needs.Settings.Settings().StartShowsRecentStacks) {
    RefreshRecentFolders();
    UpdatePlaceholder();
}

void StartPanel::UpdatePlaceholder() {
    const bool show =
        !m_needs.HasResults() && !m_needs.State.ScanRunning() && !m_needs.StackShown() && !m_needs.LibraryView();
    if (Assign(m_showPlaceholder, show)) {
        emit ShowEmptyPlaceholderChanged();
    }
}

void StartPanel::SetStartGallery(const QString& gallery) {
    const bool stacks = gallery == QLatin1String(StacksGallery);
    // Picking the gallery already shown ends here, so it requests no save and sends no signal.
    if (!Assign(m_showsStacks, stacks)) {
        return;
    }
    m_needs.Settings.Settings().StartShowsRecentStacks = stacks;
    m_needs.Settings.Request();
    emit GalleryChanged();
}

Command* StartPanel::SetStartGalleryCommand() {
    return m_commands.Get("SetStartGallery", [this](const QVariant& gallery) { SetStartGallery(gallery.toString()); });
}

void StartPanel::AttachRecentStacks(StartStacks::Needs needs) {
    m_recentStacks = std::make_unique<StartStacks>(std::move(needs));
    connect(m_recentStacks.get(), &StartStacks::Changed, this, &StartPanel::GalleryChanged);
    // Cards present from the start are announced here, because the connection above was made only
    // after the constructor had run.
    emit GalleryChanged();
}

void StartPanel::OpenRecentStack(int index) {
    if (m_recentStacks) {
        m_recentStacks->Open(index);
    }
}

void StartPanel::OpenRecent(int index) {
    const auto& recent = m_needs.Settings.Settings().RecentFolders;
    if (index < 0 || static_cast<std::size_t>(index) >= recent.size()) {
        return;
    }
    // A copy, so the entry stays valid even if the saved list changes during the calls below.
    const RecentFolder entry = recent[static_cast<std::size_t>(index)];
    m_needs.Scan.SetFolderPath(QString::fromStdString(entry.Path));
    m_needs.Scan.SetScanSubfolders(entry.Subfolders);
    QStringList missing;
    for (const auto& folder : FrameFiles::SplitFolders(entry.Path)) {
        // With an error code the check does not throw: a folder that cannot be queried counts as
        // missing.
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            missing.push_back(QString::fromStdString(folder));
        }
    }
    // One missing folder stops the whole scan, though the scan panel already holds the entry's
    // path and subfolder choice.
    if (!missing.isEmpty()) {
        m_needs.Status("Folder not found: " + missing.join("; ") + " - is the drive connected?", true);
        return;
    }
    m_needs.ScanFolders();
}

void StartPanel::ForgetRecent(int index) {
    auto& recent = m_needs.Settings.Settings().RecentFolders;
    if (index < 0 || static_cast<std::size_t>(index) >= recent.size()) {
        return;
    }
    recent.erase(recent.begin() + index);
    m_needs.Settings.Request();
    RefreshRecentFolders();
}

void StartPanel::RememberRecent(const QString& folders, bool subfolders, std::size_t frames) {
    const QDateTime now = QDateTime::currentDateTime();
    // A local_time carries no zone, so the UTC offset is added by hand: 12:00 UTC at 7200 seconds
    // gains 7,200,000 ms and reads 14:00, with Offset at 120 minutes.
    const std::chrono::milliseconds local(now.toMSecsSinceEpoch() + static_cast<qint64>(now.offsetFromUtc()) * 1000);
    const DateTimeStamp scanned{
        .Time = std::chrono::local_time<DateTimeStamp::Ticks>(std::chrono::duration_cast<DateTimeStamp::Ticks>(local)),
        .Kind = DateTimeStamp::Zone::Offset,
        .Offset = std::chrono::minutes(now.offsetFromUtc() / 60)};
    FrameFiles::RememberRecent(m_needs.Settings.Settings().RecentFolders, folders.toStdString(), subfolders, scanned,
                               static_cast<int>(frames));
    m_needs.Settings.Request();
    RefreshRecentFolders();
}

void StartPanel::RefreshRecentFolders() {
    // One reading of the clock serves all entries, so their details agree with each other.
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList items;
    for (const RecentFolder& entry : m_needs.Settings.Settings().RecentFolders) {
        const RecentFolderItem item(entry);
        items.push_back(QVariantMap{{"Path", QString::fromStdString(entry.Path)},
                                    {"Folders", item.Folders()},
                                    {"Subfolders", entry.Subfolders},
                                    {"Title", item.Title()},
                                    {"Location", item.Location()},
                                    {"Detail", item.Detail(now)},
                                    {"Tip", item.Tip()}});
    }
    m_recentFolders = std::move(items);
    emit RecentFoldersChanged();
}

} // namespace halvorn::app
