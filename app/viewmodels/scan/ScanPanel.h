#pragma once

#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/common/ViewModelServices.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace halvorn::app {

class PanelState;

// The scan card and what a scan starts from: the folders, whether their subfolders are taken and whether frames are
// measured (stored in the settings), whether a scan, its listing, its stopping or a re-grade runs, the progress, and
// the card's headline and detail with the rate and the time left, and the commands that start, stop and clear a
// scan. The runs (ScanRunner) say where they are; the commands reach them and the frame list through Needs.
class ScanPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FolderPath READ FolderPath WRITE SetFolderPath NOTIFY FolderPathChanged)
    Q_PROPERTY(bool ScanSubfolders READ ScanSubfolders WRITE SetScanSubfolders NOTIFY ScanSubfoldersChanged)
    Q_PROPERTY(bool CalculateMetrics READ CalculateMetrics WRITE SetCalculateMetrics NOTIFY CalculateMetricsChanged)
    Q_PROPERTY(bool IsRunning READ IsRunning NOTIFY IsRunningChanged)
    Q_PROPERTY(bool IsListing READ IsListing NOTIFY IsListingChanged)
    Q_PROPERTY(bool IsCancelling READ IsCancelling NOTIFY IsCancellingChanged)
    Q_PROPERTY(bool ShowPercent READ ShowPercent NOTIFY IsListingChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(bool IsRejudging READ IsRejudging NOTIFY IsRejudgingChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(QString ScanHeadline READ ScanHeadline NOTIFY ScanHeadlineChanged)
    Q_PROPERTY(QString ScanDetail READ ScanDetail NOTIFY ScanDetailChanged)
    Q_PROPERTY(halvorn::app::Command* AnalyseCommand READ AnalyseCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* RescanCommand READ RescanCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearScanCommand READ ClearScanCommand CONSTANT)

public:
    // What the commands reach: the runs of the card's folders (started, reading every frame again when the store
    // is bypassed; whether one started) and their stop, whether a stack holds the window, and the frame list: its
    // results, its viewer mode left, its rows forgotten and the selection of the frame looked at (the shared
    // state's) once listed again. A panel made without them shows a scan but offers no command.
    struct Needs {
        std::function<bool(bool bypassStore)> Start;
        std::function<void()> Stop;
        std::function<bool()> HasResults;
        std::function<void()> LeaveViewer;
        std::function<void()> ClearList;
        std::function<void(const std::string& path)> SelectWhenListed;
        StatusReport Status;
        // Where whether a scan runs is published for the other panels, and whether a stack holds the window and
        // the frame looked at are read (none: a card on its own, which no stack holds).
        PanelState* SharedState;
    };

    ScanPanel(SettingsSaver& settings, const SteadyClock& clock, Needs needs = {}, QObject* parent = nullptr);

    const QString& FolderPath() const { return m_folderPath; }
    void SetFolderPath(const QString& path);
    bool ScanSubfolders() const { return m_scanSubfolders; }
    void SetScanSubfolders(bool on);
    bool CalculateMetrics() const { return m_calculateMetrics; }
    void SetCalculateMetrics(bool on);
    // Turns Metrics off for the scans until RestoreCalculateMetrics, leaving the saved choice alone: opening one
    // file lists its folder quickly without changing how the user's own scans run.
    void SuspendCalculateMetrics();
    void RestoreCalculateMetrics();

    bool IsRunning() const { return m_isRunning; }
    bool IsListing() const { return m_isListing; }
    bool IsCancelling() const { return m_isCancelling; }
    bool ShowPercent() const { return m_isRunning && !m_isListing; }
    bool IsBusy() const { return m_isRunning || m_isRejudging; }
    bool IsRejudging() const { return m_isRejudging; }
    double Progress() const { return m_progress; }
    const QString& ScanHeadline() const { return m_scanHeadline; }
    const QString& ScanDetail() const { return m_scanDetail; }

    void SetRunning(bool running, bool listing, bool cancelling);
    void SetRejudging(bool on);
    void SetTexts(const QString& headline, const QString& detail);
    void SetProgress(double percent);
    // Whether a scan runs, for a check on another thread that may outlive this panel (the memory trim's).
    std::shared_ptr<const std::atomic<bool>> RunningFlag() const { return m_scanning; }

    // The measuring starts now: the rate is counted from here.
    void StartCounting();
    // Counts `done` of `total` frames (`stored` of them from earlier scans) into the card's texts; returns the
    // status line's text: "Scanning 12 / 40 · 3.5 frames/s · ~8s left".
    QString Count(std::size_t done, std::size_t total, std::size_t stored);
    // "12s", "4m 7s", "1h 05m".
    static QString TimeLeft(double seconds);

    // Scans the chosen folders (the Scan button); the rescan forgets the list and reads every frame again,
    // bypassing the scan database. Neither starts while a scan or a stack runs.
    Q_INVOKABLE void Analyse();
    Q_INVOKABLE void Rescan();
    // Stops the running scan, keeping the frames scanned so far.
    Q_INVOKABLE void Cancel();
    // Forgets everything scanned.
    Q_INVOKABLE void ClearScan();
    // Starts a scan of FolderPath unless a scan or a stack runs, keeping the viewer mode; whether it started.
    bool ScanChosenFolders();
    // The folder picker's accept action: adds the picked folders to FolderPath, turns subfolders off and scans.
    void ApplyPickedFolders(const QStringList& folders);
    Command* AnalyseCommand();
    Command* RescanCommand();
    Command* CancelCommand();
    Command* ClearScanCommand();
    // Something the commands' tests read outside this panel changed (the list's results, a stack run).
    void RecheckCommands() { m_commands.ReevaluateAll(); }

signals:
    void FolderPathChanged();
    void ScanSubfoldersChanged();
    void CalculateMetricsChanged();
    void IsRunningChanged();
    void IsListingChanged();
    void IsCancellingChanged();
    void IsBusyChanged();
    void IsRejudgingChanged();
    void ProgressChanged();
    void ScanHeadlineChanged();
    void ScanDetailChanged();

private:
    // Hands whether a scan runs or judges again to the shared state, before the card tells of a change.
    void PublishRunning(bool running, bool rejudging);
    bool CanStart() const;
    bool CanClear() const;

    SettingsSaver& m_settings;
    const SteadyClock& m_clock;
    Needs m_needs;
    CommandCache m_commands{*this};
    QString m_folderPath;
    bool m_scanSubfolders = true;
    bool m_calculateMetrics = false;
    bool m_isRunning = false;
    std::shared_ptr<std::atomic<bool>> m_scanning = std::make_shared<std::atomic<bool>>(false);
    bool m_isListing = false;
    bool m_isCancelling = false;
    bool m_isRejudging = false;
    double m_progress = 0;
    QString m_scanHeadline;
    QString m_scanDetail;
    std::chrono::steady_clock::time_point m_scanStarted{};
    std::deque<std::pair<std::size_t, std::chrono::steady_clock::time_point>> m_rateSamples;
};

} // namespace halvorn::app
