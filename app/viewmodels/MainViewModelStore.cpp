/*
 * Fills the frame list from the scan database, and prunes or empties that database. Database work
 * runs as a job on m_runner and ends in a callback that updates the view model. A load goes from
 * the job to the frame list, then to the rig history, then to a final verdict pass, with
 * m_loadingStored set through the whole chain. m_isCleaningCache does the same for the check
 * against the disk. Each way out of a chain has to clear its flag, or the next call returns at its
 * first test.
 */
#include "viewmodels/MainViewModel.h"

#include "stores/ScanCache.h"
#include "viewmodels/PropertyRule.h"

#include <QLocale>

namespace halvorn::app {
namespace {

// The cast picks one definite QLocale overload whatever type std::size_t is on the platform. With
// an English locale 12345 becomes "12,345".
QString Grouped(std::size_t value) {
    return QLocale().toString(static_cast<qulonglong>(value));
}

} // namespace

// Does nothing while a scan, a stack or an earlier load is under way, since it clears the results
// before it fills them again. An empty folder list means the whole database.
void MainViewModel::LoadStoredScans(const QStringList& folders, bool subfolders) {
    if (m_scan->IsRunning() || IsStacking() || m_loadingStored) {
        return;
    }
    if (!m_scanCache) {
        SetStatus("The scan store is not available.", true);
        return;
    }
    m_frames->SetViewerMode(false);
    ClearResults();
    SetStatus("Loading stored scans from the database…", false);
    m_loadingStored = true;
    std::vector<std::string> wanted;
    for (const auto& folder : folders) {
        wanted.push_back(folder.toStdString());
    }
    ScanCache* cache = m_scanCache.get(); // closed only after the runner has waited for this job
    // Read here so that the job works on copies and does not touch the settings. With folders
    // given and the setting on, a search that finds nothing for them falls back to everything
    // stored. With no folders there is nothing wider to fall back to.
    const bool fallBack = !wanted.empty() && m_settings.Settings().LoadStoredScansAtStart;
    // Taken after ClearResults, so it names the cleared list this load is meant to fill. The
    // callback compares it to see whether the results were replaced in the meantime.
    const int results = m_resultsGeneration;
    using Records = std::shared_ptr<std::vector<FrameResult>>;
    // The records travel behind a shared_ptr, so passing the outcome on copies a pointer and not
    // the frames, and the callback can move each record out of the vector.
    m_runner.Start<Records>(
        [cache, wanted, subfolders, fallBack](std::stop_token) {
            cache->Flush();
            auto stored = std::make_shared<std::vector<FrameResult>>(cache->LoadAllStored(wanted, subfolders));
            if (stored->empty() && fallBack) {
                *stored = cache->LoadAllStored({}, true);
            }
            return stored;
        },
        [this, folders, results](Outcome<Records> loaded) {
            // The results now belong to something newer: drop the records and leave the status
            // text alone, but still release the flag.
            if (results != m_resultsGeneration) {
                m_loadingStored = false;
                return;
            }
            if (!loaded.HasValue() || loaded.Value()->empty()) {
                m_loadingStored = false;
                if (loaded.IsFailed()) {
                    SetStatus("The scan database cannot be read: " + QString::fromStdString(loaded.Error()), true);
                } else {
                    SetStatus(folders.isEmpty() ? "No stored scans in the database."
                                                : "No stored scans for " + folders.join("; ") + ".",
                              true);
                }
                return;
            }
            for (auto& record : *loaded.Value()) {
                m_frames->InsertRow(std::move(record));
            }
            // The flag stays set here, because the load is not over until ShowStoredScans has its
            // verdicts. The history comes first since the verdicts depend on the rig baselines
            // drawn from it.
            m_scanRuns->LoadRigHistory([this] { ShowStoredScans(); });
        });
}

// Last stage of a load. All that depends on verdicts waits for the callback of the pass: targets,
// sessions, the filter and the notices are brought up to date once, for the complete list, and not
// per inserted row.
void MainViewModel::ShowStoredScans() {
    m_scanRuns->StartVerdictPass(ScanRunner::PassKind::Final, [this](bool) {
        m_loadingStored = false;
        RebuildTargets();
        RebuildSessions();
        m_frames->ApplyFilter();
        SetHasResults(!m_frames->AllRows().empty());
        m_notices->UpdateMixedRigNotice(m_frames->AllRows());
        m_notices->UpdateCheckGapNotice(m_frames->LightRows());
        // A row selected while the pass was running keeps its selection.
        if (m_frames->SelectedRow() == nullptr) {
            SelectFirstRejectedOrFirst();
        }
        SetStatus("Showing " + Grouped(m_frames->AllRows().size()) +
                      (m_frames->AllRows().size() == 1 ? " stored frame" : " stored frames") +
                      " from the database - no files were read.",
                  false);
    });
}

// Deletes the records of frames that are gone from the disk. The flag is set before the job
// starts, so a second call during the check returns early.
void MainViewModel::ForgetMissingScans() {
    if (!m_scanCache || m_isCleaningCache) {
        return;
    }
    SetIsCleaningCache(true);
    SetStatus("Checking the stored scans against the disk…", false);
    ScanCache* cache = m_scanCache.get();
    m_runner.Start<ScanCache::Forgotten>(
        [this, cache](std::stop_token) {
            cache->Flush();
            return cache->ForgetMissing([this](double share) {
                // Progress comes from the pool: its text is set on the UI thread.
                m_runner.Post([this, share] {
                    // A progress post can be handled after the check has ended, and without this
                    // test it would overwrite the closing sentence. A share of 0.42 shows as "42
                    // %".
                    if (m_isCleaningCache) {
                        SetStatus("Checking the stored scans against the disk… " +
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
                    SetStatus("Could not check the stored scans: " + QString::fromStdString(forgotten.Error()), true);
                }
                return;
            }
            const auto counts = forgotten.Value();
            // The check ends with its sentence, after the summary is fresh.
            RefreshCacheSummary([this, counts] {
                m_scanRuns->LoadRigHistory([this, counts] {
                    SetIsCleaningCache(false);
                    // With Deleted 3 and Skipped 12 the text reads "Forgot 3 frames no longer on
                    // disk. 12 on a drive or share not reachable now were left as they are." With
                    // Skipped 0 the second sentence is left out.
                    const auto gone = static_cast<std::size_t>(counts.Deleted);
                    const auto away = static_cast<std::size_t>(counts.Skipped);
                    SetStatus((gone > 0 ? "Forgot " + Grouped(gone) + (gone == 1 ? " frame" : " frames") +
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

// Nothing is deleted until the user confirms. The summary, the rig history and the verdicts are
// then refreshed in that order, each step started from the callback of the one before.
void MainViewModel::ForgetScanCache() {
    if (!m_scanCache) {
        return;
    }
    m_prompts->RequestConfirm(
        "Forget all stored scans?",
        "Every frame will be read from disk again on its next scan. The results on screen, your "
        "approve/reject marks and your uploads are not affected.",
        [this] {
            ScanCache* cache = m_scanCache.get();
            m_runner.Start<bool>(
                [cache](std::stop_token) {
                    // Flushing before Clear keeps writes that are still pending from landing in
                    // the emptied database.
                    cache->Flush();
                    cache->Clear();
                    return true;
                },
                [this](Outcome<bool> cleared) {
                    if (cleared.IsFailed()) {
                        SetStatus(QString::fromStdString(cleared.Error()), true);
                        return;
                    }
                    RefreshCacheSummary([this] {
                        m_scanRuns->LoadRigHistory([this] {
                            // The rig baselines came from the forgotten history.
                            RefreshVerdicts();
                            SetStatus("Forgot the stored scans - frames will be read again on their next "
                                      "scan.",
                                      false);
                        });
                    });
                });
        },
        "Forget");
}

void MainViewModel::SetIsCleaningCache(bool on) {
    if (Assign(m_isCleaningCache, on)) {
        emit IsCleaningCacheChanged();
    }
}

Command* MainViewModel::LoadStoredScansCommand() {
    // No folders are named, so fallBack is false and the first query already covers the whole
    // database.
    return m_commands.Get("LoadStoredScans", [this](const QVariant&) { LoadStoredScans({}, true); });
}

Command* MainViewModel::ForgetMissingScansCommand() {
    return m_commands.Get("ForgetMissingScans", [this](const QVariant&) { ForgetMissingScans(); });
}

Command* MainViewModel::ForgetScanCacheCommand() {
    return m_commands.Get("ForgetScanCache", [this](const QVariant&) { ForgetScanCache(); });
}

} // namespace halvorn::app
