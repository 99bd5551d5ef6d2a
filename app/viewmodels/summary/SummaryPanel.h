#pragma once

#include "common/NumberCulture.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StorageSummary.h"
#include "viewmodels/common/SummaryPick.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace halvorn::app {

class FramesPanel;
class MovePanel;
class ScanPanel;

// The Summary view: the graded light frames by target and filter (built only while the view is shown), its order
// and column headers, the move policy kept in the settings, the whole list's move labels, and the moves and picks
// it starts. The frames are the frame list's; a picked line is handed to the owner, which narrows the list to it.
class SummaryPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool HasStorage READ HasStorage NOTIFY StorageChanged)
    Q_PROPERTY(QString StorageHeadline READ StorageHeadline NOTIFY StorageChanged)
    Q_PROPERTY(QString StorageDetail READ StorageDetail NOTIFY StorageChanged)
    Q_PROPERTY(QString MoveButtonText READ MoveButtonText NOTIFY StorageChanged)
    Q_PROPERTY(bool HasFramesToMove READ HasFramesToMove NOTIFY StorageChanged)
    Q_PROPERTY(QVariantList SummaryGroups READ SummaryGroupValues NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryTargetHeader READ SummaryTargetHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryFramesHeader READ SummaryFramesHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryTimeHeader READ SummaryTimeHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryFreesHeader READ SummaryFreesHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(QString SummaryActionHeader READ SummaryActionHeader NOTIFY SummaryGroupsChanged)
    Q_PROPERTY(bool MovesUnusableOnly READ MovesUnusableOnly NOTIFY SummaryPolicyChanged)
    Q_PROPERTY(bool MovesWeakerAndUnusable READ MovesWeakerAndUnusable NOTIFY SummaryPolicyChanged)
    Q_PROPERTY(QString MoveRejectedLabel READ MoveRejectedLabel NOTIFY MoveLabelsChanged)
    Q_PROPERTY(QString MoveGoodLabel READ MoveGoodLabel NOTIFY MoveLabelsChanged)
    // The Summary view's commands. A pick's parameter is a map of the line's Index and the Kind ("all", "kept",
    // "weaker" or "unusable"); a group's is the line's index; the move choice's "all" or "unusable"; the sort's a
    // column key. The way back and "show all frames" run only while the list is narrowed to a pick.
    Q_PROPERTY(halvorn::app::Command* MoveOutCommand READ MoveOutCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* MoveGroupCommand READ MoveGroupCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenSummaryPickCommand READ OpenSummaryPickCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetSummaryMoveCommand READ SetSummaryMoveCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SortSummaryCommand READ SortSummaryCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* BackToSummaryCommand READ BackToSummaryCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearFocusCommand READ ClearFocusCommand CONSTANT)

public:
    SummaryPanel(SettingsSaver& settings, const NumberCulture& culture, FramesPanel& frames, const ScanPanel& scan,
                 MovePanel& move, QObject* parent = nullptr);

    // Builds the summary from the frame list while the Summary view is shown; forgets it otherwise.
    void Refresh();
    const std::optional<StorageSummary>& Storage() const { return m_storage; }
    bool HasStorage() const { return m_storage.has_value(); }
    QString StorageHeadline() const { return m_storage ? m_storage->Headline() : QString(); }
    QString StorageDetail() const { return m_storage ? m_storage->Detail() : QString(); }
    QString MoveButtonText() const { return m_storage ? m_storage->MoveButtonText() : QString(); }
    // Nothing moves while a scan runs.
    bool HasFramesToMove() const;
    MovePolicy SummaryPolicy() const;
    // "all" moves every rejected frame, anything else the unusable ones only; stored in the settings.
    Q_INVOKABLE void SetSummaryMove(const QString& value);
    bool MovesUnusableOnly() const { return SummaryPolicy() == MovePolicy::UnusableOnly; }
    bool MovesWeakerAndUnusable() const { return SummaryPolicy() == MovePolicy::AllRejected; }
    // The groups in the chosen order: by label first, then stably by the sort column ("target", "frames", "time",
    // "action", "frees").
    std::vector<const SummaryGroup*> SummaryGroups() const;
    QVariantList SummaryGroupValues() const;
    // The same key again turns the direction; a new key sorts descending, "target" ascending.
    Q_INVOKABLE void SortSummary(const QString& key);
    QString SummaryTargetHeader() const { return SortHeader("target", "TARGET · FILTER"); }
    QString SummaryFramesHeader() const { return SortHeader("frames", "FRAMES"); }
    QString SummaryTimeHeader() const { return SortHeader("time", "GOOD TIME"); }
    QString SummaryFreesHeader() const { return SortHeader("frees", "FREES"); }
    QString SummaryActionHeader() const { return SortHeader("action", "ACTION"); }
    // "Move 3 rejected frames…" for every rejected (or good) frame of the list.
    QString MoveRejectedLabel() const;
    QString MoveGoodLabel() const;
    // The pick of the line at this place of SummaryGroups: "kept", "weaker", "unusable", or empty for all.
    Q_INVOKABLE void OpenSummaryLine(int index, const QString& kind);
    // The move panel opened with the summary's frames to move, or with one line's.
    Q_INVOKABLE void MoveOut();
    Q_INVOKABLE void MoveGroup(int index);
    Command* MoveOutCommand();
    Command* MoveGroupCommand();
    Command* OpenSummaryPickCommand();
    Command* SetSummaryMoveCommand();
    Command* SortSummaryCommand();
    Command* BackToSummaryCommand();
    Command* ClearFocusCommand();

signals:
    void StorageChanged();
    void SummaryGroupsChanged();
    void SummaryPolicyChanged();
    void MoveLabelsChanged();
    // A line's frames were picked; empty picks are not announced.
    void PickOpened(const halvorn::app::SummaryPick& pick);

private:
    QString SortHeader(const QString& key, const QString& title) const;
    // The line at this place of SummaryGroups, or none.
    const SummaryGroup* GroupAt(const QVariant& index) const;

    SettingsSaver& m_settings;
    const NumberCulture& m_culture;
    FramesPanel& m_frames;
    const ScanPanel& m_scan;
    MovePanel& m_move;
    CommandCache m_commands{*this};
    std::optional<StorageSummary> m_storage;
    QString m_summarySort = "frees";
    bool m_summaryDescending = true;
};

} // namespace halvorn::app
