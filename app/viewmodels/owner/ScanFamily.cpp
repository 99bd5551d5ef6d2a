/*
 * Builds the panels around a folder scan and wires them to one another. The scan card starts and
 * stops the runner; verdicts shown in the frame list then bring the counts, the rail, the summary,
 * the report, the notices and the move labels up to date through signals. Panels also hold
 * callbacks into each other, and some name a panel made further down, which works because the
 * member is read when the callback runs. What a constructor takes by reference or value must exist
 * already, and that fixes the order of creation. Panels of other families are reached through the
 * owner, and only inside callbacks.
 */
#include "viewmodels/owner/ScanFamily.h"

#include "stores/ScanCache.h"
#include "viewmodels/common/VerdictRows.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/ViewModelStartup.h"

#include <QClipboard>
#include <QGuiApplication>

namespace halvorn::app {
namespace {

// Converts to UTF-8 strings for the hand-offs panel, keeping order and duplicates; an empty list
// stays empty.
std::vector<std::string> StdNames(const std::vector<QString>& names) {
    std::vector<std::string> out;
    for (const QString& name : names) {
        out.push_back(name.toStdString());
    }
    return out;
}

} // namespace

ScanFamily::ScanFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

// The callbacks and connections capture this family by pointer, so it must stay at its address for
// as long as the panels live.
void ScanFamily::Build(ViewModelStartup& startup) {
    // The frame list comes first because nearly everything below connects to it or reads from it.
    // Its callbacks name the rail and the scan runner, which are not made yet, so none of those
    // may be called before both exist.
    m_frames = std::make_unique<FramesPanel>(
        m_ctx.Runner,
        FramesPanel::Needs{.Night = m_ctx.Night,
                           .Culture = m_ctx.Culture,
                           .Settings = m_ctx.Settings,
                           .Grading = [this] { return m_owner.CurrentSettings(); },
                           .SelectedSession = [this] { return m_railPanel->SelectedSession(); },
                           .TargetName = [this](const QString& found) { return m_railPanel->CanonicalTarget(found); },
                           .Verdicts = {.History = [this] { return m_scanRuns->RigHistory(); },
                                        .GradeSoon = [this] { m_scanRuns->GradeSoon(); },
                                        .GradedNow = [this] { m_scanRuns->GradedNow(); },
                                        .Status = m_ctx.Status.Report()},
                           .OpenStack = [this](int set) { m_owner.Stack()->OpenStack(set); },
                           .ColourSection =
                               [this](MenuBuilder& menu) {
                                   // Colour belongs to the hand-offs family, the last one built;
                                   // until it exists the menu simply goes without this section.
                                   if (m_owner.Colour()) {
                                       m_owner.Colour()->AddMenuSection(menu);
                                   }
                               },
                           .StretchReference = [this] { return m_owner.Preview()->ReferencePath(); },
                           .SharedState = &m_ctx.State},
        &m_owner);
    // Made after the frame list, because Look() is read at once and not through a callback.
    // AllRows spells out its reference return type: without it the lambda would return a copy of
    // the whole row list.
    m_railPanel = std::make_unique<RailPanel>(
        m_ctx.Settings,
        RailPanel::Needs{
            .Runner = m_ctx.Runner,
            .Timers = m_ctx.Services.Timers,
            .Status = m_ctx.Status.Report(),
            .Look = m_frames->Look(),
            .AllRows = [this]() -> const std::vector<FrameRow*>& { return m_frames->AllRows(); },
            .LightRows = [this] { return m_frames->LightRows(); },
            .VerdictShown = [this] { return m_frames->CurrentVerdictText(); },
            .ListProjects = startup.ListProjects,
            .ProjectsFolder = startup.ProjectsFolder,
            .StackEntries = [this](RailNode& line) { return m_owner.Stack()->SessionMenu(&line); },
            .ActOnStackEntry = [this](const QVariantMap& entry) { m_owner.Stack()->Act(entry); },
            .PlanFor = [this](const QString& target,
                              std::optional<UtcTime> now) { return m_owner.HandOffs()->PlanFor(target, now); },
            .OffersColour =
                [this](const std::vector<SessionGroup*>& sessions) {
                    // Colour is offered as soon as the sessions allow at least one option.
                    return !m_owner.Colour()->ColourOptionsOf(sessions).empty();
                },
            .HasCameraFrames =
                [this](const std::vector<SessionGroup*>& sessions) {
                    return m_owner.HandOffs()->HasCameraFrames(sessions);
                },
            .ColourKeptBack =
                [this](const std::vector<SessionGroup*>& sessions) {
                    // Only the first shortfall is told, so with two of them the second reason is
                    // not shown; an empty text means nothing is held back.
                    const std::vector<ColourShortfall> shortfalls = m_owner.Colour()->ShortfallsOf(sessions);
                    return shortfalls.empty() ? QString() : QString::fromStdString(shortfalls.front().Reason);
                },
            .ColourSection =
                [this](MenuBuilder& menu, const std::vector<SessionGroup*>& sessions) {
                    m_owner.Colour()->AddMenuSection(menu, sessions);
                },
            .FormsMosaic =
                [this](const std::vector<QString>& targets) {
                    return m_owner.HandOffs()->FormsMosaic(StdNames(targets));
                },
            .TargetsToJoin =
                [this](const QString& target) {
                    std::vector<QString> names;
                    // The hand-offs panel works with std::string and the rail with QString, so
                    // names are converted on the way in and again on the way out.
                    for (const std::string& name : m_owner.HandOffs()->TargetsToJoin(target.toStdString())) {
                        names.push_back(QString::fromStdString(name));
                    }
                    return names;
                },
            .SetJoinedTargets =
                [this](const std::optional<std::vector<QString>>& joined) {
                    // No choice and an empty choice stay distinct: nullopt is passed on as
                    // nullopt, an empty list as an empty list.
                    m_owner.HandOffs()->SetJoinedTargets(joined ? std::optional(StdNames(*joined)) : std::nullopt);
                }},
        &m_owner);
    // The list follows the rail's node; a node the user picks replaces the summary's pick.
    QObject::connect(m_railPanel.get(), &RailPanel::SessionFilterChanged, &m_owner, [this](bool picked) {
        // The focus goes before the filter is applied, so the list is filtered once, without the
        // summary's pick. A change the user did not pick leaves that focus in place.
        if (picked) {
            m_frames->DropFocus();
        }
        m_frames->ApplyFilter();
    });
    // Sessions joined or split by a target correction are graded again; the sessions' thumbnails share a stretch.
    QObject::connect(m_railPanel.get(), &RailPanel::RegradeAsked, &m_owner, [this] { m_scanRuns->Rejudge(); });
    QObject::connect(m_railPanel.get(), &RailPanel::SessionsRegrouped, m_frames.get(),
                     &FramesPanel::UpdateStretchReferences);
    // The rail follows the verdict filter and has its place beside the frame views outside viewer mode.
    const auto placeRail = [this] { m_railPanel->SetInFrameView(m_frames->IsFrameView() && !m_frames->ViewerMode()); };
    // Run once by hand, since no signal announces the starting state. The lambda captures only
    // this family, so the copies kept by the connections remain usable after Build returns.
    placeRail();
    QObject::connect(m_frames.get(), &FramesPanel::VerdictFilterChanged, &m_owner,
                     [this] { m_railPanel->BuildRail(false); });
    QObject::connect(m_frames.get(), &FramesPanel::ViewerModeChanged, &m_owner, placeRail);
    // The scan card and the runner need each other. The card is made first because the runner
    // takes it by reference, and the card reaches the runner through callbacks that look it up
    // when a command is used.
    m_scan = std::make_unique<ScanPanel>(
        m_ctx.Settings, m_ctx.Services.Clock,
        ScanPanel::Needs{.Start = [this](bool bypassStore) { return m_scanRuns->Start(bypassStore); },
                         .Stop = [this] { m_scanRuns->Cancel(); },
                         .HasResults = [this] { return m_frames->HasResults(); },
                         .LeaveViewer = [this] { m_frames->SetViewerMode(false); },
                         .ClearList = [this] { m_owner.ClearResults(); },
                         .SelectWhenListed = [this](const std::string& path) { m_frames->SelectWhenListed(path); },
                         .Status = m_ctx.Status.Report(),
                         .SharedState = &m_ctx.State},
        &m_owner);
    // Clearing the list needs results to clear; the scan commands wait for every stack being made.
    QObject::connect(m_frames.get(), &FramesPanel::HasResultsChanged, m_scan.get(), &ScanPanel::RecheckCommands);
    QObject::connect(&m_ctx.State, &PanelState::AnyStackRunningChanged, m_scan.get(), &ScanPanel::RecheckCommands);
    // Cache may be null, when the scan database could not be opened. MakeScanWiring runs right
    // here, after the frame list, the rail and the scan card are made but before the move,
    // summary, report and notices panels, so it can reach those four only through code that runs
    // later.
    m_scanRuns = std::make_unique<ScanRunner>(ScanRunner::Needs{.Runner = m_ctx.Runner,
                                                                .Panel = *m_scan,
                                                                .Settings = m_ctx.Settings,
                                                                .Cache = m_ctx.Cache,
                                                                .Files = m_ctx.Files,
                                                                .Culture = m_ctx.Culture,
                                                                .Solving = m_ctx.Solving},
                                              MakeScanWiring());
    // Other folders make the results out of date.
    QObject::connect(m_scan.get(), &ScanPanel::FolderPathChanged, &m_owner, [this] {
        // With an empty list there is nothing to be out of date, so the mark is set only when
        // results exist.
        if (m_frames->HasResults()) {
            m_frames->SetIsDirty(true);
        }
    });
    // Picks has two sources of frames for a verdict: Frames searches all rows of the list,
    // SessionFrames only what the rail gives for its session.
    m_move = std::make_unique<MovePanel>(
        m_ctx.Settings, m_ctx.Runner, m_ctx.Status.Report(), m_ctx.Cache, m_ctx.State,
        MovePanel::Scan{.Folders = [this] { return m_scanRuns->Folders(); }},
        MovePanel::Picks{
            .Frames = [this](const QString& verdict) { return VerdictRows::Of(m_frames->AllRows(), verdict); },
            .SessionFrames = [this](const QString& verdict) { return m_railPanel->SessionFramesFor(verdict); },
            .SessionLabel = [this]() -> std::optional<QString> {
                // With no rail node selected there is no label at all, rather than an empty one.
                const RailNode* selected = m_railPanel->SelectedSession();
                return selected != nullptr ? std::optional(selected->Label()) : std::nullopt;
            },
            .HasResults = [this] { return m_frames->HasResults(); }},
        &m_owner);
    // The move actions follow the results (and, by themselves, the viewer mode and the scan).
    QObject::connect(m_frames.get(), &FramesPanel::HasResultsChanged, m_move.get(), &MovePanel::ShowMoveActionsChanged);
    // Moved frames leave the list; a selected one passes the selection to the first shown row.
    QObject::connect(m_move.get(), &MovePanel::FramesMoved, m_frames.get(), &FramesPanel::DropMovedRows);
    // Takes the frame list, the scan card and the move panel by reference, so it can only be made
    // after all three.
    m_summary = std::make_unique<SummaryPanel>(m_ctx.Settings, m_ctx.Culture, *m_frames, *m_scan, *m_move, &m_owner);
    // The summary follows the counts; rows that leave the list leave their sessions and the playback first.
    QObject::connect(m_frames.get(), &FramesPanel::Recounted, m_summary.get(), &SummaryPanel::Refresh);
    // The handler reads each row through its pointer, so it has to run while the signal is being
    // emitted and the rows are still alive; a queued connection would break that.
    QObject::connect(m_frames.get(), &FramesPanel::RowsLeaving, &m_owner, [this](const std::vector<FrameRow*>& rows) {
        m_railPanel->RebuildSessions();
        for (const FrameRow* row : rows) {
            m_owner.Preview()->ForgetPlayback(row->Result().Path);
        }
    });
    // Night and Culture are passed as pointers into the context's references, so the objects
    // behind them must outlive the report.
    m_report = std::make_unique<ReportPanel>(
        ReportPanel::Needs{.LightRows = [this] { return m_frames->LightRows(); },
                           .Anchor = [this]() -> FrameRow* {
                               // The selected row is the anchor only if it is a light frame that
                               // was read without error. With a dark frame selected and lights A
                               // and B listed, the anchor is A; with no lights it is null.
                               FrameRow* selected = m_frames->SelectedRow();
                               if (selected != nullptr && selected->Result().IsLightFrame() &&
                                   !selected->Result().Error) {
                                   return selected;
                               }
                               const std::vector<FrameRow*> lights = m_frames->LightRows();
                               return lights.empty() ? nullptr : lights.front();
                           },
                           .SelectedRow = [this] { return m_frames->SelectedRow(); },
                           .SelectRow = [this](FrameRow* row) { m_frames->SetSelectedRow(row); },
                           .OpenRow =
                               [this](FrameRow* row) {
                                   // The row is selected before the view changes, so the single
                                   // view opens on that row and not on the previous one.
                                   m_frames->SetSelectedRow(row);
                                   m_frames->SetView("single");
                               },
                           .CopyText =
                               [](const QString& text) {
                                   // Where Qt gives no clipboard, the copy does nothing; the image
                                   // copy below follows the same rule.
                                   if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                                       clipboard->setText(text);
                                   }
                               },
                           .CopyImage =
                               [](const QImage& image) {
                                   if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                                       clipboard->setImage(image);
                                   }
                               },
                           .Status = m_ctx.Status.Report(),
                           .Night = &m_ctx.Night,
                           .Culture = &m_ctx.Culture},
        &m_owner);
    // The report is built only while its view is shown: on switching to it and after each verdict pass. A row
    // chosen in the frame list moves the report's highlight.
    const auto refreshShownReport = [this] {
        // The view is checked at each signal, so counts that change while another view is shown
        // cost no report work. Switching to the report view builds it afresh.
        if (m_frames->IsReportView()) {
            m_report->RefreshReport();
        }
    };
    QObject::connect(m_frames.get(), &FramesPanel::ViewModeChanged, &m_owner, refreshShownReport);
    // The braced list needs both signals to have the same type. If both counts change, the shown
    // report is refreshed once for each.
    for (auto counted : {&FramesPanel::GoodCountChanged, &FramesPanel::BadCountChanged}) {
        QObject::connect(m_frames.get(), counted, &m_owner, refreshShownReport);
    }
    // Unlike the refresh, this runs whichever view is shown, and it passes null on when no row is
    // selected.
    QObject::connect(m_frames.get(), &FramesPanel::SelectedRowChanged, &m_owner,
                     [this] { m_report->SyncReportFrame(m_frames->SelectedRow()); });
    // The summary's labels follow the verdict counts and the summary is built while its view is shown; the session
    // move follows the counts too. A picked line narrows the list to its frames, in place of a rail node.
    for (auto counted : {&FramesPanel::GoodCountChanged, &FramesPanel::BadCountChanged}) {
        QObject::connect(m_frames.get(), counted, m_summary.get(), &SummaryPanel::MoveLabelsChanged);
        // The session move depends on two things, the verdict counts and the selected rail node;
        // the node is connected at the end of Build.
        QObject::connect(m_frames.get(), counted, m_move.get(), &MovePanel::SessionMoveChanged);
    }
    QObject::connect(m_summary.get(), &SummaryPanel::PickOpened, &m_owner, [this](const SummaryPick& pick) {
        // The rail node is cleared first and the pick set last. In the other order, a filter
        // change raised by clearing the node could drop the focus just set.
        m_railPanel->SetSelectedSession(nullptr);
        m_frames->Focus(pick);
    });
    m_notices = std::make_unique<NoticesPanel>(m_ctx.Settings, &m_owner);
    QObject::connect(m_notices.get(), &NoticesPanel::ViewAsked, m_frames.get(), &FramesPanel::SetView);
    // New verdicts are counted, the rail's sessions take them, and the notices about mixed rigs and unchecked gaps
    // look again.
    QObject::connect(m_frames.get(), &FramesPanel::VerdictsShown, &m_owner, [this] {
        // One handler keeps these steps in order: the counts first, then the rail's sessions, and
        // the notices last, once both have taken the new verdicts.
        m_frames->Recount();
        m_railPanel->UpdateAfterVerdicts();
        UpdateListNotices();
    });
    // Choosing a view puts the hint after a scan away; the summary and the rail's place follow the view.
    QObject::connect(m_frames.get(), &FramesPanel::ViewChosen, &m_owner,
                     [this] { m_notices->SetNextSteps(false, false); });
    // Direct connections run in the order they were made, so on a change of view the report is
    // handled first, then the summary, then the rail's place.
    QObject::connect(m_frames.get(), &FramesPanel::ViewModeChanged, m_summary.get(), &SummaryPanel::Refresh);
    // The rail's place depends on the view and on viewer mode. The viewer mode was connected next
    // to the rail; this covers the view.
    QObject::connect(m_frames.get(), &FramesPanel::ViewModeChanged, &m_owner, placeRail);

    // The session move labels follow the selected rail node.
    QObject::connect(m_railPanel.get(), &RailPanel::SelectedSessionChanged, m_move.get(),
                     &MovePanel::SessionMoveChanged);
}

ScanFamily::~ScanFamily() = default;

} // namespace halvorn::app
