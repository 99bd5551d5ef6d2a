/*
 * Runs the "workflow" subcommands against one workflow window model and answers with JSON.
 * RunWorkflow is the way in: "open" builds a setup from input files, from stacks made on demand or
 * from stored stacks, and keeps the model and its editor hand-off in the session, where later
 * subcommands find it through ModelOf. Commands that start or resume a run create a RunWatch
 * first, act on the model, wait until the run ends or pauses, and report the state with what was
 * recorded. A closed model stays in the session but is refused until "open" replaces it. Bad
 * arguments are thrown as std::invalid_argument.
 */
#include "Commands.h"
#include "EditorSession.h"
#include "MastersDialogDriver.h"
#include "WorkflowEditorCommands.h"
#include "WorkflowPanelCommands.h"

#include "common/EchoedText.h"
#include "process/GaiaConeQuery.h"
#include "shared/WorkflowInputFiles.h"
#include "stores/SyncPaths.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/RestackQuestion.h"
#include "viewmodels/handoffs/WorkflowMastersDialog.h"
#include "viewmodels/mosaic/MosaicViewModel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/prompts/PromptsPanel.h"
#include "viewmodels/statusbar/StatusBarPanel.h"
#include "viewmodels/workflow/PreparedSetup.h"
#include "viewmodels/workflow/StackFilesSetup.h"
#include "viewmodels/workflow/StoredStacksSetup.h"
#include "viewmodels/workflow/WorkflowViewModel.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvvm {

// The run's one workflow window model, once "workflow open" made it.
struct WorkflowSession {
    explicit WorkflowSession(Session& session) : Editor(session) {}
    // The order of these members matters: they are destroyed from the last to the first, so the
    // hand-off goes before the editor port and the model it was built on.
    std::unique_ptr<app::WorkflowViewModel> Model;
    WorkflowEditorPort Editor;
    std::unique_ptr<app::WorkflowEditorHandOff> HandOff;
};

namespace {

using Clock = std::chrono::steady_clock;

// A run waits this long for the workflow to end or pause before the command gives up.
constexpr std::chrono::minutes RunLimit{30};

const std::string Usage =
    "usage: hvvm workflow open [--inputs INPUTS.json] [--target T] [--restack] [--panels T...] "
    "[--answer use|again|cancel] [--scratch DIR] "
    "[--gaia-hosts URL,...] " +
    std::string(MastersEditsUsage) + " [--masters-cancel] | state | "
    "select N|KIND | step ID | toggle ID | close | run all|selected|to ID [--review-target] [--answers A,...] "
    "[--cancel-after-ms N | --cancel-in ID] | editor-source [--fits OUT] [--stars-fits OUT] | "
    "open-editor [--answers A,...] | fine-tune | continue | skip | stop | cancel | carousel [--width W] | panel | "
    "set NAME VALUE | reset NAME | fast | full | crop [--select X Y W H] [--rotate DEG] [--aspect N] "
    "[--turn left|right|180|zero] [--auto-trim] [--full-frame] [--adjust] | review [--png OUT] [--before-png OUT] "
    "[--crop-png OUT] | review-view X Y W H ZOOM | update-preview | graph [--fit W H] | save FILE | load FILE";

std::string Str(const QString& text) { return text.toStdString(); }

// The gate for subcommands that need a window. Model can be null while Workflow is set, because
// Open stores the session before it constructs the model, and a constructor that throws leaves it
// so. A disposed model is still held after Close, hence the separate check and message. The
// reference stays good until the next successful open replaces the session.
app::WorkflowViewModel& ModelOf(Session& session) {
    if (!session.Workflow || !session.Workflow->Model) {
        throw std::invalid_argument("hvvm workflow: no workflow window is open (workflow open first).");
    }
    if (session.Workflow->Model->Disposed()) {
        throw std::invalid_argument("hvvm workflow: the workflow window was closed.");
    }
    return *session.Workflow->Model;
}

// Null means that the step has no outputs at all, while an empty object means that it has a map
// with nothing in it. A picture without a cache path is still listed, with CachePath null.
Json OutputsJson(const std::optional<PictureMap>& outputs) {
    if (!outputs) return nullptr;
    Json json = Json::object();
    for (const auto& [port, picture] : *outputs) {
        json[port] = Json{{"Width", picture->Width()},
                          {"Height", picture->Height()},
                          {"Planes", picture->PlaneCount()},
                          {"CachePath", picture->CachePath() ? Json(picture->CachePath()->string()) : Json(nullptr)}};
    }
    return json;
}

// The list follows the order of the flow's nodes, joining the fixed facts of the node with the
// changing ones of its view. A node without a view is left out, so the list can be shorter than
// the flow, and with no workflow selected it is an empty array and not null.
Json StepsJson(const app::WorkflowViewModel& model) {
    Json steps = Json::array();
    if (!model.SelectedItem()) return steps;
    for (const WorkNode& node : model.SelectedItem()->Flow().Nodes) {
        const app::StepView* view = model.ViewOf(node.Id);
        if (!view) continue;
        steps.push_back(Json{{"Id", node.Id},
                             {"Title", node.Title},
                             {"Kind", ToString(node.Kind)},
                             {"Tool", node.Tool ? Json(*node.Tool) : Json(nullptr)},
                             {"State", ToString(view->State)},
                             {"StateText", view->Look.Text},
                             {"Optional", node.Optional},
                             {"Enabled", view->Enabled},
                             {"PauseBefore", node.PauseBefore},
                             {"PauseAfter", node.PauseAfter},
                             {"Fresh", view->Fresh},
                             {"Seconds", view->Seconds},
                             {"Note", view->Note},
                             {"Error", view->Error ? Json(*view->Error) : Json(nullptr)},
                             {"Revision", view->Revision},
                             {"Outputs", OutputsJson(view->Outputs)}});
    }
    return steps;
}

// The snapshot that most subcommands return and that RunWatch::Report and Open extend with their
// own keys. It reads the model without changing it, so it has to be taken after the action and
// after any wait.
Json StateJson(const app::WorkflowViewModel& model) {
    Json items = Json::array();
    for (const app::WorkflowItem& item : model.Items()) {
        items.push_back(Json{{"Kind", item.Flow().Id},
                             {"Title", item.Title()},
                             {"Summary", item.Summary()},
                             {"Needs", item.Needs()},
                             {"Recommended", item.Recommended()}});
    }
    Json state{{"Title", Str(model.Title())},
                {"Items", items},
                {"SelectedIndex", model.SelectedIndex()},
                {"SelectedNodeId", model.SelectedNodeId() ? Json(*model.SelectedNodeId()) : Json(nullptr)},
                {"Status", Str(model.Status())},
                {"SkipsNote", Str(model.SkipsNote())},
                {"StatusIsError", model.StatusIsError()},
                {"Progress", model.Progress()},
                {"ProgressKnown", model.ProgressKnown()},
                {"RunningStep", Str(model.RunningStep())},
                {"Busy", model.Busy()},
                {"Paused", model.Paused()},
                {"CanCancel", model.CanCancel()},
                {"CanRunSelected", model.CanRunSelected()},
                {"CanSkipStep", model.CanSkipStep()},
                {"ResultReady", model.ResultReady()},
                {"CanOpenEditor", model.CanOpenEditor()},
                {"OpeningEditor", model.OpeningEditor()},
                {"Node", Json{{"NodeTitle", Str(model.NodeTitle())},
                              {"NodeKindText", Str(model.NodeKindText())},
                              {"NodeWhy", Str(model.NodeWhy())},
                              {"NodeStateText", Str(model.NodeStateText())},
                              {"NodeNote", Str(model.NodeNote())},
                              {"HasNodeNote", model.HasNodeNote()}}},
                {"TemporaryDirectory", model.TemporaryDirectory().string()},
                {"Steps", StepsJson(model)}};
    // The panel's fields go into the same top-level object, so a name that PanelJson shares with a
    // key above would replace that key's value.
    state.update(PanelJson(model));
    return state;
}

// Empty parts are dropped: "continue,,skip" gives two parts, and an empty text gives an empty
// vector.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

// Accepts zero and above, with nothing after the digits. "12" uses 2 of 2 characters and gives 12;
// "12x" uses 2 of 3 and is refused; "-3" is refused by its sign. For an empty text stoi throws and
// used equals the size, 0, so it is the starting value of -1 that gets it refused. A number too
// large for int ends in the same message, since used is then set to 0.
int WholeNumber(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    int value = -1;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < 0) {
        throw std::invalid_argument("hvvm workflow: " + what + " must be a whole number, not '" + EchoedText(text) +
                                    "'.");
    }
    return value;
}

// What a run command does while it waits: answers pauses in turn, cancels when told, and records what happened.
class RunWatch {
public:
    // Connects before the command starts anything, so that signals sent during the starting call
    // itself are recorded too. The lambdas write into this object, which is why the watch has to
    // stay where it was made while it is connected.
    RunWatch(Session& session, app::WorkflowViewModel& model) : m_session(session), m_model(model) {
        m_connections.push_back(QObject::connect(&model, &app::WorkflowViewModel::StepEventArrived,
                                                 [this](const QString& id, const QString& state, double fraction,
                                                        const QString& text) {
                                                     m_events.push_back(Json{{"NodeId", Str(id)},
                                                                             {"State", Str(state)},
                                                                             {"Fraction", fraction},
                                                                             {"Text", Str(text)}});
                                                     // Arms the cancel for --cancel-in half a second
                                                     // after the named step reports that it is running at
                                                     // fraction 0. Later events of that step don't move
                                                     // the time, because m_cancelAt is already set; for
                                                     // the same reason a time given by --cancel-after-ms
                                                     // takes precedence.
                                                     if (m_cancelIn && Str(id) == *m_cancelIn &&
                                                         Str(state) == "Running" && fraction == 0 && !m_cancelAt) {
                                                         m_cancelAt = Clock::now() + std::chrono::milliseconds(500);
                                                     }
                                                 }));
        m_connections.push_back(QObject::connect(&model, &app::WorkflowViewModel::StatusChanged, [this] {
            m_statuses.push_back(Str(m_model.Status()));
        }));
        m_connections.push_back(
            QObject::connect(&model, &app::WorkflowViewModel::GraphChanged, [this] { ++m_graphChanged; }));
        // The model's own count may already stand above zero. With 120 at the start and 150 at the
        // end, Report gives 30.
        m_progressAtStart = model.ProgressUpdates();
    }
    // The model outlives the watch, so connections left in place would call lambdas whose captured
    // object is gone. This also covers a command that leaves by an exception.
    ~RunWatch() {
        for (const QMetaObject::Connection& connection : m_connections) QObject::disconnect(connection);
    }
    // A copy would share the connections, and its destructor would cut the signals of the first
    // watch.
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    // Reads the run flags from the given index on. Callers do this before they start the run, so a
    // wrong flag throws with nothing running. A flag that lacks its value matches no branch with a
    // value and ends in the usage text. --review-target is let through here because RunCommandOf
    // looks for it itself.
    void Take(const Arguments& args, std::size_t from) {
        for (std::size_t i = from; i < args.size(); ++i) {
            if (args[i] == "--answers" && i + 1 < args.size()) {
                for (const std::string& answer : SplitCommas(args[++i])) {
                    if (answer != "continue" && answer != "skip" && answer != "stop" && answer != "cancel") {
                        throw std::invalid_argument("hvvm workflow run: '" + EchoedText(answer) +
                                                    "' is no answer (continue, skip, stop, cancel).");
                    }
                    m_answers.push_back(answer);
                }
            } else if (args[i] == "--cancel-after-ms" && i + 1 < args.size()) {
                // The time counts from the reading of this flag, not from the first step, so it
                // includes the start of the run.
                m_cancelAt = Clock::now() + std::chrono::milliseconds(WholeNumber(args[++i], "--cancel-after-ms"));
            } else if (args[i] == "--cancel-in" && i + 1 < args.size()) {
                m_cancelIn = args[++i];
            } else if (args[i] != "--review-target") {
                throw std::invalid_argument(std::string(Usage));
            }
        }
    }

    // Waits until the run ends, or pauses with no answer left.
    void Wait() {
        // The starting point for the running time, moved forward at each check below.
        Clock::time_point runningSince = Clock::now();
        // This condition also does the work: each time the session checks it, it adds up time,
        // sends a due cancel and gives at most one answer. All of it happens between events on the
        // waiting thread, so no locking is done here.
        const auto settled = [&] {
            const Clock::time_point now = Clock::now();
            // An interval counts by the state found at its end. With checks at 0, 40 and 90 ms and
            // a pause found at 90, the sum is 40 ms: the last 50 are not added.
            if (m_model.Busy() && !m_model.Paused()) {
                m_seconds += std::chrono::duration<double>(now - runningSince).count();
            }
            runningSince = now;
            // m_cancelledAt is set before the call, so the cancel is sent once even though
            // m_cancelAt stays in the past for the later checks.
            if (m_cancelAt && now >= *m_cancelAt && !m_cancelledAt) {
                m_cancelledAt = now;
                m_model.Cancel();
            }
            // The answer leaves the queue before it is given, so each pause uses up one.
            // "--answers continue,skip" continues at the first pause, skips at the second, and a
            // third pause ends the wait.
            if (m_model.Paused() && !m_answers.empty()) {
                const std::string answer = m_answers.front();
                m_answers.erase(m_answers.begin());
                Answer(m_model, answer);
            }
            // Keeps the first check that finds the model idle after a cancel. It uses the time
            // read at the top of the check, so a cancel that makes the model idle at once is
            // reported as 0 ms.
            if (!m_model.Busy() && m_cancelledAt && !m_idleAt) {
                m_idleAt = now;
            }
            // The model is read afresh here, after a cancel or an answer may have changed it. A
            // model that is not busy settles the wait at once, so waiting without a run is
            // harmless. A pause settles it only when no answer is left.
            return !m_model.Busy() || (m_model.Paused() && m_answers.empty());
        };
        if (!m_session.WaitUntil(settled, RunLimit)) {
            throw std::runtime_error("hvvm workflow: the run neither ended nor paused within 30 minutes.");
        }
    }

    // Called after Wait, so that the state, the events and the counters describe the same moment.
    // Events holds the steps' own events, Statuses the texts of the status line in the order they
    // came.
    Json Report() const {
        Json json = StateJson(m_model);
        json["Events"] = m_events;
        json["Statuses"] = m_statuses;
        // While the model is paused, the selected step is given as the one it paused at; otherwise
        // this is null.
        json["PausedAt"] = m_model.Paused() && m_model.SelectedNodeId() ? Json(*m_model.SelectedNodeId()) : Json(nullptr);
        json["Counters"] =
            Json{{"GraphChanged", m_graphChanged},
                 {"ProgressUpdates", m_model.ProgressUpdates() - m_progressAtStart},
                 {"Seconds", m_seconds},
                 {"CancelToIdleMs", m_cancelledAt && m_idleAt
                                        ? Json(std::chrono::duration<double, std::milli>(*m_idleAt - *m_cancelledAt).count())
                                        : Json(nullptr)}};
        return json;
    }

    // Any word other than the first three cancels, so callers must check the word first: Take
    // refuses unknown ones, and RunWorkflow passes on just the four known names. It is static
    // because AnswerCommand gives its answer directly, without the queue.
    static void Answer(app::WorkflowViewModel& model, const std::string& answer) {
        if (answer == "continue") model.Continue();
        else if (answer == "skip") model.SkipStep();
        else if (answer == "stop") model.StopHere();
        else model.Cancel();
    }

private:
    Session& m_session;
    app::WorkflowViewModel& m_model;
    std::vector<QMetaObject::Connection> m_connections;
    Json m_events = Json::array();
    Json m_statuses = Json::array();
    int m_graphChanged = 0;
    int m_progressAtStart = 0;
    // Time spent busy and not paused, in seconds, as precise as the spacing of the checks in Wait.
    double m_seconds = 0;
    // Answers still to give, the next one in front.
    std::vector<std::string> m_answers;
    std::optional<std::string> m_cancelIn;
    // Three moments in turn: when the cancel is due, when it was sent, and when the model was
    // first seen idle after it. An empty one has not come about, and CancelToIdleMs needs the last
    // two.
    std::optional<Clock::time_point> m_cancelAt;
    std::optional<Clock::time_point> m_cancelledAt;
    std::optional<Clock::time_point> m_idleAt;
};

// What "Masters for the stacks" answered before the workflows open: Start's choices (none after Cancel) and the
// dialog as it was left.
struct MastersAnswer {
    std::optional<std::map<char, app::ChosenMasters>> Chosen;
    Json Report;
};

MastersAnswer AskMasters(Session& session, std::vector<std::unique_ptr<app::WorkflowMastersRow>> rows,
                         const std::vector<Arguments>& edits, bool cancel) {
    MastersDialogDriver driver(session, std::move(rows));
    // The edits go in as they stood on the command line and before the dialog is ended, since its
    // result is read right after Start or Cancel.
    for (const Arguments& edit : edits) driver.Apply(edit);
    if (cancel) {
        driver.Cancel();
    } else {
        driver.Start();
    }
    return {driver.Dialog().Result(), driver.Report()};
}

// Whether the target's workflows start from stacks made on demand, as the main window opens them: always with
// masters, "stack again" or named panels, and for a mosaic (its panels are stacked as the workflow asks); otherwise
// from the stored workflow stacks alone.
bool OnDemand(Session& session, const StacksAsked& asked, bool mastersAsked, bool answered) {
    if (mastersAsked || answered || asked.StackAgain || !asked.Panels.empty()) {
        return true;
    }
    app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
    // Nothing on the command line decided it, so the number of panels does: two or more make a
    // mosaic and give true, while a single panel, or no sources for the target, gives false.
    const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
    const auto sources = handOffs.WorkflowSourcesOf(facts, asked.Target, asked.Panels);
    return sources && sources->Panels.size() >= 2;
}

Json QuestionJson(const app::RestackQuestion& question) {
    return {{"Title", Str(question.Title)},
            {"Message", Str(question.Message)},
            {"Use", Str(question.UseText)},
            {"Again", Str(question.AgainText)}};
}

Json Open(Session& session, const Arguments& args) {
    std::optional<std::string> inputs;
    std::optional<std::string> answer;
    StacksAsked asked;
    // A second name for asked.Target and not a copy, so what ReadTargetFlag stores in asked is
    // seen through target as well.
    std::optional<std::string>& target = asked.Target;
    std::filesystem::path scratch = app::SyncPaths::LocalDirectory() / "stacks";
    GaiaConeQuery::Options catalogue;
    std::vector<Arguments> mastersEdits;
    bool mastersCancel = false;
    // Reads all flags before anything is opened. Edits of the masters are tried first and
    // collected in order. The branch of ReadTargetFlag is empty because that call puts what it
    // read into asked. --answer takes just its three words, and any other word falls through to
    // the usage text.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (std::optional<Arguments> edit = ReadMastersEdit(args, i)) {
            mastersEdits.push_back(std::move(*edit));
        } else if (args[i] == "--masters-cancel") {
            mastersCancel = true;
        } else if (args[i] == "--inputs" && i + 1 < args.size()) {
            inputs = args[++i];
        } else if (ReadTargetFlag(args, i, asked)) {
        } else if (args[i] == "--answer" && i + 1 < args.size() &&
                   (args[i + 1] == "use" || args[i + 1] == "again" || args[i + 1] == "cancel")) {
            answer = args[++i];
        } else if (args[i] == "--scratch" && i + 1 < args.size()) {
            scratch = args[++i];
        } else if (args[i] == "--gaia-hosts" && i + 1 < args.size()) {
            catalogue.Hosts = SplitCommas(args[++i]);
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    // An open window is an ordinary answer with Opened false, not an exception. After Close the
    // model counts as disposed and a new open may go on.
    if (session.Workflow && session.Workflow->Model && !session.Workflow->Model->Disposed()) {
        return Json{{"Opened", false},
                    {"Question", nullptr},
                    {"MainStatus", "The workflow window is open: close it to open another target's."},
                    {"Masters", nullptr}};
    }
    const bool mastersAsked = !mastersEdits.empty() || mastersCancel;
    // With --inputs no masters dialog is shown, so edits or a cancel for it would have nothing to
    // act on.
    if (mastersAsked && inputs) {
        throw std::invalid_argument("hvvm workflow open: the masters are chosen for a target's stacks still to make, "
                                    "not for --inputs.");
    }
    app::WorkflowSetup setup;
    Json masters = nullptr;
    Json question = nullptr;
    if (inputs) {
        const FileWorkflowInputs::Files files = tools::ReadWorkflowInputFiles(*inputs, "hvvm workflow open");
        // The scratch directory is made before the setup is given its path; one that already
        // exists is left as it is.
        std::filesystem::create_directories(scratch);
        setup = app::StackFilesSetup(target.value_or("Target"), files, scratch, catalogue,
                                     session.ViewModel.HandOffs()->Solver(), {});
    } else if (OnDemand(session, asked, mastersAsked, answer.has_value())) {
        // As the main window opens it: when the target has stored workflow stacks, the question whether to start
        // from them; then "Masters for the stacks" when stacks are still to make (Start with the dialog's own
        // choices unless edits are given), the workflows only after Start.
        WaitForMastersIdle(session, [] { return true; });
        // From here to the setup the steps build on each other: the question settles StackAgain,
        // StackAgain settles which stacks are still to make, and those are the rows of the masters
        // dialog.
        app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
        if (!asked.StackAgain) {
            if (const auto asking = app::RestackQuestion::For(
                    handOffs.ExistingWorkflowStacks(handOffs.SessionFactsOf(), target, asked.Panels))) {
                question = QuestionJson(*asking);
                std::optional<bool> restack;
                asking->Ask(*session.ViewModel.Prompts(), [&restack](bool again) { restack = again; });
                if (!answer) {
                    // Unanswered, the question stays as the window shows it.
                    return Json{{"Opened", false}, {"Question", question}, {"MainStatus", ""}, {"Masters", nullptr}};
                }
                // An answer has to reach the prompt before restack is read. If it is still empty
                // afterwards, neither choice was made and nothing opens; otherwise its value
                // replaces StackAgain for the steps that follow.
                if (*answer == "use") {
                    session.ViewModel.Prompts()->Confirm();
                } else if (*answer == "again") {
                    session.ViewModel.Prompts()->ConfirmSecond();
                } else {
                    session.ViewModel.Prompts()->CancelConfirm();
                }
                if (!restack) {
                    return Json{{"Opened", false}, {"Question", question}, {"MainStatus", ""}, {"Masters", nullptr}};
                }
                asked.StackAgain = *restack;
            }
        }
        // Takes the same target, StackAgain and panels as PreparedSetup below, so that the masters
        // chosen for these rows fit the stacks which that setup will make.
        std::vector<std::unique_ptr<app::WorkflowMastersRow>> rows =
            session.ViewModel.HandOffs()->WorkflowStacksToMake(target, asked.StackAgain, asked.Panels);
        if (rows.empty() && mastersAsked) {
            throw std::invalid_argument("hvvm workflow open: the target has no stacks left to make, so its opening "
                                        "asks for no masters.");
        }
        // Stays empty when there are no rows and the dialog was skipped. A cancelled dialog can't
        // be confused with that, since it returns before the setup is made.
        std::optional<std::map<char, app::ChosenMasters>> chosen;
        if (!rows.empty()) {
            const MastersAnswer answer = AskMasters(session, std::move(rows), mastersEdits, mastersCancel);
            masters = answer.Report;
            if (!answer.Chosen) {
                // Cancelled: the window opens nothing and leaves the status line as it was.
                return Json{{"Opened", false},
                            {"Question", nullptr},
                            {"MainStatus", Str(session.ViewModel.StatusBar()->Status())},
                            {"Masters", masters}};
            }
            chosen = answer.Chosen;
        }
        // Only std::invalid_argument becomes an answer; other exceptions pass on to the caller. In
        // both cases session.Workflow is still untouched.
        try {
            setup = app::PreparedSetup(*session.ViewModel.HandOffs(), session.Services.Dispatcher, target,
                                       asked.StackAgain, chosen, asked.Panels);
        } catch (const std::invalid_argument& error) {
            // The main window shows it as an error in the status line and opens nothing.
            return Json{{"Opened", false}, {"Question", nullptr}, {"MainStatus", error.what()}, {"Masters", masters}};
        }
    } else {
        // As the main window opens it without the dialog: the scanned target's stored workflow stacks.
        setup = app::StoredStacksSetup(*session.ViewModel.HandOffs(), target, {});
    }
    // Reached only with a finished setup, so a failed open leaves the earlier session in place. A
    // closed session is let go here. The hand-off comes last because it needs the model and the
    // port, and the port must already be at its final address, as its callbacks point to it.
    session.Workflow = std::make_shared<WorkflowSession>(session);
    session.Workflow->Model = std::make_unique<app::WorkflowViewModel>(std::move(setup), session.Services);
    session.Workflow->HandOff =
        std::make_unique<app::WorkflowEditorHandOff>(*session.Workflow->Model, session.Workflow->Editor.Port());
    Json json{{"Opened", true}, {"Question", question}, {"MainStatus", ""}, {"Masters", masters},
              {"StackAgain", asked.StackAgain}};
    json.update(StateJson(*session.Workflow->Model));
    return json;
}

// A second close throws, because ModelOf refuses a disposed model. The path is copied before
// Dispose so that the wait and the count don't depend on the model afterwards.
Json Close(Session& session) {
    app::WorkflowViewModel& model = ModelOf(session);
    const std::filesystem::path scratch = model.TemporaryDirectory();
    model.Dispose();
    // The run, if any, clears up once it has ended.
    session.WaitUntil([&] { return !std::filesystem::exists(scratch); }, std::chrono::seconds(10));
    std::size_t cacheFiles = 0;
    // If the directory is gone, the iterator is made with an error and equals the end, so the loop
    // is skipped and the count is 0. If it is still there after ten seconds, the answer says so
    // and counts the files left.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(scratch, error);
         !error && it != std::filesystem::recursive_directory_iterator(); ++it) {
        cacheFiles += it->is_regular_file() ? 1 : 0;
    }
    return Json{{"Disposed", model.Disposed()},
                {"ScratchExists", std::filesystem::exists(scratch)},
                {"CacheFilesLeft", cacheFiles}};
}

// A workflow's kind is tried first, then a number counted from 0. With three workflows "2" selects
// the last and "3" throws. A misspelt kind ends in WholeNumber's message, since it is read as a
// number.
Json Select(app::WorkflowViewModel& model, const std::string& which) {
    for (std::size_t i = 0; i < model.Items().size(); ++i) {
        if (model.Items()[i].Flow().Id == which) {
            model.SelectIndex(static_cast<int>(i));
            return StateJson(model);
        }
    }
    const int index = WholeNumber(which, "select");
    if (index >= static_cast<int>(model.Items().size())) {
        throw std::invalid_argument("hvvm workflow select: there is no workflow " + which + ".");
    }
    model.SelectIndex(index);
    return StateJson(model);
}

// Turns an id from the command line into a step of the selected workflow, and throws on an unknown
// one before the model is changed. The reference points into the model's flow, so callers use it
// at once.
const WorkNode& StepOf(const app::WorkflowViewModel& model, const std::string& id) {
    for (const WorkNode& node : model.SelectedItem()->Flow().Nodes) {
        if (node.Id == id) return node;
    }
    throw std::invalid_argument("hvvm workflow: the workflow has no step '" + EchoedText(id) + "'.");
}

Json RunCommandOf(Session& session, app::WorkflowViewModel& model, const Arguments& args) {
    if (args.size() < 2) throw std::invalid_argument(std::string(Usage));
    // Made before the run starts, so that the first events and status texts aren't missed. In each
    // branch Take comes before the call that starts the run.
    RunWatch watch(session, model);
    const std::string& what = args[1];
    const bool review = std::find(args.begin(), args.end(), "--review-target") != args.end();
    if (what == "all") {
        watch.Take(args, 2);
        model.RunAll();
    } else if (what == "selected") {
        watch.Take(args, 2);
        model.RunSelected();
    } else if (what == "to" && args.size() >= 3) {
        watch.Take(args, 3);
        model.Run(StepOf(model, args[2]).Id, review);
    } else {
        throw std::invalid_argument(std::string(Usage));
    }
    watch.Wait();
    return watch.Report();
}

// Left is the position of a centred card and is the same for all cards; what sets a card apart is
// in Offset, Shift, Scale, Opacity and Z. In the default width of 1180 a card 300 wide would get
// 440. The width changes nothing else in the answer.
Json Carousel(app::WorkflowViewModel& model, const Arguments& args) {
    double width = 1180;
    if (args.size() == 3 && args[1] == "--width") {
        width = WholeNumber(args[2], "--width");
    } else if (args.size() != 1) {
        throw std::invalid_argument(std::string(Usage));
    }
    Json cards = Json::array();
    for (const app::RunCarouselLayout::Card& card : model.CarouselCards()) {
        cards.push_back(Json{{"Id", card.Id},
                             {"Header", card.Header},
                             {"Title", card.Title},
                             {"StateText", card.StateText},
                             {"Detail", card.Detail},
                             {"Offset", card.Offset},
                             {"Left", (width - app::RunCarouselLayout::CardWidth) / 2},
                             {"Shift", card.Shift},
                             {"Scale", card.Scale},
                             {"Opacity", card.Opacity},
                             {"Z", card.Z}});
    }
    return Json{{"Cards", cards}};
}

// "Open in the editor": the run it may need answered as "run all" answers it, then the editor's opening awaited.
Json OpenEditorCommand(Session& session, app::WorkflowViewModel& model, const Arguments& args) {
    RunWatch watch(session, model);
    watch.Take(args, 1);
    session.Workflow->HandOff->OnOpenEditor();
    watch.Wait();
    WorkflowEditorPort& port = session.Workflow->Editor;
    // The editor opens after the run, so a second wait is needed. Each check lets the port pass on
    // the editor's answer, which is what completes the opening. A run paused with no answer left
    // also ends the wait, because the editor can't open until someone continues it.
    session.WaitUntil([&] {
        port.AnswerArrived();
        return !model.OpeningEditor() || (model.Paused() && model.Busy());
    });
    // Taken after the second wait, so the status shows how the opening ended. A run that was
    // cancelled or left paused shows EditorOpen false unless an editor was open already.
    Json json = watch.Report();
    json["EditorOpen"] = session.Editor != nullptr && session.Editor->Editor != nullptr;
    return json;
}

// Gives one answer and has none queued, so it returns at the next pause or at the end of the run.
// The watch starts here, so Events and Counters cover this stretch and not the run from its
// beginning.
Json AnswerCommand(Session& session, app::WorkflowViewModel& model, const std::string& answer) {
    RunWatch watch(session, model);
    RunWatch::Answer(model, answer);
    watch.Wait();
    return watch.Report();
}

// As the step panel's fine-tune button: the selected stitch step's mosaic in a fine-tune mosaic model, which
// "mosaic ..." then works on; "workflow continue" hands it back first, as the window's Continue does.
Json FineTuneCommand(Session& session, app::WorkflowViewModel& model) {
    std::optional<app::MosaicSetup> setup = model.CreateMosaicFineTuneSetup(model.Paused());
    if (!setup) {
        throw std::invalid_argument("hvvm workflow fine-tune: the selected step has no stitched mosaic to fine-tune.");
    }
    Json state = OpenMosaicFineTune(session, std::move(*setup));
    // The model keeps this callback beyond the command, so it captures the session and looks up
    // the mosaic model when it is called; a pointer taken now could be stale by then. With no
    // mosaic model left, the run simply goes on. Otherwise the mosaic is applied first, and if
    // that doesn't succeed, then is not called.
    model.SetPendingFineTune([&session](std::function<void()> then) {
        app::MosaicViewModel* mosaic = MosaicModelOf(session);
        if (mosaic == nullptr) {
            then();
            return;
        }
        mosaic->ApplyToWorkflow();
        session.WaitUntil([mosaic] { return !mosaic->Busy(); }, std::chrono::minutes(30));
        if (mosaic->AppliedToWorkflow())
            then();
    });
    return state;
}

} // namespace

// "open" and "close" come before ModelOf, since "open" must work without a window and Close calls
// ModelOf itself. A known name with the wrong number of arguments matches no line here and ends in
// the usage text, unless RunPanelCommand takes it.
Json RunWorkflow(Session& session, const Arguments& args) {
    if (args.empty()) throw std::invalid_argument(std::string(Usage));
    const std::string& name = args[0];
    if (name == "open") return Open(session, args);
    if (name == "close") return Close(session);
    app::WorkflowViewModel& model = ModelOf(session);
    if (name == "state") return StateJson(model);
    if (name == "select" && args.size() == 2) return Select(model, args[1]);
    if (name == "step" && args.size() == 2) {
        // Goes through StepOf so that an unknown id is an error and not a silent change of the
        // selection.
        model.SetSelectedNodeIdText(QString::fromStdString(StepOf(model, args[1]).Id));
        return StateJson(model);
    }
    if (name == "toggle" && args.size() == 2) {
        model.Toggle(QString::fromStdString(StepOf(model, args[1]).Id));
        return StateJson(model);
    }
    if (name == "run") return RunCommandOf(session, model, args);
    if (name == "carousel") return Carousel(model, args);
    if (name == "fast" && args.size() == 1) {
        model.ApplyFastMode();
        return StateJson(model);
    }
    if (name == "full" && args.size() == 1) {
        model.ApplyFullPipeline();
        return StateJson(model);
    }
    if (name == "editor-source") return EditorSourceCommand(session, model, args);
    if (name == "open-editor") return OpenEditorCommand(session, model, args);
    if (name == "save" && args.size() == 2) {
        model.SaveSettings(QString::fromStdString(args[1]));
        return StateJson(model);
    }
    if (name == "load" && args.size() == 2) {
        model.LoadSettings(QString::fromStdString(args[1]));
        // The file is read on the pool; its answer comes back through the event loop.
        session.WaitUntil([&] { return !model.LoadingSettings(); }, std::chrono::seconds(60));
        return StateJson(model);
    }
    if (name == "fine-tune" && args.size() == 1) return FineTuneCommand(session, model);
    // An empty result means that the name is not a panel command, and the search goes on with the
    // answers to a pause.
    if (std::optional<Json> panel = RunPanelCommand(session, model, args)) return *panel;
    if (name == "continue" || name == "skip" || name == "stop" || name == "cancel") {
        return AnswerCommand(session, model, name);
    }
    throw std::invalid_argument(std::string(Usage));
}

} // namespace halvorn::hvvm
