#pragma once

#include "stores/FrameMoves.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StatusReport.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

class FrameRow;
class ScanCache;

// The move panel. It opens with a fixed plan (the frames' paths and a kind word such as "rejected"), shows where the
// first frame would go, and moves the files on a background run, telling the scan database where each went; the
// frame list then drops the moved frames (FramesMoved). Built with the settings saver (the layout, the subfolder
// names and the destination are stored when a move starts), the runner, the status line, the scan database (none
// when it could not be opened) and what it asks the scan: the folders it scanned and whether it still runs.
class MovePanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsMoveVisible READ IsMoveVisible NOTIFY MovePanelChanged)
    Q_PROPERTY(bool IsMoving READ IsMoving NOTIFY IsMovingChanged)
    Q_PROPERTY(QString MoveTitle READ MoveTitle NOTIFY MovePanelChanged)
    Q_PROPERTY(QString MoveError READ MoveError NOTIFY MovePanelChanged)
    Q_PROPERTY(QString MovePreview READ MovePreview NOTIFY MovePanelChanged)
    Q_PROPERTY(QString MoveSubfolder READ MoveSubfolder WRITE SetMoveSubfolder NOTIFY MovePanelChanged)
    Q_PROPERTY(QString MoveRoot READ MoveRoot WRITE SetMoveRoot NOTIFY MovePanelChanged)
    Q_PROPERTY(bool MoveToSubfolder READ MoveToSubfolder WRITE SetMoveToSubfolder NOTIFY MovePanelChanged)
    Q_PROPERTY(bool MoveToTree READ MoveToTree WRITE SetMoveToTree NOTIFY MovePanelChanged)
    Q_PROPERTY(bool MoveToFlat READ MoveToFlat WRITE SetMoveToFlat NOTIFY MovePanelChanged)
    Q_PROPERTY(halvorn::app::Command* CancelMoveCommand READ CancelMoveCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ConfirmMoveCommand READ ConfirmMoveCommand CONSTANT)
    // The list's move actions, and moving the rejected or good frames of the selected rail node:
    // "Move 3 rejected frames from M31 · Ha…".
    Q_PROPERTY(bool ShowMoveActions READ ShowMoveActions NOTIFY ShowMoveActionsChanged)
    Q_PROPERTY(bool HasSessionMove READ HasSessionMove NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasSessionRejected READ HasSessionRejected NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasSessionGood READ HasSessionGood NOTIFY SessionMoveChanged)
    Q_PROPERTY(QString SessionMoveRejectedLabel READ SessionMoveRejectedLabel NOTIFY SessionMoveChanged)
    Q_PROPERTY(QString SessionMoveGoodLabel READ SessionMoveGoodLabel NOTIFY SessionMoveChanged)

public:
    // The scanned folders moves are planned under.
    struct Scan {
        std::function<std::vector<std::filesystem::path>()> Folders;
    };
    // What the move actions take from the frame list and the rail: the rows of a verdict ("good", "bad") in the
    // whole list and in the selected rail node, that node's label (none while no node is selected), and whether
    // the list shows results (the actions show outside viewer mode). A panel made without them moves only the plans
    // it is given.
    struct Picks {
        std::function<std::vector<FrameRow*>(const QString& verdict)> Frames;
        std::function<std::vector<FrameRow*>(const QString& verdict)> SessionFrames;
        std::function<std::optional<QString>()> SessionLabel;
        std::function<bool()> HasResults;
    };

    // `state` gives whether a scan runs and the viewer mode, and takes whether frames are being moved.
    MovePanel(SettingsSaver& settings, AsyncRunner& runner, StatusReport status, ScanCache* scanCache,
              PanelState& state, Scan scan, Picks picks = {}, QObject* parent = nullptr);

    // Opens the panel for these frames ("Move 3 rejected frames", followed by " of " and the group when one is
    // named); none is refused with an error status.
    void OpenMove(const std::vector<std::string>& paths, const QString& kind, const QString& group = {});
    // The same for the frames of these rows.
    void OpenMoveOf(const std::vector<FrameRow*>& rows, const QString& kind, const QString& group = {});
    Q_INVOKABLE void CancelMove();
    Q_INVOKABLE void ConfirmMove();
    // Both run only while the card is open and no move runs.
    Command* CancelMoveCommand();
    Command* ConfirmMoveCommand();
    // A destination folder chosen with the folder dialog: it becomes the destination, and the subfolder way gives
    // way to the one that keeps the folder structure.
    Q_INVOKABLE void TakeBrowsedRoot(const QString& folder);
    bool IsMoveVisible() const { return m_moveVisible; }
    bool IsMoving() const { return m_isMoving; }
    const QString& MoveTitle() const { return m_moveTitle; }
    const QString& MoveError() const { return m_moveError; }
    const QString& MovePreview() const { return m_movePreview; }
    const QString& MoveSubfolder() const { return m_moveSubfolder; }
    void SetMoveSubfolder(const QString& name);
    const QString& MoveRoot() const { return m_moveRoot; }
    void SetMoveRoot(const QString& root);
    bool MoveToSubfolder() const { return m_moveLayout == MoveLayout::Subfolder; }
    void SetMoveToSubfolder(bool on);
    bool MoveToTree() const { return m_moveLayout == MoveLayout::Tree; }
    void SetMoveToTree(bool on);
    bool MoveToFlat() const { return m_moveLayout == MoveLayout::Flat; }
    void SetMoveToFlat(bool on);
    const std::vector<std::string>& MovePlan() const { return m_movePlan; }
    // What the last move did: each moved file's old and new path, those the scan database did not follow, and
    // "<name>: <reason>" of each that was not moved.
    const FrameMoveReport& LastMove() const { return m_lastMove; }
    // Where a frame goes with the panel's layout, or the reason it cannot go anywhere.
    struct MoveTargetResult {
        std::optional<std::filesystem::path> Target{};
        QString Error{};
    };
    MoveTargetResult MoveTarget(const std::filesystem::path& frame,
                                const std::vector<std::filesystem::path>& roots) const;
    // The scanned folders, and the common folder of planned frames that lie under none of them.
    std::vector<std::filesystem::path> MoveRoots() const;
    // The deepest folder that holds every one of the folders; empty when there is none.
    static std::filesystem::path CommonFolder(const std::vector<std::filesystem::path>& folders);

    bool ShowMoveActions() const { return m_picks.HasResults() && !m_state.ViewerMode(); }
    bool HasSessionMove() const { return m_picks.SessionLabel().has_value(); }
    bool HasSessionRejected() const;
    bool HasSessionGood() const;
    QString SessionMoveRejectedLabel() const;
    QString SessionMoveGoodLabel() const;
    // Opens the panel for the rejected or good frames of the selected rail node, or of the whole list.
    Q_INVOKABLE void MoveSessionRejected();
    Q_INVOKABLE void MoveSessionGood();
    Q_INVOKABLE void MoveRejected();
    Q_INVOKABLE void MoveGood();

signals:
    void MovePanelChanged();
    void IsMovingChanged();
    // The list's results, its viewer mode or the scan changed; the rail's selection or the verdict counts.
    void ShowMoveActionsChanged();
    void SessionMoveChanged();
    // The files of these frames moved away: their rows leave the list (before the status says what moved).
    void FramesMoved(const std::set<std::string>& paths);

private:
    enum class MoveLayout { Subfolder, Tree, Flat };
    void SetMoveLayout(MoveLayout layout);
    void RefreshMovePreview();
    // Hides the panel, has the moved rows removed and says what moved where.
    void FinishMove(FrameMoveReport report);
    QString SessionMoveLabel(const QString& verdict, const QString& word) const;

    SettingsSaver& m_settings;
    AsyncRunner& m_runner;
    StatusReport m_status;
    ScanCache* m_scanCache;
    PanelState& m_state;
    Scan m_scan;
    Picks m_picks;
    CommandCache m_commands{*this};
    bool m_moveVisible = false;
    bool m_isMoving = false;
    std::vector<std::string> m_movePlan; // the paths of the frames to move, fixed when the panel opens
    QString m_moveKind;
    QString m_moveTitle;
    QString m_moveError;
    QString m_movePreview;
    QString m_moveSubfolder;
    QString m_moveRoot;
    MoveLayout m_moveLayout = MoveLayout::Subfolder;
    FrameMoveReport m_lastMove;
};

} // namespace halvorn::app
