#pragma once

#include "measure/FrameResult.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StatusReport.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace halvorn {
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

class ScanCache;

// The scan database as the window shows it: its size, its frames shown without reading a file, the frames of
// vanished files forgotten, or all of them. The database is the owner's (absent when it could not be opened) and
// is only used on the pool through the runner, which is waited for before the database closes. The rows the stored
// frames become, and the history they are graded against, stay the frame list's: the panel hands them over
// through what it is built with. Built, it forgets the frames measured by other versions of the program.
class StorePanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool HasScanCache READ HasScanCache CONSTANT)
    Q_PROPERTY(QString CacheSummary READ CacheSummary NOTIFY CacheSummaryChanged)
    // The stored scans are being checked against the disk.
    Q_PROPERTY(bool IsCleaningCache READ IsCleaningCache NOTIFY IsCleaningCacheChanged)
    Q_PROPERTY(halvorn::app::Command* LoadStoredScansCommand READ LoadStoredScansCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ForgetMissingScansCommand READ ForgetMissingScansCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ForgetScanCacheCommand READ ForgetScanCacheCommand CONSTANT)

public:
    // What the panel asks of the frame list and the window.
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        // Asks before an action: title, message, the action and its button's text.
        std::function<void(const QString&, const QString&, std::function<void()>, const QString&)> Confirm;
        // Whether a scan or a stack runs: the stored scans are not shown meanwhile.
        const PanelState& State;
        // Empties the list for the stored frames; the list's generation, which a later clearing raises.
        std::function<int()> ClearList;
        std::function<int()> ListGeneration;
        // Makes the stored frames rows, grades and shows them, then says how many rows the list holds.
        std::function<void(std::vector<FrameResult>, std::function<void(std::size_t)>)> ShowStored;
        // Reloads each rig's stored history (the baseline frames are graded against), then runs the continuation.
        std::function<void(std::function<void()>)> ReloadHistory;
        // Grades every frame again now.
        std::function<void()> Regrade;
        // The program's solving service: stored frames the open star database has not tried are solved as they
        // are loaded (and stored again with their plates). None: nothing is solved.
        std::shared_ptr<const PlateSolving> Solving{};
    };

    StorePanel(SettingsSaver& settings, ScanCache* cache, Needs needs, QObject* parent = nullptr);

    bool HasScanCache() const { return m_cache != nullptr; }
    const QString& CacheSummary() const { return m_cacheSummary; }
    bool IsCleaningCache() const { return m_isCleaningCache; }
    bool IsLoading() const { return m_loading; }
    // Refreshes CacheSummary from the scan database, then runs the continuation (when given) on the UI thread.
    void RefreshCacheSummary(std::function<void()> then = {});
    // Shows the stored frames of the folders (all of them for none) without reading a file; with nothing stored
    // for the folders and the start's switch on, every stored frame.
    void LoadStoredScans(const QStringList& folders, bool subfolders);
    // The program's start: with "Load every stored scan at start" on, every stored frame is shown; else nothing.
    void LoadAtStart();
    Q_INVOKABLE void ForgetMissingScans();
    // Asks first.
    Q_INVOKABLE void ForgetScanCache();
    Command* LoadStoredScansCommand();
    Command* ForgetMissingScansCommand();
    Command* ForgetScanCacheCommand();

signals:
    void CacheSummaryChanged();
    void IsCleaningCacheChanged();

private:
    void SetIsCleaningCache(bool on);
    void ShowLoaded(const QStringList& folders, Outcome<std::shared_ptr<std::vector<FrameResult>>> loaded);

    SettingsSaver& m_settings;
    ScanCache* m_cache;
    Needs m_needs;
    CommandCache m_commands;
    QString m_cacheSummary;
    bool m_isCleaningCache = false;
    bool m_loading = false;
};

} // namespace halvorn::app
