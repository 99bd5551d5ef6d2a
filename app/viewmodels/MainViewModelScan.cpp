#include "viewmodels/MainViewModel.h"

#include "decoders/PictureFiles.h"
#include "services/CrashReports.h"
#include "services/MemoryTrim.h"
#include "stores/ScanCache.h"
#include "stores/ScanDatabaseError.h"
#include "stores/ScanLookup.h"
#include "viewmodels/PropertyRule.h"
#include "viewmodels/RecentFolderItem.h"
#include "workflow/FolderScan.h"
#include "workflow/NightGrading.h"

#include <QDateTime>
#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t RowsPerTick = 250;
constexpr std::chrono::milliseconds DrainInterval{120};
constexpr std::chrono::milliseconds FirstPassGap{400};
constexpr const char* GoodVerdict = "good";
constexpr const char* BadVerdict = "bad";

QString Grouped(std::size_t value) {
    return QLocale().toString(static_cast<qulonglong>(value));
}

QString Plural(std::size_t count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A count's change since a re-grade began: empty when none, else " (+n)" or " (−n)".
QString Change(int before, int after) {
    if (before == after) {
        return {};
    }
    return after > before ? QString(" (+%1)").arg(after - before) : QString(" (−%1)").arg(before - after);
}

} // namespace

void MainViewModel::Analyse() {
    if (m_scan->IsRunning() || IsStacking()) {
        return;
    }
    SetViewerMode(false);
    StartScan(false);
}

void MainViewModel::Rescan() {
    if (m_scan->IsRunning() || IsStacking()) {
        return;
    }
    SetViewerMode(false);
    ClearResults();
    StartScan(true);
}

void MainViewModel::StopScan(const QString& message, bool isError) {
    m_scan->SetRunning(false, false, false);
    SetStatus(message, isError);
}

bool MainViewModel::StartScan(bool bypassStore) {
    if (m_move->IsMoving()) {
        // The scan would list files that are being moved and measure them again under their old paths.
        SetStatus("Wait until the frames are moved, then scan.", true);
        return false;
    }
    if (m_open->IsOpening()) {
        SetStatus("Busy. Scan again when the pictures are read.", true);
        return false;
    }
    if (m_scan->IsRejudging()) {
        // The scan starts when the re-grade has published, so the two never write the same rows.
        m_scanAfterRejudge = bypassStore;
        return true;
    }
    std::vector<fs::path> folders;
    QStringList missing;
    for (const auto& folder : FrameFiles::SplitFolders(m_scan->FolderPath().toStdString())) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            missing.push_back(QString::fromStdString(folder));
        }
        folders.emplace_back(folder);
    }
    if (folders.empty()) {
        SetStatus("Choose a folder first.", true);
        return false;
    }
    if (!missing.isEmpty()) {
        SetStatus("Folder not found: " + missing.join("; "), true);
        return false;
    }
    auto run = std::make_shared<ScanRun>(++m_scanGeneration, m_scan->CalculateMetrics(), bypassStore);
    run->Folders = folders;
    run->Subfolders = m_scan->ScanSubfolders();
    m_run = run;
    m_storeErrorShown = false;
    m_scan->SetProgress(0);
    m_notices->SetNextSteps(false, false);
    m_scan->SetRunning(true, true, false);
    m_scan->SetTexts("Looking for FITS and XISF frames…", run->Subfolders ? "in the folders and their subfolders" : "");
    SetStatus(run->Subfolders ? "Looking for FITS and XISF frames in the folders and their subfolders…"
                              : "Looking for FITS and XISF frames…",
              false);
    const FrameFiles files = m_frameFiles;
    ScanCache* cache = m_scanCache.get(); // closed only after the runner has joined this run
    FolderScan::ListRequest request{
        .Folders = folders,
        .Subfolders = run->Subfolders,
        .RejectedSubfolder = QString::fromStdString(m_settings.Settings().RejectedSubfolder).trimmed().toStdString()};
    for (const FrameRow* row : m_allRows) {
        request.Shown.push_back(row->Result().Path);
    }
    m_runner.StartLong<ScanListing>(
        [files, cache, request = std::move(request)](std::stop_token stop) {
            std::optional<ScanCacheRecords> records;
            if (cache != nullptr) {
                records.emplace(*cache);
            }
            return FolderScan::List(files, request, records ? &*records : nullptr, stop);
        },
        [this, run](Outcome<ScanListing> listed) { OnListed(run, std::move(listed)); }, run->Stop.get_token());
    return true;
}

bool MainViewModel::InRejectedSubfolder(const std::string& subfolder, const fs::path& root, const fs::path& file) {
    return FolderScan::InRejectedSubfolder(subfolder, root, file);
}

void MainViewModel::OnListed(const std::shared_ptr<ScanRun>& run, Outcome<ScanListing> listed) {
    if (run != m_run) {
        return;
    }
    // A stop asked for after the listing ended but before its result came here still stops the run here.
    if (listed.IsCancelled() || run->Stop.stop_requested()) {
        StopScan("Cancelled while looking for frames - nothing was scanned.", false);
        return;
    }
    if (!listed.HasValue()) {
        StopScan("Could not list the folder: " + QString::fromStdString(listed.Error()), true);
        return;
    }
    ScanFiles& found = listed.Value().Files;
    run->Forgotten = listed.Value().Forgotten;
    if (listed.Value().StoreError) {
        run->NoteStoreError(*listed.Value().StoreError);
    }
    m_notices->UpdateCopiesNotice(found.Copies, run->Folders);
    run->SkippedProducts = found.Products.size();
    run->CopiesLeftOut = found.Copies.size();
    const QString notes = ListingNotes(found);
    if (found.Frames.empty()) {
        StopScan((run->Folders.size() == 1 ? "No FITS or XISF frames in that folder."
                                           : "No FITS or XISF frames in those folders.") +
                     notes,
                 true);
        return;
    }
    TakeListedFolders(*run, found.Frames.size());
    const std::size_t before = m_allRows.size();
    RemoveRows(std::set<std::string>(listed.Value().Vanished.begin(), listed.Value().Vanished.end()));
    run->Removed = before - m_allRows.size();
    FramesToMeasure measure = SortOutListed(std::move(found.Frames), run->Metrics);
    if (measure.Files.empty()) {
        if (run->Removed > 0) {
            RefreshVerdicts();
        }
        StopScan((run->Removed > 0 ? "Removed " + Grouped(run->Removed) + Plural(run->Removed, " frame", " frames") +
                                         " no longer on disk. "
                                   : QString()) +
                     "Already scanned - all " + QString::number(measure.Known) + " frame" +
                     Plural(measure.Known, " is", "s are") + " in the results. Clear to scan afresh.",
                 false);
        return;
    }
    RemoveRows(measure.Again);
    StartMeasuring(run, std::move(measure.Files), notes);
}

QString MainViewModel::ListingNotes(const ScanFiles& found) {
    QString notes;
    if (!found.Products.empty()) {
        notes += " Skipped " + QString::number(found.Products.size()) + " processed file" +
                 Plural(found.Products.size(), "", "s") + " (masters, stacks, Siril/APP intermediates).";
    }
    if (!found.Copies.empty()) {
        const auto& first = found.Copies.front();
        notes += " Left out " + QString::number(found.Copies.size()) + " cop" +
                 Plural(found.Copies.size(), "y", "ies") + " of frames that are in two folders (e.g. " +
                 QString::fromStdString(first.Copy.parent_path().string()) + " has the frames of " +
                 QString::fromStdString(first.Kept.parent_path().string()) + ").";
    }
    return notes;
}

void MainViewModel::TakeListedFolders(const ScanRun& run, std::size_t frames) {
    QStringList folderTexts;
    for (const auto& folder : run.Folders) {
        folderTexts.push_back(QString::fromStdString(folder.string()));
    }
    const QString folderText = folderTexts.join("; ");
    if (m_hasResults && (folderText != m_lastScanFolders || run.Subfolders != m_lastScanSubfolders)) {
        ClearResults();
    }
    m_lastScanFolders = folderText;
    m_lastScanSubfolders = run.Subfolders;
    RememberRecent(folderText, run.Subfolders, frames);
}

// Rows that need no new measurement stay; a failed frame and (with metrics) an unmeasured light are read again.
MainViewModel::FramesToMeasure MainViewModel::SortOutListed(std::vector<fs::path> frames, bool metrics) const {
    FramesToMeasure measure;
    for (auto& file : frames) {
        const FrameRow* row = RowOf(QString::fromStdString(file.string()));
        const bool keep = row != nullptr && !row->Result().Error &&
                          (row->Result().Measured || !row->Result().IsLightFrame() || !metrics);
        if (keep) {
            ++measure.Known;
            continue;
        }
        if (row != nullptr) {
            measure.Again.insert(file.string());
        }
        measure.Files.push_back(std::move(file));
    }
    return measure;
}

void MainViewModel::StartMeasuring(const std::shared_ptr<ScanRun>& run, std::vector<fs::path> toScan,
                                   const QString& notes) {
    run->BaseCount = m_allRows.size();
    run->ResultsGeneration = m_resultsGeneration;
    run->Total = toScan.size();
    run->Listing = false;
    SetIsDirty(false);
    m_scan->StartCounting();
    m_scan->SetRunning(true, false, false);
    ShowScanCount(0, run->Total);
    m_lastPassEnd.reset();
    m_passGap = FirstPassGap;
    SetStatus((run->Metrics ? "Scanning " : "Reading ") + QString::number(run->Total) +
                  (run->Metrics ? " frames…" : " headers…") + notes,
              false);

    m_drainTimer = m_runner.Services().Timers.Make();
    m_drainTimer->Start(DrainInterval, true, [this] { DrainPending(); });

    ScanCache* cache = m_scanCache.get();
    FrameScan::Options options{.Inputs = std::move(toScan),
                               .IncludeSubfolders = false,
                               .IncludeRaw = true,
                               .Settings = CurrentSettings(),
                               .Metrics = run->Metrics,
                               .Pictures = PictureFiles::Decoder()};
    auto culture = std::make_shared<NumberCulture>(m_culture);
    m_runner.StartLong<FrameScan::Result>(
        [run, cache, options = std::move(options), culture](std::stop_token stop) {
            std::optional<ScanCacheRecords> records;
            if (cache != nullptr) {
                records.emplace(*cache);
            }
            return FolderScan::Scan(
                options, records ? &*records : nullptr, run->BypassStore, *culture,
                [run](FrameScan::Progress progress) {
                    if (progress.StoreError) {
                        run->NoteStoreError(*progress.StoreError);
                    }
                    // Frames finished after a stop are stored but not shown: the next scan finds them stored.
                    if (!run->Stop.stop_requested()) {
                        run->Push(std::move(progress.Record), progress.Kind == FrameScan::Outcome::Stored);
                    }
                },
                stop);
        },
        [this, run](Outcome<FrameScan::Result> measured) { OnMeasured(run, measured); }, run->Stop.get_token());
}

void MainViewModel::RememberRecent(const QString& folders, bool subfolders, std::size_t frames) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::chrono::milliseconds local(now.toMSecsSinceEpoch() + static_cast<qint64>(now.offsetFromUtc()) * 1000);
    const DateTimeStamp scanned{
        .Time = std::chrono::local_time<DateTimeStamp::Ticks>(std::chrono::duration_cast<DateTimeStamp::Ticks>(local)),
        .Kind = DateTimeStamp::Zone::Offset,
        .Offset = std::chrono::minutes(now.offsetFromUtc() / 60)};
    FrameFiles::RememberRecent(m_settings.Settings().RecentFolders, folders.toStdString(), subfolders, scanned,
                               static_cast<int>(frames));
    m_settings.Request();
    RefreshRecentFolders();
}

void MainViewModel::RefreshRecentFolders() {
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList items;
    for (const RecentFolder& entry : m_settings.Settings().RecentFolders) {
        const RecentFolderItem item(entry);
        items.push_back(QVariantMap{{"Path", QString::fromStdString(entry.Path)},
                                    {"Subfolders", entry.Subfolders},
                                    {"Title", item.Title()},
                                    {"Location", item.Location()},
                                    {"Detail", item.Detail(now)},
                                    {"Tip", item.Tip()}});
    }
    m_recentFolders = std::move(items);
    emit RecentFoldersChanged();
}

void MainViewModel::OpenRecent(int index) {
    const auto& recent = m_settings.Settings().RecentFolders;
    if (index < 0 || static_cast<std::size_t>(index) >= recent.size()) {
        return;
    }
    const RecentFolder entry = recent[static_cast<std::size_t>(index)];
    m_scan->SetFolderPath(QString::fromStdString(entry.Path));
    m_scan->SetScanSubfolders(entry.Subfolders);
    QStringList missing;
    for (const auto& folder : FrameFiles::SplitFolders(entry.Path)) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            missing.push_back(QString::fromStdString(folder));
        }
    }
    if (!missing.isEmpty()) {
        SetStatus("Folder not found: " + missing.join("; ") + " - is the drive connected?", true);
        return;
    }
    Analyse();
}

void MainViewModel::ForgetRecent(int index) {
    auto& recent = m_settings.Settings().RecentFolders;
    if (index < 0 || static_cast<std::size_t>(index) >= recent.size()) {
        return;
    }
    recent.erase(recent.begin() + index);
    m_settings.Request();
    RefreshRecentFolders();
}

void MainViewModel::RemoveRows(const std::set<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    const auto gone = [&](const FrameRow* row) { return paths.contains(row->Result().Path); };
    if (m_selectedRow != nullptr && gone(m_selectedRow)) {
        SetSelectedRow(nullptr);
    }
    std::erase_if(m_selectedRows, gone);
    std::vector<FrameRow*> shown = m_rows->Items();
    std::erase_if(shown, gone);
    m_rows->ReplaceAll(std::move(shown));
    std::vector<FrameRow*> removed;
    std::erase_if(m_allRows, [&](FrameRow* row) {
        if (gone(row)) {
            removed.push_back(row);
            return true;
        }
        return false;
    });
    // Regrouped before the rows go: no session keeps a removed row.
    m_railPanel->RebuildSessions();
    for (FrameRow* row : removed) {
        m_preview->ForgetPlayback(row->Result().Path);
        delete row;
    }
    RecountVerdicts();
    ScheduleSheet();
}

void MainViewModel::DrainPending() {
    const auto run = m_run;
    if (!run || run->Listing) {
        return;
    }
    if (run->ResultsGeneration != m_resultsGeneration) {
        // The list was cleared under the run: its late results never land in the new list.
        while (!run->Take(RowsPerTick).empty()) {
        }
        return;
    }
    std::size_t drained = 0;
    std::size_t inserted = 0;
    while (inserted < RowsPerTick) {
        auto taken = run->Take(1);
        if (taken.empty()) {
            break;
        }
        ++drained;
        auto& finished = taken.front();
        ++(finished.FromStore ? m_counters.FromStore : m_counters.FilesRead);
        if (finished.Result.Error || finished.Result.IsLightFrame()) {
            InsertRow(std::move(finished.Result));
            ++inserted;
        } else {
            ++run->SkippedCalibration;
        }
    }
    if (const auto error = run->TakeStoreError(); error && !m_storeErrorShown) {
        // Said once; the scan goes on without storing.
        m_storeErrorShown = true;
        SetStatus(QString::fromStdString(*error), true);
    }
    run->Drained += drained;
    const std::size_t processed = run->Processed();
    const std::size_t stored = run->Stored();
    const bool allFromStore = processed > run->ProcessedAtLastDrain &&
                              stored - run->StoredAtLastDrain == processed - run->ProcessedAtLastDrain;
    run->ProcessedAtLastDrain = processed;
    run->StoredAtLastDrain = stored;
    if (drained == 0) {
        return;
    }
    if (inserted == 0) {
        ShowScanProgress();
        return;
    }
    ++m_counters.DrainTicks;
    m_counters.MaxRowsPerTick = std::max(m_counters.MaxRowsPerTick, static_cast<int>(inserted));
    UpdateListCommon();
    RecountVerdicts();
    SetHasResults(true);
    const std::size_t shown = static_cast<std::size_t>(m_rows->Count());
    m_frames->SetResultSummary(shown == m_allRows.size() ? QString::number(shown) + Plural(shown, " frame", " frames")
                                               : QString("%1 of %2 shown").arg(shown).arg(m_allRows.size()));
    if (m_scan->IsCancelling() || run->Finishing) {
        return;
    }
    ShowScanProgress();
    const auto now = m_runner.Services().Clock.Now();
    const bool gapPassed = !m_lastPassEnd || now - *m_lastPassEnd > m_passGap;
    if (!allFromStore && !m_streamingPass && gapPassed) {
        m_streamingPass = true;
        const auto started = now;
        StartVerdictPass(PassKind::Streaming, [this, started](bool) {
            m_streamingPass = false;
            const auto end = m_runner.Services().Clock.Now();
            m_lastPassEnd = end;
            // A slow pass is followed by a pause at least as long as it took.
            m_passGap = std::max(FirstPassGap, std::chrono::duration_cast<std::chrono::milliseconds>(end - started));
        });
    }
}

void MainViewModel::ShowPhase() {
    // The scan database's refusal stays in the status line until the summary; the scan card shows the phase.
    if (!m_storeErrorShown) {
        SetStatus(m_scan->ScanHeadline() + "…", false);
    }
}

void MainViewModel::ShowScanProgress() {
    const auto& run = *m_run;
    const std::size_t done = std::min(run.Drained, run.Total);
    m_scan->SetProgress(run.Total < 1 ? 0.0 : static_cast<double>(done) * 100 / static_cast<double>(run.Total));
    if (!m_scan->IsCancelling()) {
        ShowScanCount(done, run.Total);
    }
}

void MainViewModel::ShowScanCount(std::size_t done, std::size_t total) {
    const QString status = m_scan->Count(done, total, m_run ? m_run->Stored() : 0);
    // The scan database's refusal stays in the status line; the scan card goes on counting.
    if (!m_storeErrorShown && Assign(m_status, status)) {
        emit StatusChanged();
    }
}

void MainViewModel::Cancel() {
    if (!m_scan->IsRunning() || !m_run || m_run->Stop.stop_requested()) {
        return;
    }
    const std::size_t done = m_run->Processed();
    const QString kept =
        "Stopping - keeping the " + Grouped(done) + Plural(done, " frame", " frames") + " scanned so far";
    m_scan->SetRunning(true, m_scan->IsListing(), true);
    SetStatus("Stopping - keeping the " + QString::number(done) + Plural(done, " frame", " frames") +
                  " scanned so far…",
              false);
    m_scan->SetTexts(m_scan->IsListing() ? "Stopping…" : kept, "");
    m_run->Stop.request_stop();
}

void MainViewModel::OnMeasured(const std::shared_ptr<ScanRun>& run, const Outcome<FrameScan::Result>& measured) {
    if (run != m_run) {
        return;
    }
    m_drainTimer.reset();
    run->Finishing = true;
    // The frames' pooled buffers go back to the system a moment later, unless another scan runs by then.
    MemoryTrim::Soon([scanning = m_scan->RunningFlag()] { return !scanning->load(); }, std::chrono::milliseconds(1500));
    // Everything queued before the end becomes rows.
    while (!run->IsEmpty()) {
        DrainPending();
    }
    const bool cancelled = run->Stop.stop_requested();
    if (!measured.HasValue() && !measured.IsCancelled()) {
        FinishScan(run, cancelled, QString::fromStdString(measured.Error()));
        return;
    }
    if (cancelled) {
        const std::size_t added = m_allRows.size() - run->BaseCount;
        SetStatus("Stopping - sorting out the " + QString::number(added) + " frames scanned so far…", false);
        m_scan->SetTexts("Stopping - sorting out the " + Grouped(added) + " frames scanned so far", m_scan->ScanDetail());
        if (m_hasResults) {
            SetIsDirty(true);
        }
    }
    m_store->RefreshCacheSummary();
    m_scan->SetRunning(true, true, m_scan->IsCancelling());
    if (!cancelled) {
        m_scan->SetTexts("Saving the scanned frames", "and loading the earlier scans each rig's baseline is taken from");
        ShowPhase();
    }
    LoadRigHistory([this, run, cancelled] {
        if (run != m_run) {
            return;
        }
        const std::size_t lights = LightRows().size();
        m_scan->SetTexts("Checking " + Grouped(lights) + " frames against their sessions",
                     "clouds, transparency, halos and each rig's best");
        ShowPhase();
        // The last pass grades every frame; a streaming pass still running is superseded and publishes nothing.
        StartVerdictPass(PassKind::Final, [this, run, cancelled](bool) {
            if (run == m_run) {
                FinishScan(run, cancelled, {});
            }
        });
    });
}

void MainViewModel::FinishScan(const std::shared_ptr<ScanRun>& run, bool cancelled, const QString& failure) {
    m_drainTimer.reset();
    m_streamingPass = false;
    m_railPanel->RebuildTargets();
    m_railPanel->RebuildSessions();
    ApplyFilter();
    m_scan->SetRunning(false, false, false);
    if (!failure.isEmpty()) {
        // The run ended through its finishing path: flags reset, rows kept, the error reported once.
        CrashReports::Write(std::make_exception_ptr(std::runtime_error(failure.toStdString())),
                            CrashReports::BackgroundTaskFailed);
        SetStatus("Scan failed: " + failure, true);
        return;
    }
    std::size_t lights = 0;
    std::size_t unreadable = 0;
    std::size_t withoutMetrics = 0;
    for (const FrameRow* row : m_allRows) {
        const auto& result = row->Result();
        lights += result.IsLightFrame() ? 1 : 0;
        unreadable += result.Error ? 1 : 0;
        withoutMetrics += result.IsLightFrame() && !result.Error && !result.Measured ? 1 : 0;
    }
    const std::size_t added = m_allRows.size() - run->BaseCount;
    const std::size_t processed = run->Processed();
    const std::size_t stored = run->Stored();
    if (cancelled) {
        QString cacheNote;
        if (stored > 0) {
            cacheNote = stored == processed
                            ? QString(" All from earlier scans - no files read.")
                            : QString(" %1 from earlier scans, %2 read.").arg(stored).arg(processed - stored);
        }
        SetStatus("Cancelled - kept the " + QString::number(added) + " of " + QString::number(run->Total) + " frame" +
                      Plural(run->Total, "", "s") + " scanned so far" +
                      (run->BaseCount > 0 ? " (" + QString::number(m_allRows.size()) + " in the results)." : ".") +
                      cacheNote +
                      (unreadable > 0 ? " " + QString::number(unreadable) + " could not be read." : QString()) +
                      " Scan again to finish the rest.",
                  false);
    } else {
        QStringList items;
        items.push_back(run->BaseCount > 0
                            ? "Added " + Grouped(added) + Plural(added, " frame", " frames") + " - now " +
                                  Grouped(lights) + Plural(lights, " light frame", " light frames")
                            : (run->Metrics ? "Analysed " : "Read ") + Grouped(lights) +
                                  Plural(lights, " light frame", " light frames"));
        if (stored > 0) {
            items.push_back(stored == processed
                                ? QString("all from stored scans")
                                : Grouped(processed - stored) + " read, " + Grouped(stored) + " stored");
        }
        if (unreadable > 0) {
            items.push_back(Grouped(unreadable) + " unreadable");
        }
        if (withoutMetrics > 0) {
            items.push_back(Grouped(withoutMetrics) + " without metrics (turn on Metrics and Scan)");
        }
        QStringList skipped;
        if (run->SkippedCalibration > 0) {
            skipped.push_back(Grouped(run->SkippedCalibration) + " calibration");
        }
        if (run->SkippedProducts > 0) {
            skipped.push_back(Grouped(run->SkippedProducts) + " processed");
        }
        if (!skipped.isEmpty()) {
            items.push_back("skipped " + skipped.join(" + ") + " files");
        }
        if (run->Removed > 0) {
            items.push_back("removed " + Grouped(run->Removed) + Plural(run->Removed, " frame", " frames") +
                            " no longer on disk");
        } else if (run->Forgotten > 0) {
            const auto forgotten = static_cast<std::size_t>(run->Forgotten);
            items.push_back("forgot " + Grouped(forgotten) + Plural(forgotten, " stored frame", " stored frames") +
                            " no longer on disk");
        }
        SetStatus(items.join(" · ") + ".", false);
        m_notices->OfferNextSteps(LightRows(), m_frames->GoodCount(), m_frames->BadCount());
    }
    if (m_selectedRow == nullptr) {
        SelectFirstRejectedOrFirst();
    }
}

void MainViewModel::SelectFirstRejectedOrFirst() {
    const auto& shown = m_rows->Items();
    const auto rejected = std::find_if(shown.begin(), shown.end(), [](const FrameRow* row) {
        return row->Result().Verdict == BadVerdict && !row->Result().Error;
    });
    SetSelectedRow(rejected != shown.end() ? *rejected : shown.empty() ? nullptr : shown.front());
}

void MainViewModel::ClearScan() {
    if (m_scan->IsRunning() || IsStacking() || !m_hasResults) {
        return;
    }
    SetViewerMode(false);
    ClearResults();
    SetStatus("Results cleared. Choose a folder and press Scan.", false);
}

std::string MainViewModel::SessionKeyOf(const FrameRow& row) {
    return row.SessionKey();
}

MainViewModel::GradingSnapshot MainViewModel::GradingCopies(const std::set<std::string>& sessions) const {
    GradingSnapshot snapshot;
    std::set<std::string> paths;
    for (const FrameRow* row : LightRows()) {
        paths.insert(row->Result().Path);
        if (!sessions.empty() && !sessions.contains(SessionKeyOf(*row))) {
            // A frame of another session is graded as it stands: it only serves as a reference.
            const FrameResult& record = row->Result();
            if (record.Measured && record.NStars > 0) {
                snapshot.References.push_back(&record);
            }
            continue;
        }
        FrameResult copy = row->Result();
        // One session key everywhere: the target the row shows, also after the user renamed it.
        copy.Object = row->TargetName().toStdString();
        snapshot.Copies.push_back(std::move(copy));
        snapshot.Sources.push_back(row->Result().InstanceStamp());
    }
    snapshot.History = m_rigHistory;
    snapshot.RowPaths = std::move(paths);
    return snapshot;
}

void MainViewModel::GradingSnapshot::Grade(const RuleSettings& settings, const NumberCulture& culture) {
    // The history is rebuilt here, off the UI thread for a pass on the pool, and only where the rows do not hold
    // the frame already.
    const auto stored = History->Except(RowPaths);
    References.insert(References.end(), stored.begin(), stored.end());
    NightGrading::Regrade(Copies, settings, References, culture);
}

void MainViewModel::StartVerdictPass(PassKind kind, std::function<void(bool published)> then) {
    const int serial = ++m_passSerial;
    const int results = m_resultsGeneration;
    const auto run = m_run;
    ++m_counters.VerdictPassesStarted;
    // The pool grades the copies against the stored history only; the rows' records stay here, untouched until
    // the pass is published.
    auto snapshot = std::make_shared<GradingSnapshot>(GradingCopies());
    m_runner.Start<std::shared_ptr<GradingSnapshot>>(
        [snapshot, settings = CurrentSettings(), culture = m_culture](std::stop_token) {
            snapshot->Grade(settings, culture);
            return snapshot;
        },
        [this, kind, serial, results, run, then = std::move(then)](Outcome<std::shared_ptr<GradingSnapshot>> graded) {
            // A pass that a later one superseded, or whose list was cleared, changes nothing.
            bool current = serial == m_passSerial && results == m_resultsGeneration && graded.HasValue();
            if (kind == PassKind::Streaming) {
                current = current && run == m_run && m_scan->IsRunning() && !m_scan->IsCancelling();
            }
            if (kind == PassKind::Rejudge) {
                current = current && !m_rejudgeAgain;
            }
            if (current) {
                ShowVerdicts(*graded.Value());
            }
            then(current);
        });
}

void MainViewModel::ShowVerdicts(const GradingSnapshot& graded) {
    ++m_counters.VerdictPassesPublished;
    for (std::size_t i = 0; i < graded.Copies.size(); ++i) {
        const FrameResult& result = graded.Copies[i];
        FrameRow* row = RowOf(QString::fromStdString(result.Path));
        // A row made again since the snapshot (its frame read once more) keeps its own, newer record.
        if (row == nullptr || row->Result().InstanceStamp() != graded.Sources[i]) {
            continue;
        }
        NightGrading::CopyOutcome(result, *row->SharedResult());
        ApplyManualVerdict(*row);
        row->Refresh();
    }
    RecountVerdicts();
    m_railPanel->UpdateAfterVerdicts();
    UpdateSelectedReasons();
    m_notices->UpdateMixedRigNotice(m_allRows);
    m_notices->UpdateCheckGapNotice(LightRows());
}

void MainViewModel::RefreshVerdicts() {
    if (m_allRows.empty()) {
        return;
    }
    GradingSnapshot snapshot = GradingCopies();
    snapshot.Grade(CurrentSettings(), m_culture);
    ++m_passSerial; // a pass still on the pool is older than this one
    ShowVerdicts(snapshot);
    ApplyFilter();
}

void MainViewModel::LoadRigHistory(std::function<void()> then) {
    if (!m_scanCache) {
        then();
        return;
    }
    ScanCache* cache = m_scanCache.get(); // closed only after the runner has waited for this job
    struct Loaded {
        std::shared_ptr<const MeasuredHistory> History;
        std::optional<std::string> StoreError;
    };
    m_runner.Start<Loaded>(
        [cache](std::stop_token) {
            Loaded loaded;
            try {
                // Frames measured a moment ago are still in the writer's queue.
                cache->Flush();
            } catch (const ScanDatabaseError& error) {
                loaded.StoreError = error.what(); // the last frames were not stored; the history is what is
            }
            loaded.History = std::make_shared<const MeasuredHistory>(cache->LoadMeasured());
            return loaded;
        },
        [this, then = std::move(then)](Outcome<Loaded> loaded) {
            if (loaded.HasValue()) {
                m_rigHistory = loaded.Value().History;
                if (loaded.Value().StoreError && m_scan->IsRunning() && !m_storeErrorShown) {
                    m_storeErrorShown = true;
                    SetStatus(QString::fromStdString(*loaded.Value().StoreError), true);
                }
            }
            then();
        });
}

void MainViewModel::Rejudge() {
    if (m_allRows.empty()) {
        return;
    }
    if (m_scan->IsRunning()) {
        // The scan's next drain grades with the new settings.
        m_lastPassEnd.reset();
        ApplyFilter();
        return;
    }
    if (m_scan->IsRejudging()) {
        m_rejudgeAgain = true;
        return;
    }
    RunRejudge();
}

void MainViewModel::RunRejudge() {
    m_scan->SetRejudging(true);
    const auto started = m_runner.Services().Clock.Now();
    const int good = m_frames->GoodCount();
    const int bad = m_frames->BadCount();
    const auto round = std::make_shared<std::function<void()>>();
    *round = [this, started, good, bad, round] {
        m_rejudgeAgain = false;
        const std::size_t lights = LightRows().size();
        const ScreeningProfile* profile = m_screening->SelectedProfile();
        m_scan->SetTexts("Applying " + (profile ? QString::fromStdString(profile->Name) : QString("the new")) +
                         " screening to " + Grouped(lights) + Plural(lights, " frame", " frames"),
                     "stored measurements only - no frames are read again");
        StartVerdictPass(PassKind::Rejudge, [this, started, good, bad, round](bool published) {
            if (!published && m_rejudgeAgain) {
                (*round)();
                return;
            }
            *round = nullptr; // the loop ends: nothing keeps the round alive
            ApplyFilter();
            m_scan->SetRejudging(false);
            const double seconds = Seconds(m_runner.Services().Clock.Now() - started);
            SetStatus("Screening applied in " + QLocale().toString(seconds, 'f', 1) + "s: " + Grouped(m_frames->GoodCount()) +
                          " good" + Change(good, m_frames->GoodCount()) + ", " + Grouped(m_frames->BadCount()) + " rejected" +
                          Change(bad, m_frames->BadCount()) + ".",
                      false);
            if (const auto pending = std::exchange(m_scanAfterRejudge, std::nullopt)) {
                StartScan(*pending);
            }
        });
    };
    (*round)();
}

void MainViewModel::SetSelectedRows(std::vector<FrameRow*> rows) {
    m_selectedRows = std::move(rows);
}

void MainViewModel::SetSelectedRowList(const QVariantList& rows) {
    std::vector<FrameRow*> selected;
    for (const QVariant& row : rows) {
        if (auto* frame = row.value<FrameRow*>(); frame != nullptr) {
            selected.push_back(frame);
        }
    }
    SetSelectedRows(std::move(selected));
}

void MainViewModel::SetManualVerdict(FrameRow* row, const QString& verdict) {
    if (row == nullptr) {
        return;
    }
    // The whole selection when the row is part of it, else the row alone; only light frames that could be read.
    std::vector<FrameRow*> rows{row};
    if (m_selectedRows.size() > 1 && std::ranges::find(m_selectedRows, row) != m_selectedRows.end()) {
        rows = m_selectedRows;
    }
    std::erase_if(rows, [this](const FrameRow* candidate) {
        return std::ranges::find(m_allRows, candidate) == m_allRows.end() || candidate->Result().Error ||
               !candidate->Result().IsLightFrame();
    });
    if (rows.empty()) {
        return;
    }
    std::set<std::string> sessions;
    for (const FrameRow* changed : rows) {
        const std::string& path = changed->Result().Path;
        if (verdict.isEmpty()) {
            m_manualVerdicts.erase(path);
        } else {
            m_manualVerdicts[path] = verdict.toStdString();
        }
        sessions.insert(SessionKeyOf(*changed));
    }
    if (m_scan->IsRunning()) {
        m_lastPassEnd.reset();
    } else {
        // Graded now, on the UI thread: a frame kept or rejected by hand changes its session's statistics, so its
        // whole session is graded again; the other sessions only serve as references.
        GradingSnapshot snapshot = GradingCopies(sessions);
        snapshot.Grade(CurrentSettings(), m_culture);
        ++m_passSerial; // a pass still on the pool is older than this one
        ShowVerdicts(snapshot);
        ApplyFilter();
    }
    SetStatus((rows.size() == 1 ? rows.front()->ShortName() : QString::number(rows.size()) + " frames") +
                  (verdict == GoodVerdict  ? " approved by you."
                   : verdict == BadVerdict ? " rejected by you."
                                           : " back to the automatic verdict."),
              false);
}

void MainViewModel::ApproveFrame() {
    SetManualVerdict(m_selectedRow, GoodVerdict);
}

void MainViewModel::RejectFrame() {
    SetManualVerdict(m_selectedRow, BadVerdict);
}

void MainViewModel::ClearFrameVerdict() {
    SetManualVerdict(m_selectedRow, {});
}

Command* MainViewModel::AnalyseCommand() {
    return m_commands.Get("Analyse", [this](const QVariant&) { Analyse(); });
}

Command* MainViewModel::RescanCommand() {
    return m_commands.Get("Rescan", [this](const QVariant&) { Rescan(); });
}

Command* MainViewModel::CancelCommand() {
    return m_commands.Get("Cancel", [this](const QVariant&) { Cancel(); });
}

Command* MainViewModel::ClearScanCommand() {
    return m_commands.Get(
        "ClearScan", [this](const QVariant&) { ClearScan(); },
        [this] { return !m_scan->IsRunning() && !IsStacking() && m_hasResults; });
}

Command* MainViewModel::ApproveFrameCommand() {
    return m_commands.Get("ApproveFrame", [this](const QVariant&) { ApproveFrame(); });
}

Command* MainViewModel::RejectFrameCommand() {
    return m_commands.Get("RejectFrame", [this](const QVariant&) { RejectFrame(); });
}

Command* MainViewModel::ClearFrameVerdictCommand() {
    return m_commands.Get("ClearFrameVerdict", [this](const QVariant&) { ClearFrameVerdict(); });
}

} // namespace halvorn::app
