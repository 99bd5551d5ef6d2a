/*
 * Holds the window's side of a workflow run. Run starts the chosen workflow on a pool thread; the
 * worker sends events, step snapshots, pauses and its end through a RunChannel, and Receive hands
 * them to OnEvent, OnPause and OnEnd. The getters and cards show step state from m_views, a copy
 * renewed by snapshots or by Changed, so they need not read fields the runner may be writing. A
 * pause blocks the worker on a gate until Answer is called, by Continue, StopHere, SkipStep or
 * Cancel. m_run is set from Run until OnEnd or Dispose takes it away, and while m_busy is set,
 * selecting and toggling are refused.
 */
#include "viewmodels/workflow/WorkflowViewModel.h"

#include <QPointer>

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "edit/StarStretchOptions.h"
#include "mosaic/MosaicOptions.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/workflow/PauseGate.h"
#include "viewmodels/workflow/ScratchFolder.h"
#include "workflow/graph/WorkflowException.h"

#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <utility>

namespace halvorn::app {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The steps up to the target that are switched on but will be passed over: their outside program cannot run.
std::vector<const WorkNode*> ToolSkips(const Workflow& workflow, std::string_view targetId) {
    std::vector<const WorkNode*> skips;
    for (const WorkNode* node : workflow.Upstream(targetId)) {
        if (!node->IsSwitchedOff() && workflow.CannotRun(*node)) {
            skips.push_back(node);
        }
    }
    return skips;
}

// Both bounds are open: a Running event at 0.4 is mid-progress, one at 0 or 1 is not. The worker
// sends no snapshot with a mid-progress event, so steady ticks do not copy all the steps again.
bool IsMidProgress(const NodeEvent& event) {
    return event.State == NodeState::Running && event.Fraction > 0 && event.Fraction < 1;
}

} // namespace

// One run: what the worker and the UI thread share. Whoever comes last of "the run ended" and "the model was
// disposed" clears the workflows and deletes the scratch folder, so that never happens while the runner still
// writes into them, and always happens once the window has gone.
struct WorkflowViewModel::ActiveRun {
    // Shared with the setup, so the workflow outlives the view model if the window closes while
    // the worker is still in RunAsync.
    std::shared_ptr<Workflow> Flow;
    std::string TargetId;
    std::stop_source Stop;
    std::shared_ptr<RunChannel> Channel;

    std::mutex Lock; // guards the two flags
    bool Ended = false;
    bool Disposed = false;
    // All the window's workflows, not just the one that runs: when the window goes during a run,
    // the clean-up owed to the others waits for that run too.
    std::vector<std::shared_ptr<Workflow>> Leftovers;
    std::filesystem::path Folder;
    std::filesystem::path Root;
    // The services the steps refer to must last until the worker has finished with the steps,
    // which can be after the model and its setup are gone.
    std::shared_ptr<const void> Keep;

    // Call it once, when the run has ended and the model is disposed. The workflows are cleared
    // before their cache folder is deleted, and Keep is let go last because the steps refer to
    // what it holds.
    void CleanUp() {
        for (const std::shared_ptr<Workflow>& workflow : Leftovers) {
            workflow->Clear();
        }
        DeleteScratchFolder(Folder, Root);
        Leftovers.clear();
        Keep.reset();
    }
};

WorkflowViewModel::WorkflowViewModel(WorkflowSetup setup, ViewModelServices services, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_services(services), m_viewTimer(services.Timers.Make()),
      m_carouselCards(new BulkCollection<RunCarouselCard>(this)), m_clock(services.Timers.Make()) {
    // Checked before anything else because the constructor ends by selecting the front item, which
    // an empty list does not have.
    if (m_setup.Workflows.empty()) {
        throw std::invalid_argument("The workflow window needs at least one workflow.");
    }
    for (const std::shared_ptr<Workflow>& workflow : m_setup.Workflows) {
        m_items.emplace_back(workflow);
    }
    NoteInitialOptions();
    MakeStepEditors();
    Select(m_items.front());
}

WorkflowViewModel::~WorkflowViewModel() {
    // Dispose returns at once when it has run before, so a window may call it early and still
    // destroy the model normally.
    Dispose();
}

QVariantList WorkflowViewModel::ItemList() const {
    QVariantList list;
    for (const WorkflowItem& item : m_items) {
        list.push_back(QVariantMap{{"Kind", Text(item.Flow().Id)},
                                   {"Title", Text(item.Title())},
                                   {"Summary", Text(item.Summary())},
                                   {"Needs", Text(item.Needs())},
                                   {"Recommended", item.Recommended()}});
    }
    return list;
}

QVariantList WorkflowViewModel::StepCards() const {
    QVariantList cards;
    Workflow* workflow = Chosen();
    if (!workflow) {
        return cards;
    }
    for (const WorkNode& node : workflow->Nodes) {
        // State and switch come from the window's copy, so a change to a step shows on its card
        // only after m_views is renewed. A step with no view yet gets empty state texts and its
        // own Enabled flag.
        const StepView* view = ViewOf(node.Id);
        cards.push_back(QVariantMap{{"Id", Text(node.Id)},
                                    {"Title", Text(node.Title)},
                                    {"Why", Text(node.Description)},
                                    {"StateText", view ? Text(view->Look.Text) : QString()},
                                    {"StateColour", view ? Text(view->Look.Colour) : QString()},
                                    {"Optional", node.Optional},
                                    {"Enabled", view ? view->Enabled : node.Enabled},
                                    {"Selected", m_selectedNodeId == node.Id}});
    }
    return cards;
}

int WorkflowViewModel::SelectedIndex() const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_selected && m_items[i] == *m_selected) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Null when nothing is selected or the chosen workflow has no step with the selected id. The
// pointer leads into the workflow's own step list, so callers look it up anew rather than keep it.
const WorkNode* WorkflowViewModel::Node() const {
    Workflow* workflow = Chosen();
    if (!workflow || !m_selectedNodeId) {
        return nullptr;
    }
    for (const WorkNode& node : workflow->Nodes) {
        if (node.Id == *m_selectedNodeId) {
            return &node;
        }
    }
    return nullptr;
}

// The pointer leads into m_views and dangles once Changed or a snapshot replaces that list; use it
// before either can happen.
const StepView* WorkflowViewModel::ViewOf(const std::string& id) const {
    for (const StepView& view : m_views) {
        if (view.Id == id) {
            return &view;
        }
    }
    return nullptr;
}

std::vector<RunCarouselLayout::Card> WorkflowViewModel::CarouselCards() {
    Workflow* workflow = Chosen();
    if (!workflow) {
        return {};
    }
    // Whole seconds, cut off rather than rounded: 59.9 s gives 59. It is zero when idle and also
    // after a run starts until its first Running event names a step.
    const auto elapsed = m_busy && !m_runningId.empty()
                             ? std::chrono::duration_cast<std::chrono::seconds>(m_services.Clock.Now() - m_runningSince)
                             : std::chrono::seconds(0);
    // m_pausedId keeps its old value after a pause is answered, so the pending gate decides
    // whether a card is shown as paused.
    return m_carousel.Update(*workflow, m_views, m_progress, m_progressKnown, m_status.toStdString(), elapsed,
                             m_pendingPause ? m_pausedId : std::string());
}

void WorkflowViewModel::RefreshCarousel() {
    std::vector<RunCarouselCard> cards;
    for (const RunCarouselLayout::Card& card : CarouselCards()) {
        cards.push_back(RunCarouselCard::Of(card));
    }
    // Cards are matched by Id alone: a card whose text or progress changed still counts as the
    // same card.
    m_carouselCards->Refill(std::move(cards),
                            [](const RunCarouselCard& shown, const RunCarouselCard& card) { return shown.Id == card.Id; });
}

bool WorkflowViewModel::CanSkipStep() const {
    const WorkNode* node = Node();
    return m_paused && node && node->Optional;
}

bool WorkflowViewModel::ResultReady() const {
    Workflow* workflow = Chosen();
    const StepView* result = workflow ? ViewOf(workflow->ResultId) : nullptr;
    return result && result->Fresh;
}

// The address of the result's first output, meant for telling one result from another. It is null
// unless the result is fresh and has an output, and it gives the caller no share in that object.
const void* WorkflowViewModel::ResultStamp() const {
    Workflow* workflow = Chosen();
    const StepView* result = workflow && ResultReady() ? ViewOf(workflow->ResultId) : nullptr;
    if (!result || !result->Outputs || result->Outputs->empty()) {
        return nullptr;
    }
    return result->Outputs->begin()->second.get();
}

bool WorkflowViewModel::CanOpenEditor() const {
    Workflow* workflow = Chosen();
    if (m_busy || m_openingEditor || !workflow) {
        return false;
    }
    if (ResultReady()) {
        return true;
    }
    // A result made before and out of date now: "Open in the editor" runs the stale steps first.
    if (const StepView* result = ViewOf(workflow->ResultId); result && result->Outputs && !result->Outputs->empty()) {
        return true;
    }
    // With no earlier result, opening is offered when just the result step is left to run. If A is
    // fresh and B is switched off, the answer is yes; if A is stale or has no view, it is no.
    for (const WorkNode& node : workflow->Nodes) {
        const StepView* view = ViewOf(node.Id);
        if (node.Id != workflow->ResultId && !node.IsSwitchedOff() && !(view && view->Fresh)) {
            return false;
        }
    }
    return true;
}

void WorkflowViewModel::SetOpeningEditor(bool opening) {
    if (Assign(m_openingEditor, opening)) {
        emit OpeningEditorChanged();
        emit CanOpenEditorChanged();
    }
}

void WorkflowViewModel::Select(const WorkflowItem& item) {
    if (m_busy || m_disposed) {
        return;
    }
    if (!m_selected || !(*m_selected == item)) {
        m_selected = item;
        emit SelectedItemChanged();
    }
    // The first step that is not an input is selected, as inputs usually come first. A workflow of
    // inputs alone falls back to its front step, and one without steps leaves nothing selected.
    const std::vector<WorkNode>& nodes = item.Flow().Nodes;
    std::optional<std::string> first;
    for (const WorkNode& node : nodes) {
        if (node.Kind != NodeKind::Input) {
            first = node.Id;
            break;
        }
    }
    if (!first && !nodes.empty()) {
        first = nodes.front().Id;
    }
    SetSelectedNodeId(first);
    // Needed even after the selection was set: when two workflows share a step id,
    // SetSelectedNodeId sees no change and does nothing, and the views and panel would stay those
    // of the former workflow.
    Changed();
    // Selecting clears the status line, so a caller with something to report must set its text
    // after Select, as ApplySettings does.
    SetStatus({}, false);
}

void WorkflowViewModel::SelectIndex(int index) {
    // An index outside the list, such as the -1 a Qt view gives for no current row, is ignored and
    // the present choice stays.
    if (index >= 0 && index < static_cast<int>(m_items.size())) {
        Select(m_items[static_cast<std::size_t>(index)]);
    }
}

void WorkflowViewModel::SetSelectedNodeId(std::optional<std::string> id) {
    if (Assign(m_selectedNodeId, std::move(id))) {
        LoadNodePanel();
        emit SelectedNodeIdChanged();
        emit StepCardsChanged();
        emit CanRunSelectedChanged();
        emit CanSkipStepChanged();
    }
}

void WorkflowViewModel::SetSelectedNodeIdText(const QString& id) {
    SetSelectedNodeId(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}

void WorkflowViewModel::SetStatus(const QString& text, bool isError) {
    if (Assign(m_status, text)) emit StatusChanged();
    if (Assign(m_statusIsError, isError)) emit StatusIsErrorChanged();
}

QString WorkflowViewModel::SkipsNote() const {
    const Workflow* workflow = Chosen();
    if (workflow == nullptr) {
        return {};
    }
    QStringList lines;
    // Measured against the result step because that is the target of RunAll. An empty note means
    // no switched-on step on the way there lacks its program.
    for (const WorkNode* node : ToolSkips(*workflow, workflow->ResultId)) {
        lines.append(QStringLiteral("\u2022 ") + Text(node->Title) + QStringLiteral(": ") +
                     Text(workflow->MissingTool(*node)));
    }
    if (lines.isEmpty()) {
        return {};
    }
    return (lines.size() == 1 ? QStringLiteral("Run all will skip this step, its program is missing:\n")
                              : QStringLiteral("Run all will skip these steps, their programs are missing:\n")) +
           lines.join(QChar('\n'));
}

void WorkflowViewModel::Changed() {
    // The views are renewed first because the cards, the carousel and the result checks below read
    // them. When the steps cannot be read, the last copy stays in place.
    if (Workflow* workflow = Chosen(); workflow && StepsReadable()) {
        m_views = StepView::AllOf(*workflow);
    }
    emit GraphChanged();
    emit StepCardsChanged();
    RefreshCarousel();
    LoadNodePanel();
    emit ResultReadyChanged();
    emit CanOpenEditorChanged();
    emit CanRunSelectedChanged();
    emit IdleChanged();
    emit CanEditChanged();
}

const NumberCulture& WorkflowViewModel::Culture() const {
    return m_setup.Culture ? *m_setup.Culture : NumberCulture::Invariant();
}

void WorkflowViewModel::SetBusy(bool busy) {
    if (!Assign(m_busy, busy)) {
        return;
    }
    if (busy) {
        // The tick moves the running step's elapsed time on even when a long step sends no events.
        // Since an unchanged flag returns above, the timer is not started twice.
        m_clock->Start(std::chrono::seconds(1), true, [this] { RefreshCarousel(); });
    } else {
        m_clock->Stop();
    }
    emit CanCancelChanged();
    emit BusyChanged();
    emit IdleChanged();
    emit CanRunSelectedChanged();
    emit CanOpenEditorChanged();
    emit CanEditChanged();
}

void WorkflowViewModel::SetPaused(bool paused) {
    if (!Assign(m_paused, paused)) {
        return;
    }
    if (!paused) {
        // Answer, OnEnd and Dispose all leave a pause through here, so an open review is closed
        // whichever way the pause ends.
        CloseReview();
    }
    emit PausedChanged();
    emit CanCancelChanged();
    emit CanRunSelectedChanged();
    emit CanSkipStepChanged();
    emit CanEditChanged();
}

void WorkflowViewModel::SetProgress(double progress, bool known) {
    if (Assign(m_progressKnown, known)) emit ProgressKnownChanged();
    if (Assign(m_progress, progress)) emit ProgressChanged();
}

void WorkflowViewModel::SetRunningStep(const QString& title) {
    if (Assign(m_runningStep, title)) emit RunningStepChanged();
}

void WorkflowViewModel::RunAll() {
    if (Workflow* workflow = Chosen()) {
        Run(workflow->ResultId, false);
    }
}

void WorkflowViewModel::RunSelected() {
    if (m_selectedNodeId) {
        const WorkNode* node = Node();
        Run(*m_selectedNodeId, node && node->PauseBefore);
    }
}

void WorkflowViewModel::Run(const std::string& targetId, bool reviewTarget) {
    // One run at a time: m_run, the pending pause and the running step each have room for a single
    // run.
    if (m_busy || m_disposed || !m_selected) {
        return;
    }
    auto run = std::make_shared<ActiveRun>();
    run->Flow = m_selected->Shared();
    run->TargetId = targetId;
    run->Leftovers = m_setup.Workflows;
    run->Folder = m_setup.TemporaryDirectory;
    run->Root = m_setup.TemporaryRoot;
    run->Keep = m_setup.Keep;
    // The handler holds a bare pointer to the model, so the channel must be detached before the
    // model goes; OnEnd and Dispose both do that.
    run->Channel = std::make_shared<RunChannel>(m_services.Dispatcher, [this](const RunChannel::Item& item) {
        Receive(item);
    });
    m_run = run;
    SetBusy(true);
    SetProgress(0, false);
    SetStatus(QStringLiteral("Starting…"), false);

    // The worker captures the run and not the model, so it can finish its work after the window
    // has closed.
    m_services.Pool.RunLong([run, targetId, reviewTarget](std::stop_token poolStop) {
        // Program shutdown is passed on to the run's own stop source, so the steps watch one token
        // for both shutdown and Cancel. If the pool is already stopping, the callback runs right
        // here, before the workflow starts.
        const std::stop_callback shutdown(poolStop, [&run] { run->Stop.request_stop(); });
        const std::stop_token stop = run->Stop.get_token();
        Workflow& workflow = *run->Flow;
        // Called on the runner's thread (or a step's worker while the step's body runs), where the steps' run
        // fields are stable: the window's copy of them is taken here.
        const NodeEventReceiver receive = [&run, &workflow](const NodeEvent& event) {
            run->Channel->Push(event);
            if (!IsMidProgress(event)) {
                run->Channel->Push(RunChannel::Snapshot{StepView::AllOf(workflow)});
            }
        };
        const Workflow::PauseCallback pause = [&run, stop](const WorkNode& node, Workflow::PausePoint point) {
            // A fresh gate for each pause, shared by both threads, so an answer cannot be taken
            // for that of a later pause and neither side frees it under the other.
            auto gate = std::make_shared<PauseGate>();
            run->Channel->Push(RunChannel::Pause{node.Id, point, gate});
            return gate->Wait(stop);
        };
        RunChannel::End end;
        try {
            workflow.RunAsync(run->TargetId, receive, stop, pause, reviewTarget);
        } catch (const Cancelled&) {
            // The particular kinds are caught ahead of std::exception so that they keep their own
            // wording: a cancel is no error, a step's failure is shown as it stands, and the rest
            // gets "Workflow failed: " in front.
            end.Kind = RunChannel::EndKind::Cancelled;
        } catch (const WorkflowException& failure) {
            end = {RunChannel::EndKind::StepFailed, failure.what()};
        } catch (const std::exception& failure) {
            end = {RunChannel::EndKind::OtherFailure, failure.what()};
        }
        // Sent before the end so that OnEnd finds the final step states in m_views when it looks
        // for skipped steps.
        run->Channel->Push(RunChannel::Snapshot{StepView::AllOf(workflow)});
        run->Channel->Push(end);
        bool cleanUp = false;
        {
            // Each side sets its own flag and reads the other's under one lock, so just the later
            // one sees both set. If the run ends first, Disposed is still false here and Dispose
            // does the cleaning; the other way round, this thread does.
            const std::scoped_lock lock(run->Lock);
            run->Ended = true;
            cleanUp = run->Disposed;
        }
        if (cleanUp) {
            run->CleanUp();
        }
    });
}

void WorkflowViewModel::Receive(const RunChannel::Item& item) {
    if (m_disposed) {
        return;
    }
    if (const auto* event = std::get_if<NodeEvent>(&item)) {
        OnEvent(*event);
    } else if (const auto* snapshot = std::get_if<RunChannel::Snapshot>(&item)) {
        // A snapshot of some other workflow would put foreign steps on the chosen one's cards, so
        // it is dropped.
        if (m_run && m_selected && m_run->Flow == m_selected->Shared()) {
            m_views = snapshot->Steps;
        }
    } else if (const auto* pause = std::get_if<RunChannel::Pause>(&item)) {
        OnPause(*pause);
    } else {
        // Whatever is left must be an End. A new kind of item needs its own branch above, or
        // std::get throws here.
        OnEnd(std::get<RunChannel::End>(item));
    }
}

void WorkflowViewModel::OnEvent(const NodeEvent& event) {
    if (!m_run) {
        return;
    }
    const WorkNode* node = nullptr;
    for (const WorkNode& candidate : m_run->Flow->Nodes) {
        if (candidate.Id == event.NodeId) {
            node = &candidate;
            break;
        }
    }
    const QString title = node ? Text(node->Title) : Text(event.NodeId);
    emit StepEventArrived(Text(event.NodeId), Text(ToString(event.State)), event.Fraction, Text(event.Text));
    if (event.State == NodeState::Running) {
        // The start time is taken when the step changes, not at each event, so repeated progress
        // reports do not set the elapsed time back to zero.
        if (event.NodeId != m_runningId) {
            m_runningId = event.NodeId;
            m_runningSince = m_services.Clock.Now();
        }
        SetRunningStep(title);
        // A fraction above 0 moves the bar. A zero with no text resets it to unknown, while a zero
        // with text leaves it alone: after 0.4, a bare message changes the status line and the bar
        // stays at 0.4.
        if (event.Fraction > 0) {
            SetProgress(event.Fraction, true);
        } else if (event.Text.empty()) {
            SetProgress(0, false);
        }
        SetStatus(event.Text.empty() ? title + QStringLiteral("…") : title + QStringLiteral(": ") + Text(event.Text),
                  false);
        // Mid-progress ticks redraw the carousel and stop here; the full Changed would reload the
        // step panel at every tick. An event at 0 or 1 goes on to Changed.
        if (event.Fraction > 0 && event.Fraction < 1) {
            ++m_progressUpdates;
            RefreshCarousel();
            return;
        }
    }
    Changed();
}

void WorkflowViewModel::OnPause(const RunChannel::Pause& pause) {
    if (!m_run) {
        // With no run to belong to, the pause is still answered, as the worker would otherwise
        // wait on its gate.
        pause.Gate->Answer(false);
        return;
    }
    // The gate and id are stored before the setters below send their signals, so a listener that
    // answers at once finds the pause. Selecting the paused step also makes it the one SkipStep
    // acts on.
    m_pendingPause = pause.Gate;
    m_pausedId = pause.NodeId;
    SetSelectedNodeId(pause.NodeId);
    SetPaused(true);
    const WorkNode& node = m_run->Flow->Node(pause.NodeId);
    const QString title = Text(node.Title);
    if (pause.Point == Workflow::PausePoint::After && node.CanPauseAfter && node.Options.As<MosaicOptions>()) {
        SetStatus(QStringLiteral("Paused after ") + title +
                      QStringLiteral(": fine-tune panels in the Mosaic Stitcher window, then press 'Apply to "
                                     "Workflow & Close' (or Continue)."),
                  false);
        Changed();
        if (CanFineTuneMosaicStep()) {
            emit MosaicFineTuneRequested(true);
        }
    } else {
        SetStatus(QStringLiteral("Paused before ") + title +
                      QStringLiteral(": set it as you like against the preview, then press Continue."),
                  false);
    }
    if (pause.Point == Workflow::PausePoint::Before && node.Review) {
        PrepareReview(node);
    }
    Changed();
}

void WorkflowViewModel::OnEnd(const RunChannel::End& end) {
    if (!m_run) {
        return;
    }
    switch (end.Kind) {
    case RunChannel::EndKind::Done:
    {
        // The steps passed over for want of their programs are named, so that "Done" hides no skip.
        QStringList skipped;
        // A missing program alone does not name a step here; its final view must also say Skipped.
        // The views belong to this run because Select is refused while busy.
        for (const WorkNode* node : ToolSkips(*m_run->Flow, m_run->TargetId)) {
            if (const StepView* view = ViewOf(node->Id); view && view->State == NodeState::Skipped) {
                skipped.append(Text(node->Title));
            }
        }
        const QString skips = skipped.isEmpty() ? QString()
                              : (skipped.size() == 1 ? QStringLiteral(" Skipped, its program missing: ")
                                                     : QStringLiteral(" Skipped, their programs missing: ")) +
                                    skipped.join(QStringLiteral(", ")) + QStringLiteral(".");
        if (m_run->TargetId == m_run->Flow->ResultId) {
            SetStatus(QStringLiteral("Done. Open the result in the editor.") + skips, false);
        } else {
            SetStatus(QStringLiteral("Done up to ") + Text(m_run->Flow->Node(m_run->TargetId).Title) +
                          QStringLiteral(".") + skips,
                      false);
        }
        break;
    }
    case RunChannel::EndKind::Cancelled:
        SetStatus(QStringLiteral("Cancelled."), false);
        break;
    case RunChannel::EndKind::StepFailed:
        SetStatus(Text(end.Message), true);
        break;
    case RunChannel::EndKind::OtherFailure:
        SetStatus(QStringLiteral("Workflow failed: ") + Text(end.Message), true);
        break;
    }
    // The worker has passed its last pause, so the gate is dropped without an answer.
    m_pendingPause.reset();
    SetPaused(false);
    SetBusy(false);
    SetRunningStep({});
    m_runningId.clear();
    m_run->Channel->Detach();
    m_run.reset();
    Changed();
    // Sent last, when the run is gone and the busy flag is down, so a listener may start the next
    // run straight away.
    emit RunEnded();
}

void WorkflowViewModel::Answer(bool goOn) {
    if (!m_pendingPause) {
        return;
    }
    // The gate is taken out before it is answered, so a second press or a nested call finds none
    // and returns.
    const std::shared_ptr<PauseGate> gate = std::exchange(m_pendingPause, nullptr);
    // The pause's fine-tune hand-back goes with it.
    m_pendingFineTune = nullptr;
    // The runner may go on from this moment on its own thread, so changes to the steps must be
    // finished before this call.
    gate->Answer(goOn);
    SetPaused(false);
    Changed();
}

void WorkflowViewModel::Continue() {
    if (m_pendingFineTune) {
        // The trimmed mosaic goes back to its step first; the run goes on once it is written.
        const FineTuneApply apply = std::exchange(m_pendingFineTune, nullptr);
        // The hand-back may finish after the window has gone, hence the guarded pointer. If Cancel
        // answered the pause meanwhile, Answer finds no gate and does nothing.
        apply([self = QPointer<WorkflowViewModel>(this)] {
            if (self)
                self->Answer(true);
        });
        return;
    }
    Answer(true);
}

void WorkflowViewModel::StopHere() {
    Answer(false);
}

void WorkflowViewModel::SkipStep() {
    const WorkNode* chosen = Node();
    if (!m_paused || !chosen || !chosen->Optional) {
        return;
    }
    // A pause holds the runner, so the step may be changed here; the gate hands the change over to the runner.
    WorkNode& node = Chosen()->Node(chosen->Id);
    SetNodeEnabledWithDependents(node, false);
    Changed();
    SetStatus(QStringLiteral("Skipped ") + Text(node.Title) +
                  QStringLiteral(". Switch it on again with its checkbox to use it."),
              false);
    Continue();
}

void WorkflowViewModel::Cancel() {
    if (m_run) {
        // The stop is requested before the gate is answered, so a runner woken from a pause
        // already finds it set. Outside a pause, the Answer below has no effect.
        m_run->Stop.request_stop();
    }
    Answer(false);
}

void WorkflowViewModel::Toggle(const QString& id) {
    Workflow* workflow = Chosen();
    // A paused run is still busy, so the checkboxes are refused during a pause as well; SkipStep
    // is the way to switch a step off then.
    if (m_busy || !workflow) {
        return;
    }
    const std::string key = id.toStdString();
    for (WorkNode& node : workflow->Nodes) {
        if (node.Id == key) {
            if (!node.Optional) {
                return;
            }
            SetNodeEnabledWithDependents(node, !node.Enabled);
            SetSelectedNodeId(key);
            Changed();
            return;
        }
    }
}

// Keeps steps that rely on each other switched together. Turning a step with the "sxt" tool on or
// off does the same to the optional "sxt", star stretch and "align" steps. Turning a star stretch
// on brings the "sxt" and "align" steps with it, but turning it off leaves them on. Steps that are
// not optional are touched only if passed in directly.
void WorkflowViewModel::SetNodeEnabledWithDependents(WorkNode& node, bool on) {
    node.Enabled = on;
    Workflow* workflow = Chosen();
    if (!workflow) {
        return;
    }
    const auto isStarRemoval = [](const WorkNode& step) { return step.Tool == std::optional<std::string>("sxt"); };
    const auto isStarStretch = [](const WorkNode& step) { return step.Options.As<StarStretchOptions>() != nullptr; };
    if (isStarRemoval(node)) {
        for (WorkNode& step : workflow->Nodes) {
            if (step.Optional && (isStarRemoval(step) || isStarStretch(step) || step.Id == "align")) {
                step.Enabled = on;
            }
        }
    } else if (isStarStretch(node) && on) {
        for (WorkNode& step : workflow->Nodes) {
            if (step.Optional && (isStarRemoval(step) || step.Id == "align")) {
                step.Enabled = true;
            }
        }
    }
}

void WorkflowViewModel::Dispose() {
    if (m_disposed) {
        return;
    }
    // Set before anything else, so that listeners of the signals sent below cannot select a
    // workflow or start a run on a closing model.
    m_disposed = true;
    if (!m_run) {
        for (const std::shared_ptr<Workflow>& workflow : m_setup.Workflows) {
            workflow->Clear();
        }
        DeleteScratchFolder(m_setup.TemporaryDirectory, m_setup.TemporaryRoot);
        return;
    }
    const std::shared_ptr<ActiveRun> run = std::exchange(m_run, nullptr);
    // Detached first, so that nothing the stopping run still sends reaches this model.
    run->Channel->Detach();
    run->Stop.request_stop();
    if (m_pendingPause) {
        // A worker held at a pause has to be let go, or it would not come to its end and the
        // clean-up left to it would not happen.
        std::exchange(m_pendingPause, nullptr)->Answer(false);
    }
    // The run ends unseen: the model tells no more of it.
    SetPaused(false);
    SetBusy(false);
    bool cleanUp = false;
    {
        // The window does not wait for the worker. If the run has not ended yet, the flag set here
        // leaves the clean-up to the worker, whose own share keeps the run alive until then.
        const std::scoped_lock lock(run->Lock);
        run->Disposed = true;
        cleanUp = run->Ended;
    }
    if (cleanUp) {
        run->CleanUp();
    }
}

} // namespace halvorn::app
