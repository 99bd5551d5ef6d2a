#pragma once

#include "viewmodels/buildup/BuildUpPanel.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/records/MasterPlan.h"
#include "viewmodels/records/ShownStackFile.h"
#include "viewmodels/stack/StackFramesMeasuring.h"
#include "viewmodels/stack/StackRun.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class GpuHandOff;
struct ColourPicture;
struct StackProgress;
} // namespace halvorn

namespace halvorn::app {

class FrameRow;
class NightVision;
class SessionGroup;
class ScanCache;
class ShownStackPanel;
class StackEntries;
class StackStore;

// The stack card and its run: the frame set of a session (or the frames chosen in the list) with its summary and
// switches, the checks before a run (the scan, memory, scratch space), the run on a thread of its own with its
// phase and bar, its cancel, and the finished stack stored and shown. The stacking itself is the night-stacking
// workflow that `hvtool stack` runs; nothing here reads frames or writes the file. UI thread.
class StackPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool StackVisible READ StackVisible NOTIFY CardChanged)
    Q_PROPERTY(int StackFrameSet READ StackFrameSet WRITE SetStackFrameSet NOTIFY CardChanged)
    Q_PROPERTY(QStringList StackSetNames READ StackSetNames CONSTANT)
    Q_PROPERTY(QStringList StackFrameSetChoices READ StackFrameSetChoices CONSTANT)
    Q_PROPERTY(QString StackSummary READ StackSummary NOTIFY CardChanged)
    Q_PROPERTY(QString StackProblem READ StackProblem NOTIFY CardChanged)
    Q_PROPERTY(QStringList StackFrames READ StackFramePaths NOTIFY CardChanged)
    Q_PROPERTY(bool CanRunStack READ CanRunStack NOTIFY CardChanged)
    Q_PROPERTY(bool StackKeep READ StackKeep WRITE SetStackKeep NOTIFY CardChanged)
    Q_PROPERTY(QString StackKeepText READ StackKeepText NOTIFY CardChanged)
    Q_PROPERTY(bool StackRejectOutliers READ StackRejectOutliers WRITE SetStackRejectOutliers NOTIFY CardChanged)
    Q_PROPERTY(bool StackFullResolution READ StackFullResolution WRITE SetStackFullResolution NOTIFY CardChanged)
    // What full resolution costs and gains, for a stack of colour-camera frames; empty for mono frames.
    Q_PROPERTY(QString StackFullResolutionNote READ StackFullResolutionNote NOTIFY CardChanged)
    Q_PROPERTY(bool StackUseGpu READ StackUseGpu WRITE SetStackUseGpu NOTIFY CardChanged)
    Q_PROPERTY(bool HasGpuAccelerator READ HasGpuAccelerator NOTIFY CardChanged)
    Q_PROPERTY(QString StackGpuLabel READ StackGpuLabel NOTIFY CardChanged)
    Q_PROPERTY(bool IsStacking READ IsStacking NOTIFY IsStackingChanged)
    Q_PROPERTY(double StackProgress READ StackProgressValue NOTIFY ProgressChanged)
    Q_PROPERTY(QString StackPhase READ StackPhase NOTIFY ProgressChanged)
    Q_PROPERTY(bool HasStack READ HasStack NOTIFY HasStackChanged)
    Q_PROPERTY(QVariantMap LastStack READ LastStackMap NOTIFY HasStackChanged)
    Q_PROPERTY(bool StackBuildUp READ StackBuildUp WRITE SetStackBuildUp NOTIFY CardChanged)
    Q_PROPERTY(halvorn::app::BuildUpPanel* BuildUp READ BuildUp CONSTANT)

public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        ShownStackPanel& Shown;
        const NightVision& Night;
        std::function<const std::vector<FrameRow*>&()> AllRows;
        // The selected rows, whether a scan or a new grading runs (no stack starts then) and whether other stacks
        // are being made (a colour picture, the workflows' filter stacks); the card publishes its own run there.
        PanelState& State;
        std::function<void(FrameRow*)> Select;
        // The switch kept in the settings, whether a graphics card was found and the switch's label naming it.
        std::function<bool()> UseGpu;
        std::function<void(bool)> SetUseGpu;
        std::function<bool()> HasGpu;
        std::function<QString()> GpuLabel;
        GpuHandOff* Gpu = nullptr;
        // Bytes of memory available to this process (0: unknown), and free bytes of the temporary folder
        // (negative: unknown).
        std::function<std::int64_t()> AvailableMemory;
        std::function<std::int64_t()> TemporaryFreeBytes;
        // The preview's side: the largest int while the viewer renders at full resolution, else 2400.
        std::function<int()> PreviewSide;
        // The masters the card chose (per frame for a stack over several nights), and those a run used.
        std::function<MasterPlan()> Masters{};
        std::function<void(const MasterPlan&)> MastersUsed{};
        // Passed by each run's thread before it reads a frame: the run goes on once it returns, and a cancel ends
        // the wait (the gate is handed the run's token). None: the run starts at once.
        std::function<void(std::stop_token)> StartGate{};
        // What frames never measured are measured with before a stack: the scan store (none when it could not be
        // opened), the frame verdict's thresholds and the culture of its texts.
        std::function<ScanCache*()> ScanStore{};
        std::function<RuleSettings()> Rules{};
        std::function<NumberCulture()> Culture{};
        // The frames measured before a stack put in place of their rows (the old rows go), the frame of the first
        // path selected again and the frames of the others picked with it, and the list graded again. None: the
        // rows stay as they were, and the stack takes the new measurements all the same.
        std::function<void(std::vector<FrameResult> measured, const std::string& focusPath,
                           const std::vector<std::string>& chosenPaths)>
            ReplaceMeasured{};
        // The colour picture on screen (none: a stack or a frame is shown).
        std::function<const ColourPicture*()> ShownColour{};
    };

    // What the last finished stack was, as the window stored it.
    struct LastStackFacts {
        std::string Path{};
        std::string Key{};
        bool Kept = false;
        QString Caption{};
        std::vector<std::string> Frames{}; // in the order given to the stack
        MasterPlan Masters{};
        QString MastersText{};
        int ReferenceIndex = 0;
        int UsedFrames = 0;
        double Seconds = 0;
    };

    // What the runs reported: for checks from outside.
    struct Counters {
        int ProgressReports = 0;
        QStringList Phases{}; // the distinct phase texts, in order
    };

    // The preview's side unless the viewer renders at full resolution.
    static constexpr int PreviewSide = 2400;

    StackPanel(SettingsSaver& settings, Needs needs, QObject* parent = nullptr);
    ~StackPanel() override;

    // Opens the card for the selected row's session (or the nights session) with a frame set: none picks the
    // chosen frames when two or more rows are selected, the good ones for a measured row, else the matched ones.
    void OpenStackDialog(std::optional<int> set, SessionGroup* nightsSession = nullptr);
    Q_INVOKABLE void OpenStack(int set) { OpenStackDialog(set < 0 ? std::nullopt : std::optional(set)); }
    // From the rail: the session's first measured frame (else its first) is selected, then the card opens.
    void OpenStackForSession(SessionGroup* session, std::optional<int> set);
    // From the nights line: the joined session's frame is selected as above, and the card stacks every night.
    void OpenStackForNights(SessionGroup* nights, int set);
    // The Stack button; the Cancel button (and Esc while stacking); Close (and Esc while idle).
    Q_INVOKABLE void RunStack();
    Q_INVOKABLE void CancelStack();
    Q_INVOKABLE void CloseStack();
    // The good frames, then all frames of a session, each stacked unless a stack of it is stored.
    void StackGoodAndAll(SessionGroup* session);
    // The stack section of a rail line's menu (a RailNode), as entries a menu shows; Act carries one out.
    Q_INVOKABLE QVariantList SessionMenu(QObject* railNode);
    Q_INVOKABLE void Act(const QVariantMap& entry);
    // Stops a run and waits for nothing: the runner joins it on shutdown.
    void Shutdown();
    // The list regrouped its sessions, replaced rows or let them go: the card keeps the paths and session keys it
    // was opened with and looks its frames and its nights session up again, so that it never holds a row or a
    // session that is gone.
    void FollowRows();

    bool StackVisible() const { return m_visible; }
    int StackFrameSet() const { return m_set; }
    void SetStackFrameSet(int set);
    static QStringList StackSetNames();
    // The card's choices of frame set, by index.
    static QStringList StackFrameSetChoices();
    const QString& StackSummary() const { return m_summary; }
    const QString& StackProblem() const { return m_problem; }
    const std::vector<FrameRow*>& StackFrames() const { return m_frames; }
    QStringList StackFramePaths() const;
    bool CanRunStack() const { return !m_isStacking && m_frames.size() >= 2; }
    bool StackKeep() const { return m_keep; }
    void SetStackKeep(bool on);
    QString StackKeepText() const;
    // The switches are the settings' own, saved as they change.
    bool StackRejectOutliers() const { return m_settings.Settings().RejectOutliers; }
    void SetStackRejectOutliers(bool on);
    bool StackFullResolution() const { return m_settings.Settings().FullResolutionColour; }
    void SetStackFullResolution(bool on);
    QString StackFullResolutionNote() const;
    bool StackUseGpu() const { return m_needs.UseGpu(); }
    void SetStackUseGpu(bool on);
    // "Show the build-up": the run reports every step to the build-up panel.
    bool StackBuildUp() const { return m_settings.Settings().ShowBuildUp; }
    void SetStackBuildUp(bool on);
    BuildUpPanel* BuildUp() const { return m_buildUp.get(); }
    bool HasGpuAccelerator() const { return m_needs.HasGpu(); }
    QString StackGpuLabel() const { return m_needs.GpuLabel(); }
    // A problem of the card in a whole sentence; empty clears it.
    void ReportProblem(const QString& text) { SetProblem(text); }
    bool IsStacking() const { return m_isStacking; }
    // Whether any stack is being made: the card's run, or one made outside the card.
    bool MakingStacks() const { return m_needs.State.AnyStackRunning(); }
    // The stack on screen as the editor, the Save menu and "Open with" read it: its file (the last run's, or a colour
    // picture's store entry), title, caption, suggested file name and solution; none while a frame is shown.
    std::optional<ShownStackFile> ShownFile() const;
    double StackProgressValue() const { return m_progress; }
    const QString& StackPhase() const { return m_phase; }
    bool HasStack() const { return m_lastStack.has_value(); }
    const std::optional<LastStackFacts>& LastStack() const { return m_lastStack; }
    QVariantMap LastStackMap() const;
    const Counters& RunCounters() const { return m_counters; }
    // The session the card stacks: the nights session, else the selected row's.
    SessionGroup* SessionToStack() const;

signals:
    void CardChanged();
    // The card opened, or its frames changed: the masters follow.
    void CardOpened();
    void FramesChanged();
    void IsStackingChanged();
    void ProgressChanged();
    void HasStackChanged();
    // A stack was stored: the rail's and the library's lists follow.
    void StackStored();
    // The nights line's "Show" was picked; a row of the nights is selected already.
    void ShowNightsAsked(halvorn::app::SessionGroup* nights);
    // A line's "Compare this session's stacks" was picked; a row of the session is selected already.
    void CompareAsked();

private:
    class Channel;
    struct Finish;

    // Selects the session's first measured light frame (else its first); none, with an error status, without one.
    FrameRow* FirstToStack(SessionGroup* session);
    void SelectStackFrames();
    void SetProblem(const QString& text);
    void SetVisible(bool on);
    void SetStacking(bool on);
    // The frames of the card that were never measured, measured on a thread of their own before the stack; the
    // new measurements then replace the rows and the stack goes on from the frames chosen again.
    void MeasureFirst(std::vector<std::string> paths);
    void FinishMeasuring(StackFramesMeasuring::Measured measured, bool cancelled, const QString& failure,
                         const std::string& focusPath);
    // The checks that need measured frames (memory, scratch space, where the file goes), then the stack's own run;
    // false when it was refused.
    bool StartStack();
    void OpenChannel();
    // The session of all the nights the card was opened for, joined again from the sessions there are now.
    SessionGroup* RejoinNights();
    // The run's thread: the reference chosen, the stack made; why not, when not.
    static void RunOnThread(Finish& finish, std::vector<FrameResult> lights, StackRun::Switches switches,
                            MasterPlan masters, int previewSide, GpuHandOff* gpu, Channel& channel,
                            const std::shared_ptr<BuildUpFocus>& focus, std::atomic<std::uint64_t>& stepsPushed,
                            const std::function<void(std::stop_token)>& startGate, std::stop_token stop);
    // A memory release once neither a stack nor its measuring runs any more.
    void ReleaseMemorySoon() const;
    // Every run ends here, whatever its outcome; the good-and-all action's next set starts from here.
    void EndRun();
    // The run's thread, once the stack is made: its caption and row, recorded in the store.
    static void Record(Finish& finish, const StackStore& store);
    void ShowFinished(const Finish& finish);

    SettingsSaver& m_settings;
    Needs m_needs;
    bool m_visible = false;
    int m_set = 0;
    SessionGroup* m_nights = nullptr;
    QStringList m_nightsKeys; // the keys of the sessions m_nights joins
    std::vector<std::string> m_chosenPaths;
    // The last measuring's records by path: the stack takes them also where the rows were not replaced.
    std::map<std::string, FrameResult> m_measured;
    std::vector<FrameRow*> m_frames;
    QString m_summary;
    QString m_problem;
    bool m_keep = false;
    bool m_isStacking = false;
    double m_progress = 0;
    QString m_phase;
    std::optional<LastStackFacts> m_lastStack;
    Counters m_counters;
    std::unique_ptr<std::stop_source> m_cancel;
    std::shared_ptr<Channel> m_channel;
    // The build-up steps the run handed its channel, counted on the run's thread.
    std::shared_ptr<std::atomic<std::uint64_t>> m_stepsPushed;
    std::vector<int> m_queuedSets; // the good-and-all action's sets still to stack
    // Whether a stack or its measuring runs, as the memory release reads it from its own thread.
    std::shared_ptr<std::atomic<bool>> m_busy = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<BuildUpPanel> m_buildUp;
    bool m_runShowsBuildUp = false;
    std::string m_buildUpKey; // of the stack the build-up shows
};

} // namespace halvorn::app
