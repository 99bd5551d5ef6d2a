/*
 * Puts each call on the scan database into a runner job that captures the bare cache pointer, and
 * lets the job's continuation update the panel and the status line. Loading goes from
 * LoadStoredScans through ShowLoaded to the frame list, with m_loading held up until the rows are
 * shown or the load ends without them. Both ways of forgetting chain their follow-ups: the summary
 * is refreshed, then the history reloaded, then the closing status set. A null cache means there
 * is no database, and it is tested for before a job is started.
 */
#include "viewmodels/store/StorePanel.h"

#include "stores/ScanCache.h"
#include "stores/ScanLookup.h"
#include "viewmodels/common/PropertyRule.h"
#include "workflow/PlateSolving.h"

#include <QLocale>

namespace halvorn::app {
namespace {

// The cast picks one of QLocale's integer overloads whatever type size_t is on the platform. With
// an English locale 12345 becomes "12,345".
QString Grouped(std::size_t value) {
    return QLocale().toString(static_cast<qulonglong>(value));
}

// 1500 rows in 734003200 bytes give "1,500 frames · 700 MB" with an English locale. The size is
// rounded to whole megabytes, so a store of 300000 bytes reads "0 MB".
QString SummaryOf(const ScanCache::Statistics& stats) {
    constexpr double BytesPerMegabyte = 1024.0 * 1024.0;
    if (stats.Rows == 0) {
        return "empty";
    }
    return QLocale().toString(static_cast<qlonglong>(stats.Rows)) + (stats.Rows == 1 ? " frame" : " frames") + " · " +
           QString::number(static_cast<double>(stats.Bytes) / BytesPerMegabyte, 'f', 0) + " MB";
}

} // namespace

StorePanel::StorePanel(SettingsSaver& settings, ScanCache* cache, Needs needs, QObject* parent)
    : QObject(parent), m_settings(settings), m_cache(cache), m_needs(std::move(needs)), m_commands(*this) {
    // The job's outcome is not looked at: the summary is read afterwards either way, and so counts
    // what is left after the clean-up.
    if (m_cache != nullptr) {
        // Closed only after the runner has waited for this job.
        m_needs.Runner.Start<int>([cache](std::stop_token) { return cache->ForgetOtherVersions(); },
                                  [this](Outcome<int>) { RefreshCacheSummary(); });
    }
}

void StorePanel::RefreshCacheSummary(std::function<void()> then) {
    // Without a cache the continuation is dropped, not run. The two callers here that pass one
    // have tested the cache before.
    if (m_cache == nullptr) {
        return;
    }
    ScanCache* cache = m_cache;
    m_needs.Runner.Start<ScanCache::Statistics>(
        [cache](std::stop_token) {
            cache->Flush();
            return cache->Stats();
        },
        [this, then = std::move(then)](Outcome<ScanCache::Statistics> outcome) {
            // The continuation reads the new summary, so it runs after it is set.
            if (outcome.HasValue() && Assign(m_cacheSummary, SummaryOf(outcome.Value()))) {
                emit CacheSummaryChanged();
            }
            // Stands outside the test above so that it also runs when the statistics could not be
            // read. ForgetMissingScans lowers its busy flag at the end of this chain and would
            // otherwise stay busy.
            if (then) {
                then();
            }
        });
}

void StorePanel::LoadStoredScans(const QStringList& folders, bool subfolders) {
    if (m_needs.State.ScanRunning() || m_needs.State.AnyStackRunning() || m_loading) {
        return;
    }
    if (m_cache == nullptr) {
        m_needs.Status("The scan store is not available.", true);
        return;
    }
    // The number marks the list this load belongs to. If it is 7 and the list is cleared again
    // before the frames arrive, ListGeneration gives a higher one and the continuation drops the
    // frames instead of adding them to the newer list.
    const int generation = m_needs.ClearList();
    m_needs.Status("Loading stored scans from the database…", false);
    // Raised only after the early returns. From here on each way out has to lower it, or the guard
    // at the top would refuse later loads.
    m_loading = true;
    std::vector<std::string> wanted;
    for (const auto& folder : folders) {
        wanted.push_back(folder.toStdString());
    }
    ScanCache* cache = m_cache;
    // Read before the job starts, so the pool does not touch the settings. With no folders named
    // the first query already asks for every stored frame, and a second one would find nothing
    // more.
    const bool fallBack = !wanted.empty() && m_settings.Settings().LoadStoredScansAtStart;
    using Records = std::shared_ptr<std::vector<FrameResult>>;
    m_needs.Runner.Start<Records>(
        [cache, wanted, subfolders, fallBack, solving = m_needs.Solving](std::stop_token stop) {
            cache->Flush();
            // Shared, so that passing the outcome along copies a pointer and not the frames.
            auto stored = std::make_shared<std::vector<FrameResult>>(cache->LoadAllStored(wanted, subfolders));
            if (stored->empty() && fallBack) {
                *stored = cache->LoadAllStored({}, true);
            }
            // Frames stored before the open database was installed get their plates before any row shows them.
            if (solving && solving->IsAvailable()) {
                SolveAndStoreAgain(*stored, *solving, cache, stop);
            }
            return stored;
        },
        [this, folders, generation](Outcome<Records> loaded) {
            if (generation != m_needs.ListGeneration()) {
                m_loading = false; // the list was cleared meanwhile: these frames belong to no list now
                return;
            }
            ShowLoaded(folders, std::move(loaded));
        });
}

void StorePanel::LoadAtStart() {
    if (m_cache != nullptr && m_settings.Settings().LoadStoredScansAtStart) {
        LoadStoredScans({}, true);
    }
}

void StorePanel::ShowLoaded(const QStringList& folders, Outcome<std::shared_ptr<std::vector<FrameResult>>> loaded) {
    // HasValue is asked first, so a failed outcome is never asked for its value.
    if (!loaded.HasValue() || loaded.Value()->empty()) {
        m_loading = false;
        if (loaded.IsFailed()) {
            m_needs.Status("The scan database cannot be read: " + QString::fromStdString(loaded.Error()), true);
        } else {
            m_needs.Status(folders.isEmpty() ? "No stored scans in the database."
                                             : "No stored scans for " + folders.join("; ") + ".",
                           true);
        }
        return;
    }
    // The frames are moved out, which leaves the shared vector spent. The loading flag stays up
    // until the list reports its rows, so no second load starts in between.
    m_needs.ShowStored(std::move(*loaded.Value()), [this](std::size_t rows) {
        m_loading = false;
        m_needs.Status("Showing " + Grouped(rows) + (rows == 1 ? " stored frame" : " stored frames") +
                           " from the database - no files were read.",
                       false);
    });
}

void StorePanel::ForgetMissingScans() {
    // The flag stays up through the summary and history steps too, so a second call during them
    // does nothing.
    if (m_cache == nullptr || m_isCleaningCache) {
        return;
    }
    SetIsCleaningCache(true);
    m_needs.Status("Checking the stored scans against the disk…", false);
    ScanCache* cache = m_cache;
    m_needs.Runner.Start<ScanCache::Forgotten>(
        [this, cache](std::stop_token) {
            cache->Flush();
            return cache->ForgetMissing([this](double share) {
                // Progress comes from the pool: its text is set on the UI thread.
                m_needs.Runner.Post([this, share] {
                    // A posted text can arrive after the check is over; without this test it would
                    // replace the closing sentence. A share of 0.42 reads "42 %".
                    if (m_isCleaningCache) {
                        m_needs.Status("Checking the stored scans against the disk… " +
                                           QLocale().toString(share * 100, 'f', 0) + " %",
                                       false);
                    }
                });
            });
        },
        [this](Outcome<ScanCache::Forgotten> forgotten) {
            if (!forgotten.HasValue()) {
                SetIsCleaningCache(false);
                if (forgotten.IsFailed()) {
                    m_needs.Status("Could not check the stored scans: " + QString::fromStdString(forgotten.Error()),
                                   true);
                }
                return;
            }
            // Copied by value because the continuations below may run after this outcome is gone.
            const auto counts = forgotten.Value();
            // The check ends with its sentence, after the summary is fresh.
            RefreshCacheSummary([this, counts] {
                m_needs.ReloadHistory([this, counts] {
                    SetIsCleaningCache(false);
                    const auto gone = static_cast<std::size_t>(counts.Deleted);
                    const auto away = static_cast<std::size_t>(counts.Skipped);
                    // 1 deleted and 20 skipped read "Forgot 1 frame no longer on disk. 20 on a
                    // drive or share not reachable now were left as they are." With neither, only
                    // "Every stored frame is still on disk." is said.
                    m_needs.Status((gone > 0 ? "Forgot " + Grouped(gone) + (gone == 1 ? " frame" : " frames") +
                                                   " no longer on disk."
                                             : QString("Every stored frame is still on disk.")) +
                                       (away > 0 ? " " + Grouped(away) +
                                                       " on a drive or share not reachable now were left as they are."
                                                 : QString()),
                                   false);
                });
            });
        });
}

void StorePanel::ForgetScanCache() {
    if (m_cache == nullptr) {
        return;
    }
    // Nothing is touched until Confirm runs the action passed to it.
    m_needs.Confirm(
        "Forget all stored scans?",
        "Every frame will be read from disk again on its next scan. The results on screen, your "
        "approve/reject marks and your uploads are not affected.",
        [this] {
            ScanCache* cache = m_cache;
            m_needs.Runner.Start<bool>(
                [cache](std::stop_token) {
                    cache->Flush();
                    cache->Clear();
                    return true;
                },
                [this](Outcome<bool> cleared) {
                    if (cleared.IsFailed()) {
                        m_needs.Status(QString::fromStdString(cleared.Error()), true);
                        return;
                    }
                    RefreshCacheSummary([this] {
                        // Grading waits for the reload to finish; done earlier, it would still
                        // compare against baselines of the cleared history.
                        m_needs.ReloadHistory([this] {
                            // The rig baselines came from the forgotten history.
                            m_needs.Regrade();
                            m_needs.Status("Forgot the stored scans - frames will be read again on their next scan.",
                                           false);
                        });
                    });
                });
        },
        "Forget");
}

void StorePanel::SetIsCleaningCache(bool on) {
    if (Assign(m_isCleaningCache, on)) {
        emit IsCleaningCacheChanged();
    }
}

Command* StorePanel::LoadStoredScansCommand() {
    return m_commands.Get("LoadStoredScans", [this](const QVariant&) { LoadStoredScans({}, true); });
}

Command* StorePanel::ForgetMissingScansCommand() {
    return m_commands.Get("ForgetMissingScans", [this](const QVariant&) { ForgetMissingScans(); });
}

Command* StorePanel::ForgetScanCacheCommand() {
    return m_commands.Get("ForgetScanCache", [this](const QVariant&) { ForgetScanCache(); });
}

} // namespace halvorn::app
