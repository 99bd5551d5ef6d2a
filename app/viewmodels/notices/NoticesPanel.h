#pragma once

#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/FrameFiles.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <vector>

namespace halvorn::app {

// The notices about the scanned folders (duplicate copies left out, frames not fully checked, folders of several
// optical setups) and the hint after a scan: how many frames are good and rejected, with a pulse on the view
// switcher. Built with the settings saver: a dismissed mixed-setup notice and the hint's own switch are stored.
class NoticesPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString CopiesNotice READ CopiesNotice NOTIFY NoticesChanged)
    Q_PROPERTY(QString CopiesBrief READ CopiesBrief NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasCopies READ HasCopies NOTIFY NoticesChanged)
    Q_PROPERTY(QString MixedRigNotice READ MixedRigNotice NOTIFY NoticesChanged)
    Q_PROPERTY(QString MixedRigBrief READ MixedRigBrief NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasMixedRigs READ HasMixedRigs NOTIFY NoticesChanged)
    Q_PROPERTY(QString CheckGapNotice READ CheckGapNotice NOTIFY NoticesChanged)
    Q_PROPERTY(QString CheckGapBrief READ CheckGapBrief NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasCheckGaps READ HasCheckGaps NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasStarDbPrompt READ HasStarDbPrompt NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasNotices READ HasNotices NOTIFY NoticesChanged)
    Q_PROPERTY(bool NextStepsVisible READ NextStepsVisible NOTIFY NextStepsChanged)
    Q_PROPERTY(QString NextStepsText READ NextStepsText NOTIFY NextStepsChanged)
    Q_PROPERTY(bool ViewsPulse READ ViewsPulse NOTIFY NextStepsChanged)
    Q_PROPERTY(bool ShowNextStepsSetting READ ShowNextStepsSetting WRITE SetShowNextStepsSetting NOTIFY
                   ShowNextStepsSettingChanged)
    Q_PROPERTY(halvorn::app::Command* OpenNextStepCommand READ OpenNextStepCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseNextStepsCommand READ CloseNextStepsCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* HideNextStepsForGoodCommand READ HideNextStepsForGoodCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissCopiesNoticeCommand READ DismissCopiesNoticeCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissRigNoticeCommand READ DismissRigNoticeCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissGapNoticeCommand READ DismissGapNoticeCommand CONSTANT)

public:
    explicit NoticesPanel(SettingsSaver& settings, QObject* parent = nullptr);

    const QString& CopiesNotice() const { return m_copiesNotice; }
    const QString& CopiesBrief() const { return m_copiesBrief; }
    bool HasCopies() const { return !m_copiesNotice.isEmpty() && !m_copiesDismissed; }
    const QString& MixedRigNotice() const { return m_mixedRigNotice; }
    const QString& MixedRigBrief() const { return m_mixedRigBrief; }
    bool HasMixedRigs() const { return !m_mixedRigNotice.isEmpty() && !m_rigsDismissed; }
    const QString& CheckGapNotice() const { return m_checkGapNotice; }
    const QString& CheckGapBrief() const { return m_checkGapBrief; }
    bool HasCheckGaps() const { return !m_checkGapNotice.isEmpty() && !m_gapsDismissed; }
    // The star database's prompt shows while none is open or one is being installed.
    bool HasStarDbPrompt() const { return m_starDbPrompt; }
    void SetStarDbPrompt(bool shown);
    // The strip shows while a notice or the star database's prompt does.
    bool HasNotices() const { return HasCopies() || HasMixedRigs() || HasCheckGaps() || HasStarDbPrompt(); }
    // The copies a scan left out, shown below the chosen folder that holds them.
    void UpdateCopiesNotice(const std::vector<FileCopy>& copies, const std::vector<std::filesystem::path>& folders);
    // The image scales of the rows; a setup dismissed before stays dismissed.
    void UpdateMixedRigNotice(const std::vector<FrameRow*>& rows);
    // The light rows the checks could not fully judge (rows with the user's own verdict left out).
    void UpdateCheckGapNotice(const std::vector<FrameRow*>& lightRows);
    Q_INVOKABLE void DismissCopiesNotice();
    Q_INVOKABLE void DismissRigNotice();
    Q_INVOKABLE void DismissGapNotice();

    bool NextStepsVisible() const { return m_nextStepsVisible; }
    const QString& NextStepsText() const { return m_nextStepsText; }
    bool ViewsPulse() const { return m_viewsPulse; }
    // After a scan: offered while the switch is on and a light row was measured.
    void OfferNextSteps(const std::vector<FrameRow*>& lightRows, int good, int bad);
    void SetNextSteps(bool visible, bool pulse);
    // Hides the hint and asks for the view by its key (ViewAsked).
    Q_INVOKABLE void OpenNextStep(const QString& view);
    Q_INVOKABLE void CloseNextSteps();
    // Hides the hint and stops offering it.
    Q_INVOKABLE void HideNextStepsForGood();
    bool ShowNextStepsSetting() const;
    void SetShowNextStepsSetting(bool on);

    Command* OpenNextStepCommand();
    Command* CloseNextStepsCommand();
    Command* HideNextStepsForGoodCommand();
    Command* DismissCopiesNoticeCommand();
    Command* DismissRigNoticeCommand();
    Command* DismissGapNoticeCommand();

signals:
    void NoticesChanged();
    void NextStepsChanged();
    void ShowNextStepsSettingChanged();
    // The hint's button asks the window for a view ("grid", "summary", ...).
    void ViewAsked(const QString& view);

private:
    SettingsSaver& m_settings;
    CommandCache m_commands;
    QString m_copiesNotice;
    QString m_copiesBrief;
    QString m_mixedRigNotice;
    QString m_mixedRigBrief;
    QString m_checkGapNotice;
    QString m_checkGapBrief;
    QString m_rigNoticeKey; // the scales of the current mixed-setup notice
    bool m_copiesDismissed = false;
    bool m_rigsDismissed = false;
    bool m_gapsDismissed = false;
    bool m_starDbPrompt = false;
    bool m_nextStepsVisible = false;
    bool m_viewsPulse = false;
    QString m_nextStepsText;
};

} // namespace halvorn::app
