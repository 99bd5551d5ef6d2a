/*
 * Runs the making of a stack from the card's choice of frames to the finished picture on screen.
 * The card opens on the selected row, SelectStackFrames turns the set number into rows, and
 * RunStack either measures unmeasured frames first or goes straight to StartStack. Work runs on
 * the runner's thread and talks back through a Channel of reports and a shared Finish; the panel's
 * own members are touched on the UI thread alone. A run that has marked the card busy must reach
 * EndRun, which clears the busy state and starts the next queued set. Rows and sessions are held
 * as plain pointers, so FollowRows must be called after a regroup.
 */
#include "viewmodels/stack/StackPanel.h"

#include "common/ReaderErrors.h"
#include "common/SaveFailure.h"
#include "services/CrashReports.h"
#include "services/MemoryTrim.h"
#include "services/TemporaryFolder.h"
#include "stacking/StackCancelled.h"
#include "stackrecords/StackProgress.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/OrderedReports.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/buildup/RejectionOverlay.h"
#include "viewmodels/common/ScreenPictures.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StackFramesMeasuring.h"
#include "viewmodels/stack/StackMenus.h"
#include "viewmodels/stack/StackRun.h"
#include "viewmodels/stack/StackRunTexts.h"
#include "workflow/ColourPicture.h"
#include "workflow/ColourPictureFile.h"

#include <unistd.h>

#include <QImage>
#include <QVariantList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

namespace halvorn::app {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The temporary folder without trailing slashes, as messages show it: "/tmp/" becomes "/tmp". The
// size test keeps a lone "/" from being stripped to nothing. When the system can name no folder,
// the error is swallowed and the text is empty.
std::string TemporaryFolderText() {
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// The folder a kept stack goes into, made and proven writable; throws the file system's error otherwise.
void PrepareFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // An existing folder passes create_directories even when it is read-only, so permission is
    // asked for separately. Making a file in a folder takes both write and search permission.
    // Asking here lets StartStack fall back to a temporary stack before hours of work rather than
    // fail at the save.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw std::filesystem::filesystem_error("cannot write there", folder,
                                                std::error_code(errno, std::generic_category()));
    }
}

} // namespace

// One report of a run on its way to the UI thread: the stack's own progress, a frame measured before it, or a
// build-up step or rejection map.
struct RunReport {
    // One kind of report is filled in at a time. The channel's handler looks at Step first, then
    // Rejection, then Measuring, and takes whatever is left as stack progress, so a new kind needs
    // its own test ahead of that last case.
    bool Measuring = false;
    int Done = 0;
    int Total = 0;
    StackProgress Progress{};
    std::optional<BuildUpStep> Step{};
    std::uint64_t StepNumber = 0; // counted from 1 over the run
    std::optional<BuildUpRejection> Rejection{};
};

// The run's reports, in order, on their way to the UI thread.
class StackPanel::Channel : public OrderedReports<RunReport> {
public:
    using OrderedReports<RunReport>::OrderedReports;
};

// What the run's thread hands back: the finished stack, or why it made none.
struct StackPanel::Finish {
    // Empty when the run made no stack; Problem then holds the sentence for the card. Record and
    // ShowFinished both dereference this without a test, so their callers check it first.
    std::optional<StackRun::Finished> Stack{};
    QImage Picture{}; // the preview as the screen shows it, made on the run's thread
    QString Problem{};
    bool Unexpected = false;
    std::exception_ptr Error{};
    // The row recorded for the stack on the run's thread, and why it could not be, when not.
    StackEntry Entry{};
    QString MastersText{};
    // Empty means the row was written. A text here does not undo the stack: it is still shown, and
    // the text goes to the status line in place of the finished message.
    std::optional<QString> NotRecorded{};
    // Filled on the UI thread before the run starts.
    std::string Key{};
    // Chosen by StartStack: a friendly name in the session's kept folder, or the store's temporary
    // path for the key. Kept says which of the two it is, and both are settled before the thread
    // starts.
    std::filesystem::path Path{};
    bool Kept = false;
    int Set = 0;
    SessionGroup* Nights = nullptr;
    MasterPlan Masters{};
};

// The build-up panel gets callbacks instead of values, so it asks for the running state and the
// picture at the moment it needs them. Both callbacks read this panel, which owns the build-up
// panel.
StackPanel::StackPanel(SettingsSaver& settings, Needs needs, QObject* parent)
    : QObject(parent), m_settings(settings), m_needs(std::move(needs)) {
    m_keep = m_settings.Settings().KeepStacks;
    m_buildUp = std::make_unique<BuildUpPanel>(
        BuildUpPanel::Needs{.Runner = m_needs.Runner,
                            .Night = m_needs.Night,
                            .IsStacking = [this] { return m_isStacking; },
                            .StackPicture = [this] { return m_needs.Shown.Picture(); }});
    // Another stack on screen, or the frame again, ends the replay: the panel belongs to the stack it built.
    connect(&m_needs.Shown, &ShownStackPanel::ShownChanged, this, [this] {
        // StartStack sets m_buildUpKey to the new stack's key while the older picture is still on
        // screen, so the keys can differ during a run. Without the m_isStacking test, a change of
        // picture at that time would close the build-up being drawn. ShowFinished puts the stack
        // up before EndRun clears the flag, so that change is passed over too.
        if (!m_isStacking && m_buildUp->BuildUpVisible() &&
            (!m_needs.Shown.StackShown() || m_needs.Shown.ShownStackKey().toStdString() != m_buildUpKey)) {
            m_buildUp->CloseBuildUp();
        }
    });
}

StackPanel::~StackPanel() {
    Shutdown();
}

// Only asks the thread to stop and returns without waiting for it. m_cancel exists just while a
// run is under way, and asking a second time does nothing, so an explicit call followed by the
// destructor is fine.
void StackPanel::Shutdown() {
    if (m_cancel) {
        m_cancel->request_stop();
    }
}

QStringList StackPanel::StackSetNames() {
    return StackFrameSets::Names();
}

QStringList StackPanel::StackFrameSetChoices() {
    return {QStringLiteral("Good frames (default)"), QStringLiteral("All frames, rejected ones too"),
            QStringLiteral("Rejected frames only"), QStringLiteral("The frames selected in the list"),
            QStringLiteral("All frames of the selected frame's filter and target in this folder")};
}

// Joined nights win over the selected row's session. The result is null when there are no joined
// nights and either no row is selected or the row has no session; callers have to test for it.
SessionGroup* StackPanel::SessionToStack() const {
    if (m_nights != nullptr) {
        return m_nights;
    }
    const FrameRow* row = m_needs.State.SelectedRow();
    return row != nullptr ? row->Session() : nullptr;
}

QStringList StackPanel::StackFramePaths() const {
    QStringList paths;
    for (const FrameRow* row : m_frames) {
        paths.append(FromStd(row->Result().Path));
    }
    return paths;
}

// Opens the card on the selected row; without a row in a session, or during a run, it does
// nothing. Callers starting from a session therefore go through FirstToStack, which selects a row
// beforehand. m_nights and m_chosenPaths must be set before SelectStackFrames, which reads both.
void StackPanel::OpenStackDialog(std::optional<int> set, SessionGroup* nightsSession) {
    FrameRow* row = m_needs.State.SelectedRow();
    if (m_isStacking || row == nullptr || row->Session() == nullptr) {
        return;
    }
    m_nights = nightsSession;
    m_nightsKeys.clear();
    if (nightsSession != nullptr) {
        // The sessions it joins, by the keys they are made again with.
        for (const FrameRow* frame : nightsSession->Frames()) {
            if (frame->Session() != nullptr && !m_nightsKeys.contains(frame->Session()->Key())) {
                m_nightsKeys.append(frame->Session()->Key());
            }
        }
    }
    m_problem.clear();
    // Paths are remembered instead of rows, because measuring replaces rows while a frame's path
    // stays the same. Frames that are not lights or could not be read are dropped here, so five
    // selected rows with one dark and one unreadable file give three chosen paths.
    m_chosenPaths.clear();
    for (const FrameRow* selected : m_needs.State.SelectedRows()) {
        if (selected->Result().IsLightFrame() && !selected->Result().Error) {
            m_chosenPaths.push_back(selected->Result().Path);
        }
    }
    if (set) {
        // A set asked for by the caller wins over the selection, and a number out of range is
        // pulled to the nearest end: -1 becomes 0.
        m_set = std::clamp(*set, 0, StackFrameSets::Count - 1);
    } else if (m_chosenPaths.size() >= 2) {
        m_set = StackFrameSets::Chosen;
    } else {
        // Good needs verdicts, which come with measuring. An unmeasured row therefore starts with
        // the frames of its own filter and target instead.
        m_set = row->Result().Measured ? StackFrameSets::Good : StackFrameSets::Matched;
    }
    SelectStackFrames();
    if (m_needs.Entries.Library() == nullptr) {
        // A notice only: the card still opens and its frames stay chosen. It has to come after
        // m_problem is cleared above, or it would be lost.
        m_problem = QStringLiteral("Masters cannot be remembered: the scan store is not available.");
    }
    m_keep = m_settings.Settings().KeepStacks;
    m_phase.clear();
    m_progress = 0;
    m_visible = true;
    emit ProgressChanged();
    emit CardChanged();
    emit CardOpened();
}

void StackPanel::OpenStackForNights(SessionGroup* nights, int set) {
    if (m_isStacking || nights == nullptr) {
        return;
    }
    if (FirstToStack(nights) != nullptr) {
        OpenStackDialog(set, nights);
    }
}

// Finds the light frame the card should open on and selects it, which is a side effect the callers
// rely on. With no readable light frame it says so in the status line and returns null, so a null
// result needs no further message.
FrameRow* StackPanel::FirstToStack(SessionGroup* session) {
    std::vector<FrameRow*> lights;
    for (FrameRow* row : session->Frames()) {
        if (row->Result().IsLightFrame() && !row->Result().Error) {
            lights.push_back(row);
        }
    }
    if (lights.empty()) {
        m_needs.Status(session->Label() + QStringLiteral(" has no light frames to stack."), true);
        return nullptr;
    }
    const auto measured = std::ranges::find_if(lights, [](const FrameRow* row) { return row->Result().Measured; });
    // A frame of the session the user has selected stays selected: the list does not jump as the card opens.
    FrameRow* selected = m_needs.State.SelectedRow();
    // The user's selection is kept if it is measured, or if the session has no measured frame to
    // prefer. With A unmeasured, B measured and A selected, the selection moves to B; with neither
    // measured, it stays on A.
    if (std::ranges::find(lights, selected) != lights.end() &&
        (selected->Result().Measured || measured == lights.end())) {
        return selected;
    }
    FrameRow* row = measured != lights.end() ? *measured : lights.front();
    m_needs.Select(row);
    return row;
}

void StackPanel::OpenStackForSession(SessionGroup* session, std::optional<int> set) {
    if (m_isStacking || session == nullptr) {
        return;
    }
    if (FrameRow* row = FirstToStack(session)) {
        // A set is passed in both cases, so the dialog's own rule does not apply: two or more rows
        // selected in the list do not turn a session's stack into one of the chosen frames.
        OpenStackDialog(set ? set
                            : std::optional(row->Result().Measured ? StackFrameSets::Good : StackFrameSets::Matched));
    }
}

// Called after the rows have been regrouped. The old row and session pointers may be stale by
// then, so the joined nights are made again first and the frames are chosen from them afterwards;
// the other order would choose from the old group.
void StackPanel::FollowRows() {
    if (m_nights != nullptr) {
        m_nights = RejoinNights();
    }
    if (m_frames.empty() && !m_visible) {
        return;
    }
    SelectStackFrames();
    emit CardChanged();
    emit FramesChanged();
}

// Makes the joined session again from the current rows, by the keys noted when the card opened.
// Each session is taken once however many of its frames are met: ten frames over two nights give
// two sessions. When no key matches, the result is null and SessionToStack falls back to the
// selected row's session.
SessionGroup* StackPanel::RejoinNights() {
    std::vector<SessionGroup*> sessions;
    for (const FrameRow* row : m_needs.AllRows()) {
        SessionGroup* session = row->Session();
        if (session != nullptr && m_nightsKeys.contains(session->Key()) &&
            std::ranges::find(sessions, session) == sessions.end()) {
            sessions.push_back(session);
        }
    }
    if (sessions.empty()) {
        return nullptr;
    }
    return ShownStackPanel::AllNights(std::move(sessions), this);
}

void StackPanel::SetStackFrameSet(int set) {
    const int clamped = std::clamp(set, 0, StackFrameSets::Count - 1);
    // The running test stands first so that Assign is not reached during a run and m_set stays
    // what the run was started with. Assign also stores the value, so an unchanged set ends here
    // with nothing to recompute or announce.
    if (m_isStacking || !Assign(m_set, clamped)) {
        return;
    }
    m_problem.clear();
    SelectStackFrames();
    emit CardChanged();
    emit FramesChanged();
}

// Fills m_frames and m_summary from m_set and the selection. It emits nothing, so the caller
// announces the change once it has finished its other updates.
void StackPanel::SelectStackFrames() {
    const FrameRow* row = m_needs.State.SelectedRow();
    if (row == nullptr) {
        m_frames.clear();
        m_summary.clear();
        return;
    }
    StackFrameSets::Choice choice;
    // Set numbers up to Rejected are picked from one session. Those above it are picked from all
    // rows, by the remembered paths or by the selected row, and so can reach beyond a session. If
    // a session set finds no session, the choice stays empty and clears the earlier frames and
    // summary.
    if (m_set > StackFrameSets::Rejected) {
        choice = StackFrameSets::OfChosen(m_needs.AllRows(), m_chosenPaths, *row, m_set);
    } else if (const SessionGroup* session = SessionToStack(); session != nullptr) {
        choice = StackFrameSets::OfSession(*session, m_set);
    }
    m_frames = std::move(choice.Frames);
    m_summary = std::move(choice.Summary);
}

// The switch is stored twice: m_keep drives the card and the run, and the setting carries it to
// the next opening, where OpenStackDialog reads it back.
void StackPanel::SetStackKeep(bool on) {
    if (m_isStacking || !Assign(m_keep, on)) {
        return;
    }
    m_settings.Settings().KeepStacks = on;
    m_settings.Request();
    emit CardChanged();
}

QString StackPanel::StackKeepText() const {
    if (!m_keep) {
        return QStringLiteral("Off: kept temporarily (newest few, up to a month).");
    }
    const SessionGroup* session = SessionToStack();
    if (session != nullptr && !session->Frames().empty()) {
        return QStringLiteral("Saved as FITS in ") + FromStd(StackEntries::KeptDirectory(*session).string()) + ".";
    }
    return QStringLiteral("Saved as FITS in a Stacks folder next to the frames.");
}

void StackPanel::SetStackRejectOutliers(bool on) {
    if (!m_isStacking && Assign(m_settings.Settings().RejectOutliers, on)) {
        m_settings.Request();
        emit CardChanged();
    }
}

void StackPanel::SetStackFullResolution(bool on) {
    if (!m_isStacking && Assign(m_settings.Settings().FullResolutionColour, on)) {
        m_settings.Request();
        emit CardChanged();
    }
}

QString StackPanel::StackFullResolutionNote() const {
    const bool colour = std::ranges::any_of(m_frames, [](const FrameRow* row) {
        return row->Result().AnalysisBin == 2; // measured on the 2 x 2 cells of a colour mosaic
    });
    if (!colour) {
        return {};
    }
    // For a sensor of 6000 x 4000 pixels, off gives a stack of 3000 x 2000. Doubling both sides
    // gives four times the pixels, which is where the factor of four in both texts comes from.
    return StackFullResolution()
               ? QStringLiteral("On: the sensor's full size, twice the detail across and down, for about 4× the "
                                "time and memory of 2 × 2 super-pixels.")
               : QStringLiteral("Off: 2 × 2 super-pixels, half the sensor's width and height, quick. On keeps "
                                "the full size: twice the detail across and down, for about 4× the time and memory.");
}

void StackPanel::SetStackBuildUp(bool on) {
    if (!m_isStacking && Assign(m_settings.Settings().ShowBuildUp, on)) {
        m_settings.Request();
        emit CardChanged();
    }
}

void StackPanel::SetStackUseGpu(bool on) {
    if (!m_isStacking && StackUseGpu() != on) {
        m_needs.SetUseGpu(on);
        emit CardChanged();
    }
}

void StackPanel::SetProblem(const QString& text) {
    if (Assign(m_problem, text)) {
        emit CardChanged();
    }
}

void StackPanel::SetVisible(bool on) {
    if (Assign(m_visible, on)) {
        emit CardChanged();
    }
}

// The shared busy flag and the panel state are written even when the value has not changed; the
// signals go out only on a change. A run that measured first calls this with true twice, and the
// second call is silent.
void StackPanel::SetStacking(bool on) {
    m_busy->store(on);
    m_needs.State.SetStackCardRunning(on);
    if (Assign(m_isStacking, on)) {
        emit IsStackingChanged();
        emit CardChanged();
    }
}

void StackPanel::CloseStack() {
    if (!m_isStacking) {
        m_queuedSets.clear();
        SetVisible(false);
    }
}

// The queue is emptied before the stop is asked for, since EndRun would otherwise go on with the
// next queued set after the cancelled one. The busy state stays on until the thread hands back its
// outcome.
void StackPanel::CancelStack() {
    if (m_cancel) {
        m_queuedSets.clear();
        m_cancel->request_stop();
    }
}

// Entry point of a run, used by the card and by the queue in EndRun. It ends in one of two ways:
// MeasureFirst, whose outcome continues in FinishMeasuring and StartStack, or StartStack directly
// when all frames are measured.
void StackPanel::RunStack() {
    if (m_isStacking || m_frames.size() < 2) {
        return;
    }
    if (m_needs.State.ScanBusy()) {
        SetProblem(QStringLiteral("Wait for the scan to finish first."));
        return;
    }
    SetProblem({});
    m_measured.clear();
    std::vector<FrameResult> lights;
    lights.reserve(m_frames.size());
    for (const FrameRow* row : m_frames) {
        lights.push_back(row->Result());
    }
    // Frames that were never measured are measured first, so that the sharpest can be the reference and the
    // memory figures rest on the analysed size.
    if (std::vector<std::string> unmeasured = StackFramesMeasuring::UnmeasuredPaths(lights); !unmeasured.empty()) {
        MeasureFirst(std::move(unmeasured));
        return;
    }
    // The result can be ignored here: when StartStack refuses, it does so before marking the card
    // busy, so there is no run to end. FinishMeasuring has to look at it, because there the card
    // is already busy.
    StartStack();
}

void StackPanel::OpenChannel() {
    if (m_channel) {
        m_channel->Close();
    }
    // Only the newest step's whole picture is worth drawing: one that a newer step overtook on its way drops it
    // (its numbers and crop stay), so that a slow window never holds a queue of previews.
    m_stepsPushed = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Each leg of a run gets a new channel and a new step counter, so numbers start at 1 again.
    // The counter is shared by the handler and the stacking thread, and the rejection switch is
    // copied at opening so that one scale of progress holds for the whole leg.
    m_channel = std::make_shared<Channel>(m_needs.Runner, [this, stepsPushed = m_stepsPushed,
                                                           reject = StackRejectOutliers()](const RunReport& report) {
        if (report.Step) {
            BuildUpStep step = *report.Step;
            // If steps 4, 5 and 6 have been pushed by the time step 4 is handled, 4 is less than 6
            // and its preview goes, while step 6 keeps its own. The final step keeps its picture
            // whatever the counter says.
            if (!step.Final && report.StepNumber < stepsPushed->load()) {
                step.Preview.reset();
            }
            m_buildUp->OnBuildUpStep(std::move(step));
            return;
        }
        if (report.Rejection) {
            m_buildUp->OnRejectionStep(*report.Rejection);
            return;
        }
        ++m_counters.ProgressReports;
        if (report.Measuring) {
            // Three of twelve frames give 0.25. The lower bound of 1 on the total avoids a
            // division by zero, and the clamp keeps the bar within its range.
            m_progress = std::clamp(static_cast<double>(report.Done) / std::max(report.Total, 1), 0.0, 1.0);
            m_phase = StackRunTexts::MeasuringText(report.Done, report.Total);
        } else {
            m_progress = StackRunTexts::ProgressOf(report.Progress, reject);
            m_phase = StackRunTexts::PhaseText(report.Progress);
            if (m_runShowsBuildUp) {
                m_buildUp->OnProgress(report.Progress);
            }
        }
        // A phase is noted when it differs from the one before it, so repeated reports of one
        // phase leave a single line, while a phase that comes back later is listed again.
        if (m_counters.Phases.isEmpty() || m_counters.Phases.back() != m_phase) {
            m_counters.Phases.append(m_phase);
        }
        emit ProgressChanged();
    });
}

void StackPanel::MeasureFirst(std::vector<std::string> paths) {
    // The card stays busy from the measuring to the end of the stack: nothing else starts in between.
    SetStacking(true);
    m_progress = 0;
    m_phase = StackRunTexts::MeasuringText(0, static_cast<int>(paths.size()));
    emit ProgressChanged();
    m_cancel = std::make_unique<std::stop_source>();
    OpenChannel();
    // The tools are gathered on the UI thread, since the callbacks belong to it. Each one is
    // optional: without a scan store there is no cache, and rules and number culture fall back to
    // their defaults.
    StackFramesMeasuring::Tools tools{.Cache = m_needs.ScanStore ? m_needs.ScanStore() : nullptr,
                                      .Rules = m_needs.Rules ? m_needs.Rules() : RuleSettings{},
                                      .Culture = m_needs.Culture ? m_needs.Culture() : NumberCulture{}};
    const FrameRow* focus = m_needs.State.SelectedRow();
    // Filled on the measuring's thread and read back here also after a stop: what was measured keeps its rows.
    auto measured = std::make_shared<StackFramesMeasuring::Measured>();
    m_needs.Runner.StartLong<bool>(
        [paths = std::move(paths), tools = std::move(tools), measured, channel = m_channel,
         gate = m_needs.StartGate](std::stop_token stop) {
            if (gate) {
                gate(stop);
            }
            StackFramesMeasuring::Measure(
                paths, tools,
                [&channel](int done, int total) { channel->Push({.Measuring = true, .Done = done, .Total = total}); },
                stop, *measured);
            return true;
        },
        [this, measured, focusPath = focus != nullptr ? focus->Result().Path : std::string()](Outcome<bool> outcome) {
            FinishMeasuring(std::move(*measured), outcome.IsCancelled(),
                            outcome.IsFailed() ? FromStd(outcome.Error()) : QString(), focusPath);
        },
        m_cancel->get_token());
}

// Takes up the results before looking at how the measuring ended, so frames measured ahead of a
// cancel or failure are not measured again next time. Every way out ends the run, except a
// StartStack that succeeds; the card then stays busy for the stack.
void StackPanel::FinishMeasuring(StackFramesMeasuring::Measured measured, bool cancelled, const QString& failure,
                                 const std::string& focusPath) {
    ReleaseMemorySoon();
    for (const FrameResult& result : measured.Results) {
        // Copied before the results are moved into ReplaceMeasured below; swapping the two steps
        // would leave the map empty. StartStack falls back on these copies for rows that still
        // carry no measurement.
        m_measured.insert_or_assign(result.Path, result);
    }
    if (!measured.Results.empty() && m_needs.ReplaceMeasured) {
        // The card follows the new rows through FollowRows, called by the regroup the replacement makes.
        m_needs.ReplaceMeasured(std::move(measured.Results), focusPath, m_chosenPaths);
    }
    SelectStackFrames();
    emit CardChanged();
    emit FramesChanged();
    if (cancelled || !failure.isEmpty()) {
        m_queuedSets.clear();
        m_problem = cancelled ? QStringLiteral("Cancelled.") : QStringLiteral("Stacking failed: ") + failure;
        m_visible = true;
        EndRun();
        return;
    }
    // A single frame left unmeasured stops the run, since the choice of the reference and the
    // memory figures need all of them.
    if (measured.Left > 0) {
        m_queuedSets.clear();
        m_problem = QStringLiteral("%1 of the frames could not be measured.").arg(measured.Left);
        EndRun();
        return;
    }
    // Measuring can change which frames belong to the set: of four unmeasured frames, three may
    // turn out not to count as good. Fewer than two cannot be stacked, and the summary of the
    // choice then serves as the message.
    if (m_frames.size() < 2) {
        m_queuedSets.clear();
        m_problem = m_summary;
        EndRun();
        return;
    }
    if (!StartStack()) {
        m_queuedSets.clear();
        EndRun();
    }
}

// Checks everything that can refuse the stack first, and only then changes the card and starts the
// thread. False means that nothing was started. It needs at least one frame, as lights.front() is
// read; both callers make sure of two.
bool StackPanel::StartStack() {
    SessionGroup* session = SessionToStack();
    if (session == nullptr) {
        return false;
    }
    std::vector<FrameResult> lights;
    lights.reserve(m_frames.size());
    for (const FrameRow* row : m_frames) {
        const auto measured = m_measured.find(row->Result().Path);
        lights.push_back(measured != m_measured.end() && !row->Result().Measured ? measured->second : row->Result());
    }
    if (const auto refusal =
            StackRunTexts::MemoryRefusal(lights.front(), StackFullResolution(), m_needs.AvailableMemory())) {
        SetProblem(*refusal);
        return false;
    }
    // Scratch room is checked only when the GPU is to be used. The need grows with the number of
    // frames as well as their size, unlike the memory check above, which looks at the first frame
    // alone.
    if (StackUseGpu()) {
        const std::int64_t need = StackRunTexts::ScratchBytes(lights.front(), static_cast<int>(lights.size()));
        if (const auto refusal =
                StackRunTexts::ScratchRefusal(need, m_needs.TemporaryFreeBytes(), FromStd(TemporaryFolderText()))) {
            SetProblem(*refusal);
            return false;
        }
    }
    StackStore* store = m_needs.Entries.Stacks();
    if (store == nullptr) {
        SetProblem(QStringLiteral("Stacks cannot be made: the scan store is not available."));
        return false;
    }
    auto finish = std::make_shared<Finish>();
    // Sets numbered above Chosen are recorded under Chosen's number, so they share its key and
    // file name for the same session. The frames themselves were already picked with the unclamped
    // m_set.
    finish->Set = std::clamp(m_set, 0, StackFrameSets::Chosen);
    finish->Key = StackEntries::StackKey(*session, finish->Set);
    finish->Nights = m_nights;
    finish->Kept = m_keep;
    try {
        if (m_keep) {
            const std::filesystem::path folder = StackEntries::KeptDirectory(*session);
            PrepareFolder(folder);
            finish->Path = folder / StackEntries::FriendlyStackName(*session, finish->Set);
        }
    } catch (const std::filesystem::filesystem_error& error) {
        // Only this run becomes temporary: m_keep and the setting stay on, so the next run tries
        // the kept folder again. The branch below tests finish->Kept instead of m_keep for this
        // reason.
        finish->Kept = false;
        SetProblem(FromStd(SaveFailure::Sentence("the stack",
                                                 StackEntries::FriendlyStackName(*session, finish->Set),
                                                 StackEntries::KeptDirectory(*session), error)) +
                   QStringLiteral(" This stack is kept as a temporary one."));
    }
    if (!finish->Kept) {
        try {
            std::filesystem::create_directories(store->TemporaryDirectory());
        } catch (const std::filesystem::filesystem_error& error) {
            SetProblem(QStringLiteral("The folder for temporary stacks cannot be made: ") + error.what());
            return false;
        }
        finish->Path = store->TemporaryPathFor(finish->Key);
    }

    // The earlier build-up goes; with the switch on, the panel follows this run from its first frame.
    m_runShowsBuildUp = StackBuildUp();
    m_buildUpKey = finish->Key;
    std::shared_ptr<BuildUpFocus> focus;
    if (m_runShowsBuildUp) {
        focus = m_buildUp->Begin();
        m_visible = false;
    } else {
        m_buildUp->Abandon();
    }
    SetStacking(true);
    m_progress = 0;
    m_phase = QStringLiteral("Reading the masters…");
    emit ProgressChanged();
    m_cancel = std::make_unique<std::stop_source>();
    OpenChannel();
    const StackRun::Switches switches{
        .RejectOutliers = StackRejectOutliers(), .UseGpu = StackUseGpu(), .FullResolution = StackFullResolution()};
    const int previewSide = m_needs.PreviewSide();
    GpuHandOff* gpu = m_needs.Gpu;
    // Finish keeps its own copy of the plan for the caption and for ShowFinished, because the copy
    // given to the thread is moved into the run.
    finish->Masters = m_needs.Masters ? m_needs.Masters() : MasterPlan{};
    m_needs.Runner.StartLong<std::shared_ptr<Finish>>(
        [finish, lights = std::move(lights), switches, masters = finish->Masters, previewSide, gpu, channel = m_channel,
         night = &m_needs.Night, gate = m_needs.StartGate, focus, stepsPushed = m_stepsPushed,
         store](std::stop_token stop) mutable {
            // The lambda does not capture the panel, so RunOnThread and Record work only on what
            // they are handed. The lights and masters are moved out of the captures, which is why
            // the lambda is mutable.
            RunOnThread(*finish, std::move(lights), switches, std::move(masters), previewSide, gpu, *channel, focus,
                        *stepsPushed, gate, stop);
            if (finish->Stack) {
                // The picture is made here: a large stack's conversion would hold up the window.
                finish->Picture = ScreenBitmap(finish->Stack->Preview, *night);
                // Recorded here too, before the run hands over: the row's write waits for the scan database, and
                // whatever the window reads of the stacks after the hand-over finds it.
                if (!stop.stop_requested()) {
                    Record(*finish, *store);
                }
            }
            return finish;
        },
        [this](Outcome<std::shared_ptr<Finish>> outcome) {
            const bool cancelled = outcome.IsCancelled();
            if (outcome.HasValue() && outcome.Value()->Stack) {
                ShowFinished(*outcome.Value());
            } else {
                // The text is chosen in this order: a cancel, an exception that RunOnThread did
                // not turn into a sentence, then the sentence it left in Problem. The card is made
                // visible again because a build-up may have hidden it, and EndRun announces the
                // change.
                const QString problem = cancelled            ? QStringLiteral("Cancelled.")
                                        : outcome.IsFailed() ? QStringLiteral("Stacking failed: ") + FromStd(outcome.Error())
                                                             : outcome.Value()->Problem;
                if (outcome.HasValue() && outcome.Value()->Unexpected && outcome.Value()->Error) {
                    CrashReports::Write(outcome.Value()->Error, CrashReports::BackgroundTaskFailed);
                }
                // Without this, a failed first stack of a good-and-all pair would be followed by
                // the second, although there would be nothing to compare it with.
                m_queuedSets.clear();
                m_buildUp->Abandon();
                m_problem = problem;
                m_visible = true;
            }
            EndRun();
        },
        m_cancel->get_token());
    return true;
}

void StackPanel::RunOnThread(Finish& finish, std::vector<FrameResult> lights, StackRun::Switches switches,
                             MasterPlan masters, int previewSide, GpuHandOff* gpu, Channel& channel,
                             const std::shared_ptr<BuildUpFocus>& focus, std::atomic<std::uint64_t>& stepsPushed,
                             const std::function<void(std::stop_token)>& startGate, std::stop_token stop) {
    try {
        // The gate may hold the thread back for a while, so the stop is looked at again right
        // after it, before the run is set up.
        if (startGate) {
            startGate(stop);
        }
        if (stop.stop_requested()) {
            throw StackCancelled();
        }
        const StackRun run(std::move(lights), switches, std::move(masters), finish.Path, previewSide, gpu);
        StackRun::BuildUp buildUp;
        if (focus) {
            buildUp = {.Focus = focus,
                       .Steps =
                           [&channel, &stepsPushed](const BuildUpStep& step) {
                               // The counter is raised before the report is pushed, so the handler
                               // on the UI thread cannot read a count lower than the number of the
                               // step it is holding.
                               channel.Push({.Step = step, .StepNumber = ++stepsPushed});
                           },
                       .Rejections =
                           [&channel](const BuildUpRejection& map) {
                               // Sifted here, on the stacking thread: the window only tints what is kept.
                               channel.Push({.Rejection = RejectionOverlay::Significant(map)});
                           }};
        }
        finish.Stack = run.Run(
            stop, [&channel](const StackProgress& report) { channel.Push({.Progress = report}); }, buildUp);
    } catch (const StackCancelled&) {
        // Passed on so that the runner reports a cancel. This handler stands first: caught by one
        // of the broader ones below, a cancel could show up as a problem with the stack.
        throw;
    } catch (const std::bad_alloc&) {
        finish.Problem = QStringLiteral("There was not enough memory for this stack.");
    } catch (const std::runtime_error& error) {
        finish.Problem = FromStd(error.what());
        if (TemporaryFolder::IsOutOfSpace(error)) {
            finish.Problem += QStringLiteral(" The temporary folder (") + FromStd(TemporaryFolderText()) +
                              ") is out of room (on many Linux systems /tmp is in memory): choose another one below.";
        }
    } catch (const std::logic_error& error) {
        finish.Problem = QStringLiteral("Stacking failed: ") + FromStd(error.what());
        finish.Unexpected = true;
        // The exception is kept by pointer so that it outlives this handler; the UI thread writes
        // the crash report from it. Only logic errors are treated so, as running out of memory or
        // disk is an ordinary outcome.
        finish.Error = std::current_exception();
    }
}

void StackPanel::ReleaseMemorySoon() const {
    // The measured frames' and the stack's buffers go back to the system unless more of such work started since.
    MemoryTrim::Soon([busy = m_busy] { return !busy->load(); }, std::chrono::milliseconds(1500));
}

// Runs on the stacking thread, so it may use nothing but the finish and the store. A database
// error becomes a text instead of an exception, because throwing here would lose a stack that has
// already been made.
void StackPanel::Record(Finish& finish, const StackStore& store) {
    const StackRun::Finished& stack = *finish.Stack;
    QStringList leftOut;
    for (const std::string& line : stack.LeftOut) {
        leftOut.append(FromStd(line));
    }
    // Only a kept stack has its file name in the caption.
    const std::optional<QString> keptName =
        finish.Kept ? std::optional(FromStd(finish.Path.filename().string())) : std::nullopt;
    const MasterPlan& masters = finish.Masters;
    finish.MastersText = StackRunTexts::MastersText(masters.AnyDark(), masters.AnyBias(), masters.AnyFlat(),
                                                    masters.AnyDarkFlat(), masters.PerNight());
    const QString caption =
        StackRunTexts::Caption(stack.UsedFrames, finish.Set, finish.MastersText, stack.Seconds, keptName, leftOut);
    finish.Entry = {.Key = finish.Key,
                    .Path = finish.Path.string(),
                    .Kept = finish.Kept,
                    .Frames = stack.UsedFrames,
                    .Caption = caption.toStdString(),
                    .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
    try {
        store.Put(finish.Entry);
    } catch (const ScanDatabaseError& error) {
        finish.NotRecorded = QStringLiteral("The stack was made but could not be recorded: ") + error.what();
    }
}

void StackPanel::ShowFinished(const Finish& finish) {
    const StackRun::Finished& stack = *finish.Stack;
    const MasterPlan& masters = finish.Masters;
    const QString& mastersText = finish.MastersText;
    const StackEntry& entry = finish.Entry;
    const QString caption = FromStd(entry.Caption);
    if (m_needs.MastersUsed) {
        m_needs.MastersUsed(masters);
    }
    const bool recorded = !finish.NotRecorded;
    if (finish.NotRecorded) {
        m_needs.Status(*finish.NotRecorded, true);
    }
    // Set before the picture is displayed, so that a listener who asks for ShownFile in answer to
    // the change already finds this path under the shown key.
    m_lastStack = LastStackFacts{.Path = entry.Path,
                                 .Key = entry.Key,
                                 .Kept = entry.Kept,
                                 .Caption = caption,
                                 .Frames = stack.Frames,
                                 .Masters = masters,
                                 .MastersText = mastersText,
                                 .ReferenceIndex = stack.Reference,
                                 .UsedFrames = stack.UsedFrames,
                                 .Seconds = stack.Seconds};
    m_needs.Shown.DisplayStack(finish.Picture, stack.ReferencePlate, caption, finish.Set,
                               finish.Nights, FromStd(finish.Key), stack.UsedFrames);
    m_visible = false;
    if (m_runShowsBuildUp) {
        // A stack over several nights calibrates each night with its own masters: its detail is not made again.
        m_buildUp->Finish({.Frames = masters.PerNight() ? std::vector<RegionFrame>{} : stack.RegionFrames,
                           .Skies = stack.PlaneSky,
                           .Layout = stack.Layout,
                           .Bilinear = stack.Bilinear,
                           .StackFile = finish.Path.string(),
                           .Masters = masters.Shared,
                           .StackWidth = stack.Width,
                           .StackHeight = stack.Height});
    }
    emit HasStackChanged();
    // When the row could not be recorded, the status line already carries that warning, and the
    // finished message would replace it.
    if (recorded) {
        m_needs.Status(StackRunTexts::FinishedStatus(
                           stack.UsedFrames, stack.Seconds,
                           finish.Kept ? std::optional(FromStd(finish.Path.parent_path().string())) : std::nullopt),
                       false);
    }
    emit StackStored();
}

// Ends a run and, if sets are queued, starts the next. The busy state must be cleared before the
// queue is looked at, because OpenStackDialog and RunStack return at once while it is on.
void StackPanel::EndRun() {
    m_cancel.reset();
    if (m_channel) {
        m_channel->Close();
        m_channel.reset();
    }
    m_measured.clear();
    SetStacking(false);
    ReleaseMemorySoon();
    emit CardChanged();
    if (!m_queuedSets.empty()) {
        const int next = m_queuedSets.front();
        m_queuedSets.erase(m_queuedSets.begin());
        SessionGroup* session = SessionToStack();
        // A set already in the store is skipped, and the call below moves on to the next. With
        // Good stored and All not, the first pass drops Good and the second opens and runs All.
        // The store pointer is used untested here: StackGoodAndAll, which fills the queue, has
        // checked it.
        if (session != nullptr && !m_needs.Entries.Stacks()->Find(StackEntries::StackKey(*session, next))) {
            OpenStackDialog(next, m_nights);
            RunStack();
        } else {
            EndRun();
        }
    }
}

// Queues the good set and the full set of one session. Only measured, readable light frames count
// towards the limits: two good ones are the least that can be stacked, and without a rejected one
// both stacks would hold the same good frames.
void StackPanel::StackGoodAndAll(SessionGroup* session) {
    if (m_isStacking || m_needs.State.ScanBusy() || session == nullptr) {
        return;
    }
    int good = 0;
    int rejected = 0;
    for (const FrameRow* row : session->Frames()) {
        const FrameResult& result = row->Result();
        if (result.IsLightFrame() && !result.Error && result.Measured) {
            good += result.Verdict == "good" ? 1 : 0;
            rejected += result.Verdict == "bad" ? 1 : 0;
        }
    }
    if (good < 2 || rejected < 1) {
        m_needs.Status(QStringLiteral("Comparing the good frames with all of them needs at least two good frames and "
                                      "one rejected frame."),
                       true);
        return;
    }
    if (m_needs.Entries.Stacks() == nullptr) {
        return;
    }
    // Opening the card selects a frame of this session, and EndRun then finds the session through
    // SessionToStack. The queue is filled after that, as EndRun takes its first entry straight
    // away.
    OpenStackForSession(session, StackFrameSets::Good);
    m_queuedSets = {StackFrameSets::Good, StackFrameSets::All};
    EndRun(); // starts the first set that has no stack yet
}

// The menu entries for a node of the rail; an object of another type, or null, gives an empty
// list. The callbacks are handed over so that the menu code can ask for joined nights and stored
// stacks without knowing this panel.
QVariantList StackPanel::SessionMenu(QObject* railNode) {
    const auto* node = qobject_cast<RailNode*>(railNode);
    if (node == nullptr) {
        return {};
    }
    return StackMenus::ToVariant(
        StackMenus::SessionEntries(
            node->Sessions(), m_isStacking,
            [this](std::vector<SessionGroup*> group) { return ShownStackPanel::AllNights(std::move(group), this); },
            [this](const SessionGroup& nights) {
                return m_needs.Entries.Find(nights, StackFrameSets::Good).has_value();
            },
            [this](const SessionGroup& session) { return m_needs.Entries.StackCountOf(&session); }));
}

// Carries out a menu entry by the name in its "What" field. An unknown name, or one without an
// action such as a note, falls through and does nothing. A missing set reads as -1, which lets the
// card choose for a session but becomes 0 for joined nights.
void StackPanel::Act(const QVariantMap& entry) {
    auto* session = qobject_cast<SessionGroup*>(entry.value(QStringLiteral("Session")).value<QObject*>());
    const QString what = entry.value(QStringLiteral("What")).toString();
    const int set = entry.value(QStringLiteral("Set"), -1).toInt();
    if (what == QStringLiteral("OpenSet")) {
        if (session == nullptr) {
            OpenStack(set); // the frame menu's entries act on the selection
        } else {
            OpenStackForSession(session, set < 0 ? std::nullopt : std::optional(set));
        }
    } else if (what == QStringLiteral("OpenNights")) {
        OpenStackForNights(session, std::max(set, 0));
    } else if (what == QStringLiteral("GoodAndAll")) {
        StackGoodAndAll(session);
    } else if (what == QStringLiteral("ShowNights") && !m_isStacking && session != nullptr &&
               FirstToStack(session) != nullptr) {
        emit ShowNightsAsked(session);
    } else if (what == QStringLiteral("CompareStacks") && !m_isStacking && session != nullptr &&
               FirstToStack(session) != nullptr) {
        emit CompareAsked();
    }
}

// The facts of the last finished stack for QML, an empty map until there is one. The masters and
// their text are not passed on.
QVariantMap StackPanel::LastStackMap() const {
    if (!m_lastStack) {
        return {};
    }
    QVariantList frames;
    for (const std::string& path : m_lastStack->Frames) {
        frames.append(FromStd(path));
    }
    return {{QStringLiteral("Path"), FromStd(m_lastStack->Path)},
            {QStringLiteral("Key"), FromStd(m_lastStack->Key)},
            {QStringLiteral("Kept"), m_lastStack->Kept},
            {QStringLiteral("Caption"), m_lastStack->Caption},
            {QStringLiteral("Frames"), frames},
            {QStringLiteral("ReferenceIndex"), m_lastStack->ReferenceIndex},
            {QStringLiteral("UsedFrames"), m_lastStack->UsedFrames},
            {QStringLiteral("Seconds"), m_lastStack->Seconds}};
}

// Describes the stack on screen for whoever opens it as a file; empty when a single frame is
// shown. Path stays empty if neither the last run nor the store knows the key, and the name taken
// from the session or file is then left out too.
std::optional<ShownStackFile> StackPanel::ShownFile() const {
    const ShownStackPanel& shown = m_needs.Shown;
    if (!shown.StackShown()) {
        return std::nullopt;
    }
    ShownStackFile file{.Title = shown.ShownStackTitle().toStdString(),
                        .Caption = shown.ShownStackDetail().toStdString(),
                        .Plate = shown.ShownSolution()};
    // The stack on screen is the one its key names in the store: made by the last run, or by an earlier one and
    // shown again from a card, the rail, My Stacks or the stacks menu. The last run's own record also holds when
    // the store cannot be read.
    const std::string key = shown.ShownStackKey().toStdString();
    if (m_lastStack && m_lastStack->Key == key) {
        file.Path = m_lastStack->Path;
    } else if (const std::optional<StackEntry> entry = m_needs.Entries.Find(key)) {
        file.Path = entry->Path;
    }
    // The camera of the session's frames, which the stack's own header may not carry, and their folder, where the
    // editor offers to save.
    if (const SessionGroup* session = shown.ShownStackSession()) {
        if (!session->Frames().empty()) {
            file.FramesFolder = std::filesystem::path(session->Frames().front()->Result().Path).parent_path().string();
        }
        // The first frame that names its camera decides; frames with no name or an empty one are
        // passed over.
        for (const FrameRow* row : session->Frames()) {
            if (row->Result().Instrument && !row->Result().Instrument->empty()) {
                file.Camera = *row->Result().Instrument;
                break;
            }
        }
    }
    // Named as a kept stack of its session is, by target, filter and night (a temporary file's own name is a hash).
    if (const SessionGroup* session = shown.ShownStackSession(); !file.Path.empty()) {
        const std::filesystem::path named =
            session != nullptr ? std::filesystem::path(StackEntries::FriendlyStackName(*session, shown.ShownStackSet()))
                               : std::filesystem::path(file.Path);
        // The stem drops the folder and the last extension only, so "night.2.fits" gives
        // "night.2".
        file.FileStem = named.stem().string();
    }
    // A colour picture is named after its target and palette.
    if (const ColourPicture* colour = m_needs.ShownColour ? m_needs.ShownColour() : nullptr) {
        file.FileStem = ColourPictureFile::FileStem(colour->Target, colour->Palette, colour->AllFrames);
    }
    return file;
}

} // namespace halvorn::app
