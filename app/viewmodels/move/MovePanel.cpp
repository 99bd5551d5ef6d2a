/*
 * Drives the panel that moves a set of frames to another folder. OpenMove takes the paths and
 * loads the saved defaults, the setters change the destination and rebuild the preview, and
 * ConfirmMove plans every target, saves the choices and hands the plan to the runner. FinishMove
 * then closes the panel, announces the moved paths and writes the status line. Preview and move
 * both go through MoveRoots and MoveTarget, so the example on show follows the same rules as the
 * real move. While m_isMoving is set, the panel can be neither cancelled nor confirmed again.
 */
#include "viewmodels/move/MovePanel.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PropertyRule.h"
#include "workflow/FrameFiles.h"

#include <QDir>

#include <set>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* PlainNameError = "Give the subfolder a plain name, e.g. rejected.";
constexpr const char* NoRootError = "Choose the destination folder.";

QString Plural(std::size_t count) {
    return count == 1 ? "" : "s";
}

// A subfolder name that stays one folder beside the frame: no separator, no NUL, not "." or "..".
bool IsPlainName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar(0));
}

} // namespace

// Settings, runner and state are kept by reference, so they must outlive the panel.
MovePanel::MovePanel(SettingsSaver& settings, AsyncRunner& runner, StatusReport status, ScanCache* scanCache,
                     PanelState& state, Scan scan, Picks picks, QObject* parent)
    : QObject(parent), m_settings(settings), m_runner(runner), m_status(std::move(status)), m_scanCache(scanCache),
      m_state(state), m_scan(std::move(scan)), m_picks(std::move(picks)) {
    // The move actions hide in viewer mode and follow the scan.
    connect(&m_state, &PanelState::ViewerModeChanged, this, &MovePanel::ShowMoveActionsChanged);
    connect(&m_state, &PanelState::ScanRunningChanged, this, &MovePanel::ShowMoveActionsChanged);
}

// Reduces the rows to their paths, so the plan holds no pointers to rows that may go away while
// the panel is open.
void MovePanel::OpenMoveOf(const std::vector<FrameRow*>& rows, const QString& kind, const QString& group) {
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (const FrameRow* row : rows) {
        paths.push_back(row->Result().Path);
    }
    OpenMove(paths, kind, group);
}

void MovePanel::OpenMove(const std::vector<std::string>& paths, const QString& kind, const QString& group) {
    if (paths.empty()) {
        m_status("No " + kind + " frames to move.", true);
        return;
    }
    // From here on the panel works from its own copy of the paths, whatever happens to the
    // caller's list.
    m_movePlan = paths;
    m_moveKind = kind;
    // Three rejected frames with the group M31 give "Move 3 rejected frames of M31"; an empty
    // group drops the last part.
    m_moveTitle = "Move " + QString::number(paths.size()) + " " + kind + " frame" + Plural(paths.size()) +
                  (group.isEmpty() ? QString() : " of " + group);
    m_moveError.clear();
    const auto& settings = m_settings.Settings();
    // Only the exact kind "good" picks the good subfolder; every other kind uses the rejected one.
    // ConfirmMove saves by the same test, so the two must change together.
    m_moveSubfolder = QString::fromStdString(kind == "good" ? settings.GoodSubfolder : settings.RejectedSubfolder);
    m_moveRoot = QString::fromStdString(settings.MoveRoot.value_or(""));
    // Any stored mode other than "tree" or "flat" opens as the subfolder layout.
    m_moveLayout = settings.MoveMode == "tree"   ? MoveLayout::Tree
                   : settings.MoveMode == "flat" ? MoveLayout::Flat
                                                 : MoveLayout::Subfolder;
    m_moveVisible = true;
    // The fields above are set directly, not through the setters, so the preview is rebuilt once
    // here, before the single signal.
    RefreshMovePreview();
    emit MovePanelChanged();
}

void MovePanel::CancelMove() {
    if (m_isMoving || !m_moveVisible) {
        return;
    }
    m_moveVisible = false;
    emit MovePanelChanged();
}

Command* MovePanel::CancelMoveCommand() {
    // The condition repeats the guard in CancelMove, so the command is available exactly when the
    // call would do something.
    return m_commands.Get(
        "CancelMove", [this](const QVariant&) { CancelMove(); }, [this] { return m_moveVisible && !m_isMoving; });
}

Command* MovePanel::ConfirmMoveCommand() {
    return m_commands.Get(
        "ConfirmMove", [this](const QVariant&) { ConfirmMove(); }, [this] { return m_moveVisible && !m_isMoving; });
}

void MovePanel::TakeBrowsedRoot(const QString& folder) {
    if (folder.isEmpty() || m_isMoving) {
        return;
    }
    SetMoveRoot(folder);
    // The subfolder layout does not use the root at all, so picking a folder there switches to the
    // tree layout; a flat or tree choice stays.
    if (MoveToSubfolder()) {
        SetMoveToTree(true);
    }
}

void MovePanel::SetMoveSubfolder(const QString& name) {
    if (Assign(m_moveSubfolder, name)) {
        // Rebuilt before the signal, so listeners that read the preview on MovePanelChanged get
        // the new text.
        RefreshMovePreview();
        emit MovePanelChanged();
    }
}

void MovePanel::SetMoveRoot(const QString& root) {
    if (Assign(m_moveRoot, root)) {
        RefreshMovePreview();
        emit MovePanelChanged();
    }
}

void MovePanel::SetMoveLayout(MoveLayout layout) {
    if (Assign(m_moveLayout, layout)) {
        RefreshMovePreview();
        emit MovePanelChanged();
    }
}

// The three layouts are exclusive: ticking one is the choice, unticking one changes nothing.
void MovePanel::SetMoveToSubfolder(bool on) {
    if (on) {
        SetMoveLayout(MoveLayout::Subfolder);
    }
}

void MovePanel::SetMoveToTree(bool on) {
    if (on) {
        SetMoveLayout(MoveLayout::Tree);
    }
}

void MovePanel::SetMoveToFlat(bool on) {
    if (on) {
        SetMoveLayout(MoveLayout::Flat);
    }
}

// Starts at the first folder and climbs until each of the others lies under it: /a/b/c and /a/b/d
// give /a/b. An empty result means that nothing is shared.
fs::path MovePanel::CommonFolder(const std::vector<fs::path>& folders) {
    if (folders.empty()) {
        return {};
    }
    fs::path common = folders.front();
    for (const auto& folder : folders) {
        while (!PathComparer::IsUnder(folder.string(), common.string())) {
            // The parent of "/" is "/" again, so without this stop the loop would not end.
            if (!common.has_relative_path()) {
                return {}; // climbed to the top (or the paths are not absolute): nothing is common
            }
            common = common.parent_path();
        }
    }
    return common;
}

// Returns the folders that the tree layout measures relative paths from: the scanned ones, plus
// one shared folder for planned frames outside them. Outside frames in /x/n1 and /x/n2 add /x, so
// they land in n1 and n2 under the destination instead of being mixed together.
std::vector<fs::path> MovePanel::MoveRoots() const {
    std::vector<fs::path> roots = m_scan.Folders();
    // A set, so many frames from one folder count once.
    std::set<std::string, PathComparer> outside;
    for (const auto& path : m_movePlan) {
        const fs::path folder = fs::path(path).parent_path();
        const bool under = std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) {
            return PathComparer::IsUnder(folder.string(), root.string());
        });
        if (!under) {
            outside.insert(folder.string());
        }
    }
    if (!outside.empty()) {
        const fs::path common = CommonFolder({outside.begin(), outside.end()});
        if (!common.empty()) {
            roots.push_back(common);
        }
    }
    return roots;
}

// Works out where one frame goes without touching the disk. The result carries either a Target or
// an Error text, so callers test Target first.
MovePanel::MoveTargetResult MovePanel::MoveTarget(const fs::path& frame,
                                                          const std::vector<fs::path>& roots) const {
    const fs::path name = frame.filename();
    const fs::path folder = frame.parent_path();
    if (m_moveLayout == MoveLayout::Subfolder) {
        const QString subfolder = m_moveSubfolder.trimmed();
        if (!IsPlainName(subfolder)) {
            return {.Error = PlainNameError};
        }
        return {.Target = folder / subfolder.toStdString() / name};
    }
    const QString root = m_moveRoot.trimmed();
    // A relative root would depend on the working directory of the process, so it is refused along
    // with an empty one.
    if (root.isEmpty() || !QDir::isAbsolutePath(root)) {
        return {.Error = NoRootError};
    }
    const fs::path destination = root.toStdString();
    if (m_moveLayout == MoveLayout::Flat) {
        return {.Target = destination / name};
    }
    // Starting at the frame's own folder means that a frame under none of the roots gets the
    // relative path "." and lands directly in the destination.
    fs::path base = folder;
    for (const auto& candidate : roots) {
        if (PathComparer::IsUnder(folder.string(), candidate.string()) &&
            (base == folder || candidate.string().size() > base.string().size())) {
            base = candidate;
        }
    }
    // With the base /data/m31, a frame in /data/m31/night1 keeps "night1" below the destination.
    const fs::path relative = folder.lexically_relative(base);
    if (relative.empty() || relative == ".") {
        return {.Target = destination / name};
    }
    return {.Target = destination / relative / name};
}

void MovePanel::RefreshMovePreview() {
    QString preview;
    if (!m_movePlan.empty()) {
        const fs::path first = m_movePlan.front();
        const auto target = MoveTarget(first, MoveRoots());
        // An invalid name or root only leaves out the example here; the error text is shown when
        // the move is confirmed.
        if (target.Target) {
            preview = "e.g. " + QString::fromStdString(first.string()) + "\n   → " +
                      QString::fromStdString(target.Target->string());
        }
        std::set<std::string, PathComparer> folders;
        for (const auto& path : m_movePlan) {
            folders.insert(fs::path(path).parent_path().string());
        }
        // The example covers just the first frame, so a plan spread over several folders also gets
        // a line such as "12 frames from 3 folders."
        if (folders.size() >= 2) {
            preview += "\n" + QString::number(m_movePlan.size()) + " frames from " + QString::number(folders.size()) +
                       " folders.";
        }
    }
    m_movePreview = preview;
}

void MovePanel::ConfirmMove() {
    if (m_isMoving || !m_moveVisible) {
        return;
    }
    if (m_state.ScanRunning()) {
        m_moveError = "Wait for the scan to finish before moving frames.";
        emit MovePanelChanged();
        return;
    }
    // Every target is worked out before anything is saved or moved, so one that fails leaves the
    // settings and all frames as they were.
    const auto roots = MoveRoots();
    std::vector<PlannedMove> plan;
    for (const auto& path : m_movePlan) {
        const auto target = MoveTarget(path, roots);
        if (!target.Target) {
            m_moveError = target.Error.isEmpty() ? QString("Cannot move there.") : target.Error;
            emit MovePanelChanged();
            return;
        }
        plan.push_back({.From = path, .Target = *target.Target});
    }
    auto& settings = m_settings.Settings();
    settings.MoveMode = m_moveLayout == MoveLayout::Tree   ? "tree"
                        : m_moveLayout == MoveLayout::Flat ? "flat"
                                                           : "subfolder";
    // Only the value used by the chosen layout is stored; the saved defaults of the other layouts
    // survive.
    if (m_moveLayout == MoveLayout::Subfolder) {
        (m_moveKind == "good" ? settings.GoodSubfolder : settings.RejectedSubfolder) =
            m_moveSubfolder.trimmed().toStdString();
    } else {
        settings.MoveRoot = m_moveRoot.trimmed().toStdString();
    }
    m_settings.Request();

    // Both flags go up before the run starts, so a second confirm is turned away and the shared
    // state already shows frames moving.
    m_isMoving = true;
    m_state.SetFramesMoving(true);
    m_moveError.clear();
    emit IsMovingChanged();
    emit MovePanelChanged();
    // Has to come before the plan is moved into the worker below, which leaves it without a
    // dependable size.
    m_status("Moving " + QString::number(plan.size()) + " " + m_moveKind + " frames…", false);
    ScanCache* cache = m_scanCache; // closed only after the runner has joined this run
    m_runner.StartLong<FrameMoveReport>(
        [plan = std::move(plan), cache](std::stop_token stop) { return FrameMoves::Run(plan, cache, stop); },
        [this](Outcome<FrameMoveReport> outcome) {
            if (outcome.HasValue()) {
                FinishMove(std::move(outcome.Value()));
            } else {
                // A failed or cancelled run becomes a report with no moves and one failure, so
                // FinishMove still lowers the flags and closes the panel.
                FinishMove({.Failures = {outcome.IsFailed() ? outcome.Error() : "cancelled"}});
            }
        });
}

void MovePanel::FinishMove(FrameMoveReport report) {
    m_lastMove = std::move(report);
    const auto& moved = m_lastMove.Moved;
    const auto& failures = m_lastMove.Failures;
    // The flags are lowered before the signals, so listeners find the move already over.
    m_isMoving = false;
    m_state.SetFramesMoving(false);
    m_moveVisible = false;
    emit IsMovingChanged();
    emit MovePanelChanged();
    std::set<std::string> gone;
    for (const auto& [from, to] : moved) {
        gone.insert(from);
    }
    // Carries the old paths, and only those of frames that did move; the set is empty if none did.
    emit FramesMoved(gone);

    QString destination;
    if (m_moveLayout == MoveLayout::Subfolder) {
        destination = "a \"" + m_moveSubfolder.trimmed() + "\" subfolder beside each";
    } else if (m_moveLayout == MoveLayout::Tree) {
        destination = m_moveRoot.trimmed() + " (folder structure kept)";
    } else {
        destination = m_moveRoot.trimmed();
    }
    QString status = "Moved " + QString::number(moved.size()) + " " + m_moveKind + " frame" + Plural(moved.size()) +
                     " to " + destination;
    if (failures.empty()) {
        status += ".";
    } else {
        // Only the first failure is quoted, after the total count, to keep the status to one line.
        status += " - " + QString::number(failures.size()) + " failed (" + QString::fromStdString(failures.front()) +
                  ")";
    }
    const std::string warning = m_lastMove.Warning();
    if (!warning.empty()) {
        // Without failures the text already ends in a full stop and needs just a space; after the
        // closing bracket of the failure part the stop is added here.
        status += (failures.empty() ? " " : ". ") + QString::fromStdString(warning);
    }
    // A warning alone is enough to show the line as an error, even when every frame moved.
    m_status(status, !failures.empty() || !warning.empty());
}

} // namespace halvorn::app
