#pragma once

#include "common/NumberCulture.h"
#include "stores/MeasuredHistory.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/scan/ScanRun.h"
#include "viewmodels/scan/ScanWiring.h"
#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorn {
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

class ScanCache;
class ScanPanel;

// What the scans and the verdict passes did, counted for the driver and the benchmarks.
struct ScanCounters {
    int DrainTicks = 0;     // drains that made rows
    int MaxRowsPerTick = 0; // most rows one drain made
    int FilesRead = 0;      // frames read from their files
    int FromStore = 0;      // frames taken from the scan database
    int VerdictPassesStarted = 0;
    int VerdictPassesPublished = 0;
};

// Runs the scans the scan card starts: lists the folders (off the UI thread), measures the frames through the
// frame-scan workflow with the scan database, moves the finished frames into the list a batch per drain tick,
// grades them against their sessions while they arrive and once at the end, and re-grades the list when the
// screening changes. It keeps the card (ScanPanel) current and reaches the rest of the window through its wiring
// only. Built and used on the UI thread; its continuations end with the async runner's shutdown.
class ScanRunner {
public:
    enum class PassKind { Streaming, Final, Rejudge };

    struct Needs {
        AsyncRunner& Runner;
        ScanPanel& Panel;
        SettingsSaver& Settings;
        ScanCache* Cache; // none when the scan database could not be opened
        const FrameFiles& Files;
        const NumberCulture& Culture;
        // The program's solving service: every light frame a scan measures or takes from the store is solved with
        // the open star database on the scan's workers. None: nothing is solved.
        std::shared_ptr<const PlateSolving> Solving{};
    };
    ScanRunner(Needs needs, ScanWiring wiring);

    // Scans the card's folders; the frames already in the list are left as they are unless they failed or (with
    // metrics) were not measured. Bypassing the store reads every frame again. Whether a scan started (or waits
    // for the re-grade that runs); a refusal is said in the status line.
    bool Start(bool bypassStore);
    // Stops the running scan, keeping the frames scanned so far.
    void Cancel();
    // Moves finished frames of the running scan into the list, at most 250 a call (the drain timer's tick).
    void DrainPending();

    // Grades every frame again with the current screening, from the measurements only; during a scan its next
    // drain grades with it.
    void Rejudge();
    // The running scan grades at its next drain, whatever the pause after its last pass.
    void GradeSoon() { m_lastPassEnd.reset(); }
    // A pass graded on the UI thread was shown: a pass still on the pool is older and publishes nothing.
    void GradedNow() {
        ++m_passSerial;
        ++m_counters.VerdictPassesPublished;
    }
    // Grades copies of the light frames on the pool and publishes the outcome, unless a later pass started or the
    // list was cleared meanwhile; then runs the continuation.
    void StartVerdictPass(PassKind kind, std::function<void(bool published)> then);
    // Loads each rig's stored measurements (the history sessions are graded against), then runs the continuation.
    void LoadRigHistory(std::function<void()> then);
    // Shows frames from the scan database as a scan's results: made rows, graded against their sessions with the
    // rigs' history loaded afresh, grouped, and the first rejected one selected; then the continuation with the
    // number of rows.
    void ShowStored(std::vector<FrameResult> records, std::function<void(std::size_t rows)> shown);
    const std::shared_ptr<const MeasuredHistory>& RigHistory() const { return m_rigHistory; }

    // The folders of the running or the last scan.
    std::vector<std::filesystem::path> Folders() const;
    const ScanCounters& Counters() const { return m_counters; }
    void ResetCounters() { m_counters = {}; }
    // The least time from the end of one session pass of a scan to the start of the next.
    std::chrono::milliseconds PassGap() const { return m_passGap; }

private:
    void OnListed(const std::shared_ptr<ScanRun>& run, Outcome<ScanListing> listed);
    // The listed folders become the last scanned and a recent scan; other folders than last time clear the list.
    void TakeListedFolders(const ScanRun& run, std::size_t frames);
    // The listed frames to measure (those already listed again: Again), and how many rows stay as they are.
    struct FramesToMeasure {
        std::vector<std::filesystem::path> Files;
        std::set<std::string> Again;
        std::size_t Known = 0;
    };
    FramesToMeasure SortOutListed(std::vector<std::filesystem::path> frames, bool metrics) const;
    void StartMeasuring(const std::shared_ptr<ScanRun>& run, std::vector<std::filesystem::path> toScan,
                        const QString& notes);
    void StartStreamingPass();
    void OnMeasured(const std::shared_ptr<ScanRun>& run, const Outcome<FrameScan::Result>& measured);
    void FinishScan(const std::shared_ptr<ScanRun>& run, bool cancelled, const QString& failure);
    void Stop(const QString& message, bool isError);
    // The status line follows the scan card's headline.
    void ShowPhase();
    void ShowProgress();
    // The scan card counts the frames; the status line follows unless it holds the scan database's refusal.
    void ShowCount(std::size_t done, std::size_t total);
    void RunRejudge();

    AsyncRunner& m_runner;
    ScanPanel& m_panel;
    SettingsSaver& m_settings;
    ScanCache* m_cache;
    std::shared_ptr<const PlateSolving> m_solving;
    const FrameFiles& m_files;
    const NumberCulture& m_culture;
    ScanWiring m_wiring;

    std::shared_ptr<ScanRun> m_run; // the running scan, or the last one
    int m_generation = 0;
    int m_passSerial = 0; // only the latest pass publishes
    std::unique_ptr<UiTimer> m_drainTimer;
    bool m_streamingPass = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastPassEnd;
    std::chrono::milliseconds m_passGap{400};
    QString m_lastFolders;
    bool m_lastSubfolders = false;
    std::optional<bool> m_scanAfterRejudge; // a scan asked for during a re-grade, and whether it bypasses the store
    bool m_rejudgeAgain = false;
    bool m_storeErrorShown = false;
    // The stored measurements of each rig, replaced as a whole; the history every pass grades against.
    std::shared_ptr<const MeasuredHistory> m_rigHistory = std::make_shared<const MeasuredHistory>();
    ScanCounters m_counters;
};

} // namespace halvorn::app
