/*
 * Carries a scan from the request to its summary. Start checks the folders and lists them in the
 * background, OnListed decides which frames need measuring, and StartMeasuring sets the workers
 * going with a timer that drains their results into rows. OnMeasured takes the last results, loads
 * the history and has a final pass grade the list before FinishScan reports. Callbacks compare
 * their run with m_run and drop out when a newer one has replaced it. Grading works on copies in
 * the background, and a serial number lets just the latest pass publish; Rejudge uses the same
 * passes without a scan.
 */
#include "viewmodels/scan/ScanRunner.h"

#include "decoders/PictureFiles.h"
#include "scoring/CnnScorer.h"
#include "services/CrashReports.h"
#include "services/MemoryTrim.h"
#include "stores/ScanCache.h"
#include "stores/ScanDatabaseError.h"
#include "stores/ScanLookup.h"
#include "viewmodels/scan/ScanPanel.h"
#include "viewmodels/scan/ScanReport.h"
#include "workflow/FolderScan.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ScanReport::Grouped;
using ScanReport::Plural;

// Together with DrainInterval this limits the timer to about 2000 rows a second (250 every 120
// ms), so a burst of stored frames reaches the UI thread in portions.
constexpr std::size_t RowsPerTick = 250;
constexpr std::chrono::milliseconds DrainInterval{120};
// The shortest pause between two streaming passes; StartStreamingPass lengthens it when a pass was
// slow.
constexpr std::chrono::milliseconds FirstPassGap{400};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

} // namespace

ScanRunner::ScanRunner(Needs needs, ScanWiring wiring)
    : m_runner(needs.Runner), m_panel(needs.Panel), m_settings(needs.Settings), m_cache(needs.Cache),
      m_files(needs.Files), m_culture(needs.Culture), m_wiring(std::move(wiring)) {}

std::vector<fs::path> ScanRunner::Folders() const {
    // m_run is kept after a scan ends, so this still gives the last run's folders then; it is
    // empty before the first scan.
    return m_run ? m_run->Folders : std::vector<fs::path>{};
}

// Ends a run that stops at the listing stage. It resets the panel and reports, but requests no
// stop, because the background listing has already returned.
void ScanRunner::Stop(const QString& message, bool isError) {
    m_panel.SetRunning(false, false, false);
    m_wiring.Status(message, isError);
}

// Returns false when the scan is refused, with the reason in the status line. True means that it
// has begun or that it waits for a re-grade to end.
bool ScanRunner::Start(bool bypassStore) {
    if (const QString refusal = m_wiring.Refusal(); !refusal.isEmpty()) {
        m_wiring.Status(refusal, true);
        return false;
    }
    if (m_panel.IsRejudging()) {
        // The scan starts when the re-grade has published, so the two never write the same rows.
        m_scanAfterRejudge = bypassStore;
        return true;
    }
    std::vector<fs::path> folders;
    QStringList missing;
    for (const auto& folder : FrameFiles::SplitFolders(m_panel.FolderPath().toStdString())) {
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be queried is
        // reported as missing like one that does not exist.
        if (!fs::is_directory(folder, error)) {
            missing.push_back(QString::fromStdString(folder));
        }
        folders.emplace_back(folder);
    }
    if (folders.empty()) {
        m_wiring.Status("Choose a folder first.", true);
        return false;
    }
    // One missing folder refuses the whole scan. The loop has gathered them all first, so the
    // message names each of them.
    if (!missing.isEmpty()) {
        m_wiring.Status("Folder not found: " + missing.join("; "), true);
        return false;
    }
    auto run = std::make_shared<ScanRun>(++m_generation, m_panel.CalculateMetrics(), bypassStore);
    run->Folders = folders;
    run->Subfolders = m_panel.ScanSubfolders();
    // From here on, callbacks of an earlier run find that they no longer match m_run and return
    // without touching the panel.
    m_run = run;
    m_storeErrorShown = false;
    m_panel.SetProgress(0);
    m_wiring.Started();
    m_panel.SetRunning(true, true, false);
    m_panel.SetTexts("Looking for FITS and XISF frames…", run->Subfolders ? "in the folders and their subfolders" : "");
    m_wiring.Status(run->Subfolders ? "Looking for FITS and XISF frames in the folders and their subfolders…"
                                    : "Looking for FITS and XISF frames…",
                    false);
    ScanCache* cache = m_cache; // closed only after the runner has joined this run
    // The settings and the paths already shown are read here on the UI thread; the job works from
    // this request alone.
    FolderScan::ListRequest request{
        .Folders = folders,
        .Subfolders = run->Subfolders,
        .RejectedSubfolder = QString::fromStdString(m_settings.Settings().RejectedSubfolder).trimmed().toStdString(),
        .Shown = m_wiring.RowPaths()};
    m_runner.StartLong<ScanListing>(
        [files = m_files, cache, request = std::move(request)](std::stop_token stop) {
            std::optional<ScanCacheRecords> records;
            if (cache != nullptr) {
                // Without a scan database the optional stays empty and the listing gets a null
                // pointer.
                records.emplace(*cache);
            }
            return FolderScan::List(files, request, records ? &*records : nullptr, stop);
        },
        [this, run](Outcome<ScanListing> listed) { OnListed(run, std::move(listed)); }, run->Stop.get_token());
    return true;
}

void ScanRunner::OnListed(const std::shared_ptr<ScanRun>& run, Outcome<ScanListing> listed) {
    if (run != m_run) {
        return;
    }
    // A stop asked for after the listing ended but before its result came here still stops the run here.
    if (listed.IsCancelled() || run->Stop.stop_requested()) {
        Stop("Cancelled while looking for frames - nothing was scanned.", false);
        return;
    }
    if (!listed.HasValue()) {
        Stop("Could not list the folder: " + QString::fromStdString(listed.Error()), true);
        return;
    }
    ScanFiles& found = listed.Value().Files;
    run->Forgotten = listed.Value().Forgotten;
    // Kept on the run, not shown yet: DrainPending takes it and puts it in the status line once
    // measuring is under way.
    if (listed.Value().StoreError) {
        run->NoteStoreError(*listed.Value().StoreError);
    }
    m_wiring.CopiesFound(found.Copies, run->Folders);
    run->SkippedProducts = found.Products.size();
    run->CopiesLeftOut = found.Copies.size();
    const QString notes = ScanReport::ListingNotes(found);
    if (found.Frames.empty()) {
        Stop((run->Folders.size() == 1 ? "No FITS or XISF frames in that folder."
                                       : "No FITS or XISF frames in those folders.") +
                 notes,
             true);
        return;
    }
    // Must come before the frames are sorted out: it may clear the list, and then no frame has a
    // row and all of them are measured.
    TakeListedFolders(*run, found.Frames.size());
    const std::size_t before = m_wiring.Tally().Rows;
    m_wiring.RemoveRows(std::set<std::string>(listed.Value().Vanished.begin(), listed.Value().Vanished.end()));
    // Counted from the rows that really went, so a vanished path that had no row does not add to
    // the number.
    run->Removed = before - m_wiring.Tally().Rows;
    FramesToMeasure measure = SortOutListed(std::move(found.Frames), run->Metrics);
    if (measure.Files.empty()) {
        // No grading pass follows on this path, so the verdicts of the remaining rows are
        // refreshed here.
        if (run->Removed > 0) {
            m_wiring.RefreshVerdicts();
        }
        Stop(ScanReport::AlreadyScanned(run->Removed, measure.Known), false);
        return;
    }
    // Done before StartMeasuring takes BaseCount. With 10 rows of which 3 are read again, the base
    // is 7 and the run adds 3; left in place, the old rows would stand beside the new ones.
    m_wiring.RemoveRows(measure.Again);
    StartMeasuring(run, std::move(measure.Files), notes);
}

void ScanRunner::TakeListedFolders(const ScanRun& run, std::size_t frames) {
    QStringList folderTexts;
    for (const auto& folder : run.Folders) {
        folderTexts.push_back(QString::fromStdString(folder.string()));
    }
    const QString folderText = folderTexts.join("; ");
    // The folders are compared as one joined text, so the same folders in another order also count
    // as a change and clear the results.
    if (m_wiring.HasResults() && (folderText != m_lastFolders || run.Subfolders != m_lastSubfolders)) {
        m_wiring.ClearResults();
    }
    m_lastFolders = folderText;
    m_lastSubfolders = run.Subfolders;
    m_wiring.Remember(folderText, run.Subfolders, frames);
}

// Rows that need no new measurement stay; a failed frame and (with metrics) an unmeasured light are read again.
ScanRunner::FramesToMeasure ScanRunner::SortOutListed(std::vector<fs::path> frames, bool metrics) const {
    FramesToMeasure measure;
    for (auto& file : frames) {
        const FrameResult* record = m_wiring.RecordOf(file.string());
        const bool keep =
            record != nullptr && !record->Error && (record->Measured || !record->IsLightFrame() || !metrics);
        if (keep) {
            ++measure.Known;
            continue;
        }
        // A file with no row is new and has nothing to remove. The path must be read before the
        // file is moved into measure.Files.
        if (record != nullptr) {
            measure.Again.insert(file.string());
        }
        measure.Files.push_back(std::move(file));
    }
    return measure;
}

void ScanRunner::StartMeasuring(const std::shared_ptr<ScanRun>& run, std::vector<fs::path> toScan,
                                const QString& notes) {
    // Base count and list generation are taken after the removals and a possible clearing, so they
    // describe the list the new rows join.
    run->BaseCount = m_wiring.Tally().Rows;
    run->ResultsGeneration = m_wiring.ResultsGeneration();
    run->Total = toScan.size();
    // DrainPending returns early while this is true, so it has to be lowered before the timer can
    // have any effect.
    run->Listing = false;
    m_wiring.SetDirty(false);
    m_panel.StartCounting();
    m_panel.SetRunning(true, false, false);
    ShowCount(0, run->Total);
    // With no earlier pass on record, the first drain that adds newly read frames may start a
    // streaming pass at once.
    m_lastPassEnd.reset();
    m_passGap = FirstPassGap;
    m_wiring.Status((run->Metrics ? "Scanning " : "Reading ") + QString::number(run->Total) +
                        (run->Metrics ? " frames…" : " headers…") + notes,
                    false);

    m_drainTimer = m_runner.Services().Timers.Make();
    m_drainTimer->Start(DrainInterval, true, [this] { DrainPending(); });

    ScanCache* cache = m_cache;
    FrameScan::Options options{.Inputs = std::move(toScan),
                               .IncludeSubfolders = false,
                               .IncludeRaw = true,
                               .Settings = m_wiring.Rules(),
                               .Metrics = run->Metrics,
                               .Pictures = PictureFiles::Decoder()};
    auto culture = std::make_shared<NumberCulture>(m_culture);
    // The callback itself is optional; when it is not set, the scan runs without a scoring model.
    const std::optional<std::filesystem::path> scoringModel =
        m_wiring.ScoringModel ? m_wiring.ScoringModel() : std::nullopt;
    m_runner.StartLong<FrameScan::Result>(
        [run, cache, options = std::move(options), culture, scoringModel](std::stop_token stop) mutable {
            // The scan's own scorer, shared by its workers; a model that cannot be loaded fails the scan with
            // the loader's message rather than scanning without the score that was asked for.
            std::unique_ptr<CnnScorer> scorer;
            if (scoringModel && run->Metrics) {
                scorer = std::make_unique<CnnScorer>(*scoringModel);
                // A plain pointer into the scorer owned by this job, which outlives the
                // FolderScan::Scan call that uses it.
                options.Scorer = scorer.get();
            }
            // With the network on, a frame stored without this model's score is read and scored again.
            std::optional<ScanCacheRecords> records;
            if (cache != nullptr) {
                records.emplace(*cache, scorer ? std::optional(scorer->ModelName()) : std::nullopt);
            }
            return FolderScan::Scan(
                options, records ? &*records : nullptr, run->BypassStore, *culture,
                [run](FrameScan::Progress progress) {
                    // Called as frames finish, away from the UI thread. It therefore touches the
                    // run's locked queue and error slot and leaves the panel and rows alone.
                    if (progress.StoreError) {
                        run->NoteStoreError(*progress.StoreError);
                    }
                    // Frames finished after a stop are stored but not shown: the next scan finds them stored.
                    if (!run->Stop.stop_requested()) {
                        // Processed rises in Push, so frames that finish after a stop are missing
                        // from the summary's counts as well as from the list.
                        run->Push(std::move(progress.Record), progress.Kind == FrameScan::Outcome::Stored);
                    }
                },
                stop);
        },
        [this, run](Outcome<FrameScan::Result> measured) { OnMeasured(run, measured); }, run->Stop.get_token());
}

void ScanRunner::DrainPending() {
    // A copy of the shared pointer keeps the run alive until this call ends.
    const auto run = m_run;
    if (!run || run->Listing) {
        return;
    }
    if (run->ResultsGeneration != m_wiring.ResultsGeneration()) {
        // The list was cleared under the run: its late results never land in the new list.
        while (!run->Take(RowsPerTick).empty()) {
        }
        // The queue has been emptied although nothing is shown, because OnMeasured loops until it
        // is empty.
        return;
    }
    std::vector<ScanRun::Finished> taken = run->Take(RowsPerTick);
    std::vector<FrameResult> batch;
    batch.reserve(taken.size());
    for (auto& finished : taken) {
        ++(finished.FromStore ? m_counters.FromStore : m_counters.FilesRead);
        // An unreadable frame becomes a row whatever its type, so the user sees the failure;
        // readable frames other than lights are just counted.
        if (finished.Result.Error || finished.Result.IsLightFrame()) {
            batch.push_back(std::move(finished.Result));
        } else {
            ++run->SkippedCalibration;
        }
    }
    if (const auto error = run->TakeStoreError(); error && !m_storeErrorShown) {
        // Said once; the scan goes on without storing.
        m_storeErrorShown = true;
        m_wiring.Status(QString::fromStdString(*error), true);
    }
    // Counts calibration frames too. Total includes them, so progress would otherwise stop short
    // of 100 percent.
    run->Drained += taken.size();
    const std::size_t processed = run->Processed();
    const std::size_t stored = run->Stored();
    // Looks at what the workers finished since the last drain: from 100 processed and 40 stored to
    // 150 and 90, both grew by 50, so everything new came from the store and no streaming pass is
    // started for it.
    const bool allFromStore = processed > run->ProcessedAtLastDrain &&
                              stored - run->StoredAtLastDrain == processed - run->ProcessedAtLastDrain;
    run->ProcessedAtLastDrain = processed;
    run->StoredAtLastDrain = stored;
    if (taken.empty()) {
        return;
    }
    // A batch of calibration frames alone moves the progress on but adds no row, so there is
    // nothing new to grade.
    if (batch.empty()) {
        ShowProgress();
        return;
    }
    ++m_counters.DrainTicks;
    m_counters.MaxRowsPerTick = std::max(m_counters.MaxRowsPerTick, static_cast<int>(batch.size()));
    m_wiring.AddRows(std::move(batch));
    // The rows are in by now. The texts set by Cancel or OnMeasured must stay, and a streaming
    // pass would be pointless shortly before the final one.
    if (m_panel.IsCancelling() || run->Finishing) {
        return;
    }
    ShowProgress();
    const auto now = m_runner.Services().Clock.Now();
    // One streaming pass at a time, and the next one waits until m_passGap has gone by since the
    // last ended.
    if (!allFromStore && !m_streamingPass && (!m_lastPassEnd || now - *m_lastPassEnd > m_passGap)) {
        StartStreamingPass();
    }
}

void ScanRunner::StartStreamingPass() {
    m_streamingPass = true;
    const auto started = m_runner.Services().Clock.Now();
    StartVerdictPass(PassKind::Streaming, [this, started](bool) {
        // Lowered whether or not the pass was published; otherwise one superseded pass would block
        // further streaming passes for the rest of the run.
        m_streamingPass = false;
        const auto end = m_runner.Services().Clock.Now();
        m_lastPassEnd = end;
        // A slow pass is followed by a pause at least as long as it took.
        m_passGap = std::max(FirstPassGap, std::chrono::duration_cast<std::chrono::milliseconds>(end - started));
    });
}

void ScanRunner::ShowPhase() {
    // The scan database's refusal stays in the status line until the summary; the scan card shows the phase.
    if (!m_storeErrorShown) {
        m_wiring.Status(m_panel.ScanHeadline() + "…", false);
    }
}

// Needs a current run, since m_run is dereferenced unchecked. 30 frames of 120 give 25 percent; a
// total of zero gives 0 instead of a division by zero.
void ScanRunner::ShowProgress() {
    const auto& run = *m_run;
    const std::size_t done = std::min(run.Drained, run.Total);
    m_panel.SetProgress(run.Total < 1 ? 0.0 : static_cast<double>(done) * 100 / static_cast<double>(run.Total));
    if (!m_panel.IsCancelling()) {
        ShowCount(done, run.Total);
    }
}

void ScanRunner::ShowCount(std::size_t done, std::size_t total) {
    const QString status = m_panel.Count(done, total, m_run ? m_run->Stored() : 0);
    // The scan database's refusal stays in the status line; the scan card goes on counting.
    if (!m_storeErrorShown) {
        m_wiring.Count(status);
    }
}

// Requests the stop and changes the texts, but does not end the run: OnListed or OnMeasured does
// that when the background work returns. A second press is ignored.
void ScanRunner::Cancel() {
    if (!m_panel.IsRunning() || !m_run || m_run->Stop.stop_requested()) {
        return;
    }
    const std::size_t done = m_run->Processed();
    // Keeps the listing flag as it is, so the text below can tell a stop during the listing from
    // one during measuring.
    m_panel.SetRunning(true, m_panel.IsListing(), true);
    m_wiring.Status("Stopping - keeping the " + QString::number(done) + Plural(done, " frame", " frames") +
                        " scanned so far…",
                    false);
    m_panel.SetTexts(m_panel.IsListing() ? QString("Stopping…")
                                         : "Stopping - keeping the " + Grouped(done) +
                                               Plural(done, " frame", " frames") + " scanned so far",
                     "");
    m_run->Stop.request_stop();
}

void ScanRunner::OnMeasured(const std::shared_ptr<ScanRun>& run, const Outcome<FrameScan::Result>& measured) {
    if (run != m_run) {
        return;
    }
    m_drainTimer.reset();
    // Lets DrainPending go on adding rows while holding back its progress display and streaming
    // passes.
    run->Finishing = true;
    // The frames' pooled buffers go back to the system a moment later, unless another scan runs by then.
    MemoryTrim::Soon([scanning = m_panel.RunningFlag()] { return !scanning->load(); }, std::chrono::milliseconds(1500));
    // Everything queued before the end becomes rows.
    while (!run->IsEmpty()) {
        DrainPending();
    }
    const bool cancelled = run->Stop.stop_requested();
    // A cancelled outcome is not a failure: it goes on below, so the frames scanned so far are
    // graded too.
    if (!measured.HasValue() && !measured.IsCancelled()) {
        FinishScan(run, cancelled, QString::fromStdString(measured.Error()));
        return;
    }
    if (cancelled) {
        const std::size_t added = m_wiring.Tally().Rows - run->BaseCount;
        m_wiring.Status("Stopping - sorting out the " + QString::number(added) + " frames scanned so far…", false);
        m_panel.SetTexts("Stopping - sorting out the " + Grouped(added) + " frames scanned so far", m_panel.ScanDetail());
        if (m_wiring.HasResults()) {
            m_wiring.SetDirty(true);
        }
    }
    m_wiring.StoreChanged();
    m_panel.SetRunning(true, true, m_panel.IsCancelling());
    if (!cancelled) {
        m_panel.SetTexts("Saving the scanned frames", "and loading the earlier scans each rig's baseline is taken from");
        ShowPhase();
    }
    // The final pass is started from the callback, so its snapshot is taken after the history has
    // arrived.
    LoadRigHistory([this, run, cancelled] {
        // Checked again because another run may have taken over while the history was loading.
        if (run != m_run) {
            return;
        }
        const std::size_t lights = m_wiring.Tally().Readable;
        m_panel.SetTexts("Checking " + Grouped(lights) + " frames against their sessions",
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

void ScanRunner::FinishScan(const std::shared_ptr<ScanRun>& run, bool cancelled, const QString& failure) {
    m_drainTimer.reset();
    // A streaming pass may still be out, and the next run must be able to start its own.
    m_streamingPass = false;
    m_wiring.Regroup();
    m_panel.SetRunning(false, false, false);
    if (!failure.isEmpty()) {
        // The run ended through its finishing path: flags reset, rows kept, the error reported once.
        CrashReports::Write(std::make_exception_ptr(std::runtime_error(failure.toStdString())),
                            CrashReports::BackgroundTaskFailed);
        m_wiring.Status("Scan failed: " + failure, true);
        return;
    }
    const ScanTally tally = m_wiring.Tally();
    // Added is the growth of the list: 50 rows now over a base of 10 gives 40. Forgotten is signed
    // in the run, so a negative value is raised to 0 before the cast.
    const ScanReport::Ended ended{.Total = run->Total,
                                  .Added = tally.Rows - run->BaseCount,
                                  .BaseCount = run->BaseCount,
                                  .Rows = tally.Rows,
                                  .Processed = run->Processed(),
                                  .Stored = run->Stored(),
                                  .Lights = tally.Readable,
                                  .Unreadable = tally.Unreadable,
                                  .WithoutMetrics = tally.WithoutMetrics,
                                  .SkippedCalibration = run->SkippedCalibration,
                                  .SkippedProducts = run->SkippedProducts,
                                  .Removed = run->Removed,
                                  .Forgotten = static_cast<std::size_t>(std::max(run->Forgotten, 0)),
                                  .Metrics = run->Metrics};
    if (cancelled) {
        m_wiring.Status(ScanReport::Cancelled(ended), false);
    } else {
        m_wiring.Status(ScanReport::Finished(ended), false);
        // Signalled for a completed run, not for a cancelled or failed one.
        m_wiring.Scanned();
    }
    m_wiring.SelectFirst();
}

// Grades a snapshot in the background and publishes it if it is still wanted. The callback runs in
// either case and learns through its argument whether the verdicts were shown.
void ScanRunner::StartVerdictPass(PassKind kind, std::function<void(bool published)> then) {
    // Taking a new serial outdates the passes still running: if pass 4 returns after pass 5 began,
    // 4 no longer equals m_passSerial and its verdicts are dropped.
    const int serial = ++m_passSerial;
    const int results = m_wiring.ResultsGeneration();
    const auto run = m_run;
    ++m_counters.VerdictPassesStarted;
    // The pool grades the copies against the stored history only; the rows' records stay here, untouched until
    // the pass is published.
    auto snapshot = std::make_shared<GradingSnapshot>(m_wiring.GradingCopies());
    m_runner.Start<std::shared_ptr<GradingSnapshot>>(
        [snapshot, settings = m_wiring.Rules(), culture = m_culture](std::stop_token) {
            snapshot->Grade(settings, culture);
            return snapshot;
        },
        [this, kind, serial, results, run, then = std::move(then)](Outcome<std::shared_ptr<GradingSnapshot>> graded) {
            // A pass that a later one superseded, or whose list was cleared, changes nothing.
            bool current = serial == m_passSerial && results == m_wiring.ResultsGeneration() && graded.HasValue();
            // Streaming verdicts are provisional, so they are also dropped once the run has
            // changed, ended or been cancelled.
            if (kind == PassKind::Streaming) {
                current = current && run == m_run && m_panel.IsRunning() && !m_panel.IsCancelling();
            }
            // Another re-grade was asked for meanwhile, so these verdicts may rest on old
            // settings; RunRejudge goes round again instead.
            if (kind == PassKind::Rejudge) {
                current = current && !m_rejudgeAgain;
            }
            if (current) {
                ++m_counters.VerdictPassesPublished;
                m_wiring.ShowVerdicts(*graded.Value());
            }
            then(current);
        });
}

void ScanRunner::LoadRigHistory(std::function<void()> then) {
    // With no database there is no history to load, and the continuation runs at once within this
    // call.
    if (m_cache == nullptr) {
        then();
        return;
    }
    ScanCache* cache = m_cache; // closed only after the runner has waited for this job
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
            // A failed load leaves the earlier history in place, and the continuation still runs,
            // so the scan can reach its summary.
            if (loaded.HasValue()) {
                m_rigHistory = loaded.Value().History;
                if (loaded.Value().StoreError && m_panel.IsRunning() && !m_storeErrorShown) {
                    m_storeErrorShown = true;
                    m_wiring.Status(QString::fromStdString(*loaded.Value().StoreError), true);
                }
            }
            then();
        });
}

void ScanRunner::Rejudge() {
    if (m_wiring.Tally().Rows == 0) {
        return;
    }
    if (m_panel.IsRunning()) {
        // The scan's next drain grades with the new settings.
        GradeSoon();
        m_wiring.ApplyFilter();
        return;
    }
    if (m_panel.IsRejudging()) {
        // However many requests arrive during a re-grade, they set one flag and lead to one more
        // round.
        m_rejudgeAgain = true;
        return;
    }
    RunRejudge();
}

void ScanRunner::RunRejudge() {
    m_panel.SetRejudging(true);
    const auto started = m_runner.Services().Clock.Now();
    // Taken once, outside the round, so the reported change spans all repeats and not just the
    // last one.
    const ScanTally before = m_wiring.Tally();
    // The function is held by a shared pointer that it captures itself, so it can start itself
    // again from the pass's callback and lives until that callback clears it.
    const auto round = std::make_shared<std::function<void()>>();
    *round = [this, started, before, round] {
        // Lowered before the pass reads the rules, so a request that comes in later is noticed
        // when the pass returns.
        m_rejudgeAgain = false;
        const std::size_t lights = m_wiring.Tally().Readable;
        const QString profile = m_wiring.ProfileName();
        m_panel.SetTexts("Applying " + (profile.isEmpty() ? QString("the new") : profile) + " screening to " +
                             Grouped(lights) + Plural(lights, " frame", " frames"),
                         "stored measurements only - no frames are read again");
        StartVerdictPass(PassKind::Rejudge, [this, started, before, round](bool published) {
            if (!published && m_rejudgeAgain) {
                (*round)();
                return;
            }
            *round = nullptr; // the loop ends: nothing keeps the round alive
            m_wiring.ApplyFilter();
            // Must be lowered before the waiting scan is started below, or Start would see a
            // re-grade still running and put the scan off again.
            m_panel.SetRejudging(false);
            const ScanTally after = m_wiring.Tally();
            m_wiring.Status(ScanReport::Regraded(Seconds(m_runner.Services().Clock.Now() - started), before.Good,
                                                 after.Good, before.Bad, after.Bad),
                            false);
            // The exchange empties the slot before Start runs, so the waiting scan is started
            // once.
            if (const auto pending = std::exchange(m_scanAfterRejudge, std::nullopt)) {
                Start(*pending);
            }
        });
    };
    (*round)();
}

} // namespace halvorn::app
