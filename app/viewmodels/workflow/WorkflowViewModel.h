#pragma once

#include "viewmodels/ViewModelServices.h"
#include "viewmodels/workflow/RunChannel.h"
#include "viewmodels/workflow/RunCarouselLayout.h"
#include "viewmodels/workflow/StepView.h"
#include "viewmodels/workflow/WorkflowItem.h"
#include "viewmodels/workflow/WorkflowSetup.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

class PauseGate;

// The workflow window's model: the workflows proposed for one target, the chosen workflow and step, the step
// panel's texts, and the run: the engine runs on a long background run, its events and pauses come back in order
// through one channel, and a pause waits on a gate the UI thread answers (it never blocks on the run). Disposed
// once when the window has closed: the run is cancelled, a waiting pause is answered "stop", and every workflow is
// cleared and the scratch folder deleted as soon as no run uses them any more.
class WorkflowViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QVariantList Items READ ItemList CONSTANT)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SelectIndex NOTIFY SelectedItemChanged)
    Q_PROPERTY(QString SelectedNodeId READ SelectedNodeIdText WRITE SetSelectedNodeIdText NOTIFY SelectedNodeIdChanged)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool StatusIsError READ StatusIsError NOTIFY StatusIsErrorChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(bool ProgressKnown READ ProgressKnown NOTIFY ProgressKnownChanged)
    Q_PROPERTY(QString RunningStep READ RunningStep NOTIFY RunningStepChanged)
    Q_PROPERTY(bool Busy READ Busy NOTIFY BusyChanged)
    Q_PROPERTY(bool Idle READ Idle NOTIFY IdleChanged)
    Q_PROPERTY(bool Paused READ Paused NOTIFY PausedChanged)
    Q_PROPERTY(bool CanCancel READ CanCancel NOTIFY CanCancelChanged)
    Q_PROPERTY(bool CanRunSelected READ CanRunSelected NOTIFY CanRunSelectedChanged)
    Q_PROPERTY(bool CanSkipStep READ CanSkipStep NOTIFY CanSkipStepChanged)
    Q_PROPERTY(bool ResultReady READ ResultReady NOTIFY ResultReadyChanged)
    Q_PROPERTY(bool CanOpenEditor READ CanOpenEditor NOTIFY CanOpenEditorChanged)
    Q_PROPERTY(bool OpeningEditor READ OpeningEditor WRITE SetOpeningEditor NOTIFY OpeningEditorChanged)
    Q_PROPERTY(QString NodeTitle READ NodeTitle NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeKindText READ NodeKindText NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeWhy READ NodeWhy NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeStateText READ NodeStateText NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeNote READ NodeNote NOTIFY NodePanelChanged)
    Q_PROPERTY(bool HasNodeNote READ HasNodeNote NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodeOptional READ NodeOptional NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodeEnabled READ NodeEnabled NOTIFY NodePanelChanged)
    Q_PROPERTY(QVariantList StepCards READ StepCards NOTIFY StepCardsChanged)
    Q_PROPERTY(QVariantList Carousel READ CarouselList NOTIFY CarouselChanged)

public:
    WorkflowViewModel(WorkflowSetup setup, ViewModelServices services, QObject* parent = nullptr);
    ~WorkflowViewModel() override;

    QString Title() const { return QString::fromStdString(m_setup.Target); }
    const std::vector<WorkflowItem>& Items() const { return m_items; }
    QVariantList ItemList() const;
    // The chosen workflow's steps as the window's cards show them, in order: Id, Title, Why, StateText,
    // StateColour, Optional, Enabled, Selected.
    QVariantList StepCards() const;
    const std::optional<WorkflowItem>& SelectedItem() const { return m_selected; }
    int SelectedIndex() const;
    const std::optional<std::string>& SelectedNodeId() const { return m_selectedNodeId; }
    QString SelectedNodeIdText() const { return QString::fromStdString(m_selectedNodeId.value_or("")); }
    // The chosen step of the chosen workflow, or null.
    const WorkNode* Node() const;
    const QString& Status() const { return m_status; }
    bool StatusIsError() const { return m_statusIsError; }
    double Progress() const { return m_progress; }
    bool ProgressKnown() const { return m_progressKnown; }
    const QString& RunningStep() const { return m_runningStep; }
    bool Busy() const { return m_busy; }
    bool Idle() const { return !m_busy; }
    bool Paused() const { return m_paused; }
    bool CanCancel() const { return m_busy && !m_paused; }
    bool CanRunSelected() const { return Node() != nullptr && !m_busy; }
    bool CanSkipStep() const;
    bool ResultReady() const;
    // The result step's outputs as an identity: the same exactly when the result was not made again.
    const void* ResultStamp() const;
    bool CanOpenEditor() const;
    bool OpeningEditor() const { return m_openingEditor; }
    void SetOpeningEditor(bool opening);
    const QString& NodeTitle() const { return m_nodeTitle; }
    const QString& NodeKindText() const { return m_nodeKindText; }
    const QString& NodeWhy() const { return m_nodeWhy; }
    const QString& NodeStateText() const { return m_nodeStateText; }
    const QString& NodeNote() const { return m_nodeNote; }
    bool HasNodeNote() const { return !m_nodeNote.isEmpty(); }
    bool NodeOptional() const { return m_nodeOptional; }
    bool NodeEnabled() const { return m_nodeEnabled; }
    const std::filesystem::path& TemporaryDirectory() const { return m_setup.TemporaryDirectory; }
    bool Disposed() const { return m_disposed; }
    // What the window shows of the chosen workflow's steps, in their order.
    const std::vector<StepView>& Steps() const { return m_views; }
    const StepView* ViewOf(const std::string& id) const;
    // The run carousel's cards now, the running step's clock counted on the steady clock.
    std::vector<RunCarouselLayout::Card> CarouselCards();
    // The same for the window: Id, Header, Title, StateText, StateColour, Detail, Running, Offset, Shift, Scale,
    // Opacity, Z.
    QVariantList CarouselList();
    // Progress events with a fraction strictly between 0 and 1 that reached the model.
    int ProgressUpdates() const { return m_progressUpdates; }

    void Select(const WorkflowItem& item);
    void SelectIndex(int index);
    void SetSelectedNodeId(std::optional<std::string> id);
    void SetSelectedNodeIdText(const QString& id);
    void SetStatus(const QString& text, bool isError);
    // The common refresh after the chosen workflow's steps or their states changed.
    void Changed();

    Q_INVOKABLE void RunAll();
    Q_INVOKABLE void RunSelected();
    // Runs the chosen workflow up to a step; one run at a time.
    void Run(const std::string& targetId, bool reviewTarget);
    Q_INVOKABLE void Continue();
    Q_INVOKABLE void SkipStep();
    Q_INVOKABLE void StopHere();
    Q_INVOKABLE void Cancel();
    // The graph's "use" switch of an optional step.
    Q_INVOKABLE void Toggle(const QString& id);
    // Switches a step on or off with the steps that only make sense with it; refreshes nothing.
    void SetNodeEnabledWithDependents(WorkNode& node, bool on);
    Q_INVOKABLE void Dispose();

signals:
    void SelectedItemChanged();
    void SelectedNodeIdChanged();
    void StatusChanged();
    void StatusIsErrorChanged();
    void ProgressChanged();
    void ProgressKnownChanged();
    void RunningStepChanged();
    void BusyChanged();
    void IdleChanged();
    void PausedChanged();
    void CanCancelChanged();
    void CanRunSelectedChanged();
    void CanSkipStepChanged();
    void ResultReadyChanged();
    void CanOpenEditorChanged();
    void OpeningEditorChanged();
    void NodePanelChanged();
    void StepCardsChanged();
    // The carousel's cards moved or changed, or its clock ticked (once a second while a run goes).
    void CarouselChanged();
    void GraphChanged();
    // Each event of a running step as it reached the model: its id, state name, fraction and text.
    void StepEventArrived(const QString& nodeId, const QString& state, double fraction, const QString& text);
    // A run ended, in any way (after Busy went false).
    void RunEnded();

private:
    struct ActiveRun;
    void SetBusy(bool busy);
    void SetPaused(bool paused);
    void SetProgress(double progress, bool known);
    void SetRunningStep(const QString& title);
    void LoadNodePanel();
    void Receive(const RunChannel::Item& item);
    void OnEvent(const NodeEvent& event);
    void OnPause(const RunChannel::Pause& pause);
    void OnEnd(const RunChannel::End& end);
    void EndPause();
    void Answer(bool goOn);
    // The steps' run fields may be read here: no run goes on, or it waits at a pause.
    bool StepsReadable() const { return !m_busy || m_paused; }
    Workflow* Chosen() const { return m_selected ? &m_selected->Flow() : nullptr; }

    WorkflowSetup m_setup;
    ViewModelServices m_services;
    std::vector<WorkflowItem> m_items;
    std::optional<WorkflowItem> m_selected;
    std::optional<std::string> m_selectedNodeId;
    QString m_status;
    bool m_statusIsError = false;
    double m_progress = 0;
    bool m_progressKnown = false;
    QString m_runningStep;
    bool m_busy = false;
    bool m_paused = false;
    bool m_openingEditor = false;
    bool m_disposed = false;
    int m_progressUpdates = 0;
    QString m_nodeTitle;
    QString m_nodeKindText;
    QString m_nodeWhy;
    QString m_nodeStateText;
    QString m_nodeNote;
    bool m_nodeOptional = false;
    bool m_nodeEnabled = false;
    // Present only while a run goes on.
    std::shared_ptr<ActiveRun> m_run;
    std::shared_ptr<PauseGate> m_pendingPause;
    std::vector<StepView> m_views;
    RunCarouselLayout m_carousel;
    std::string m_runningId;
    std::unique_ptr<UiTimer> m_clock;
    std::chrono::steady_clock::time_point m_runningSince{};
};

} // namespace halvorn::app
