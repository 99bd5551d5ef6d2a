#pragma once

#include "grading/RuleSettings.h"
#include "settings/ScreeningProfile.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StatusReport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace halvorn::app {

// The screening panel: the grading thresholds, the chosen screening profile, the user's own profiles (saved under a
// typed name, deleted after a confirmation) and the kinds of problem that reject. Every change that grades
// differently asks for a new grading (RegradeAsked); a slider dragged over many values asks once, when it ends.
// Built with the settings saver (the profile, the profiles and the kinds of problem are stored at once), the status
// line and the window's confirmation prompt.
class ScreeningPanel final : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(double TrailThreshold READ TrailThreshold WRITE SetTrailThreshold NOTIFY TrailThresholdChanged)
    Q_PROPERTY(
        double TrailPercentLimit READ TrailPercentLimit WRITE SetTrailPercentLimit NOTIFY TrailPercentLimitChanged)
    Q_PROPERTY(double CloudThreshold READ CloudThreshold WRITE SetCloudThreshold NOTIFY CloudThresholdChanged)
    Q_PROPERTY(double MinAltitude READ MinAltitude WRITE SetMinAltitude NOTIFY MinAltitudeChanged)
    Q_PROPERTY(double HaloRatio READ HaloRatio WRITE SetHaloRatio NOTIFY HaloRatioChanged)
    Q_PROPERTY(
        double DimmerStarsPercent READ DimmerStarsPercent WRITE SetDimmerStarsPercent NOTIFY DimmerStarsPercentChanged)
    Q_PROPERTY(double MaxFwhm READ MaxFwhm WRITE SetMaxFwhm NOTIFY MaxFwhmChanged)
    Q_PROPERTY(bool MaxFwhmInPixels READ MaxFwhmInPixels WRITE SetMaxFwhmInPixels NOTIFY MaxFwhmInPixelsChanged)
    Q_PROPERTY(bool MaxFwhmInArcsec READ MaxFwhmInArcsec WRITE SetMaxFwhmInArcsec NOTIFY MaxFwhmInPixelsChanged)
    Q_PROPERTY(QString MaxFwhmText READ MaxFwhmText NOTIFY MaxFwhmTextChanged)
    Q_PROPERTY(QString ProfileName READ ProfileName WRITE SelectProfile NOTIFY SelectedProfileChanged)
    Q_PROPERTY(int RejectFor READ RejectFor NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectClouds READ RejectClouds WRITE SetRejectClouds NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectBrightSky READ RejectBrightSky WRITE SetRejectBrightSky NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectRoundness READ RejectRoundness WRITE SetRejectRoundness NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectSoft READ RejectSoft WRITE SetRejectSoft NOTIFY RejectForChanged)
    // The profiles as the card lists them: each a record of Name, Label and Description.
    Q_PROPERTY(QVariantList Profiles READ ProfileItems NOTIFY SelectedProfileChanged)
    // The selected profile's record; set to a record (its Name counts) or a name to select that profile.
    Q_PROPERTY(QVariantMap SelectedProfile READ SelectedProfileItem WRITE SelectProfileItem NOTIFY SelectedProfileChanged)
    Q_PROPERTY(QString PresetDescription READ PresetDescription NOTIFY SelectedProfileChanged)
    Q_PROPERTY(bool CanDeleteProfile READ CanDeleteProfile NOTIFY SelectedProfileChanged)
    Q_PROPERTY(bool IsProfileNameVisible READ IsProfileNameVisible NOTIFY ProfilePromptChanged)
    Q_PROPERTY(QString ProfileNameInput READ ProfileNameInput WRITE SetProfileNameInput NOTIFY ProfilePromptChanged)
    Q_PROPERTY(QString ProfileNameError READ ProfileNameError NOTIFY ProfilePromptChanged)
    Q_PROPERTY(bool IsScreeningVisible READ IsScreeningVisible NOTIFY IsScreeningVisibleChanged)
    Q_PROPERTY(halvorn::app::Command* ResetThresholdsCommand READ ResetThresholdsCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SaveProfileCommand READ SaveProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ConfirmSaveProfileCommand READ ConfirmSaveProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelSaveProfileCommand READ CancelSaveProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DeleteProfileCommand READ DeleteProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenScreeningCommand READ OpenScreeningCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseScreeningCommand READ CloseScreeningCommand CONSTANT)

public:
    // Asks the user before the action runs: a title, a message and what runs on "Delete".
    using ConfirmRequest =
        std::function<void(const QString& title, const QString& message, std::function<void()> action)>;

    // The start profile is the stored one among the listed profiles, else "Balanced"; its thresholds are taken
    // and nothing is saved or graded. The stored kinds of problem count when any of them is ticked.
    ScreeningPanel(SettingsSaver& settings, StatusReport status, ConfirmRequest confirm, QObject* parent = nullptr);

    double TrailThreshold() const { return m_thresholds.Trail; }
    void SetTrailThreshold(double value);
    double TrailPercentLimit() const;
    void SetTrailPercentLimit(double percent);
    double CloudThreshold() const { return m_thresholds.GlowWarning; }
    void SetCloudThreshold(double value);
    double MinAltitude() const { return m_thresholds.MinAltitude; }
    void SetMinAltitude(double value);
    double HaloRatio() const { return m_thresholds.HaloRatio; }
    void SetHaloRatio(double value);
    double DimmerStarsPercent() const { return m_thresholds.DimmerStarsPercent; }
    void SetDimmerStarsPercent(double value);
    double MaxFwhm() const { return m_thresholds.MaxFwhm; }
    void SetMaxFwhm(double value);
    bool MaxFwhmInPixels() const { return m_thresholds.MaxFwhmInPixels; }
    void SetMaxFwhmInPixels(bool on);
    bool MaxFwhmInArcsec() const { return !m_thresholds.MaxFwhmInPixels; }
    void SetMaxFwhmInArcsec(bool on) { SetMaxFwhmInPixels(!on); }
    QString MaxFwhmText() const;
    const ScreeningThresholds& Thresholds() const { return m_thresholds; }
    // The grading settings of the current thresholds and kinds of problem that reject.
    RuleSettings CurrentSettings() const;
    // The six thresholds' defaults by their property names: the built-in "Balanced" profile's values.
    std::optional<double> DefaultOf(const QString& name) const override;

    const std::vector<ScreeningProfile>& Profiles() const { return m_profiles; }
    const ScreeningProfile* SelectedProfile() const;
    QString ProfileName() const;
    // Selects a screening profile by name: its thresholds are applied, stored as the choice and every frame graded.
    void SelectProfile(const QString& name);
    bool CanDeleteProfile() const;
    QStringList ProfileNames() const;
    QVariantList ProfileItems() const;
    QVariantMap SelectedProfileItem() const;
    void SelectProfileItem(const QVariant& profile);
    // The selected profile's description; empty when none is selected.
    QString PresetDescription() const;
    Q_INVOKABLE void ResetThresholds();
    // The view calls these when a threshold slider is pressed and when the press ends (or its pointer is lost): a
    // drag over many values grades once, when it ends.
    Q_INVOKABLE void BeginThresholdDrag();
    Q_INVOKABLE void EndThresholdDrag();
    // Opens the name prompt; ConfirmSaveProfile saves the current thresholds under the typed name.
    Q_INVOKABLE void SaveProfile();
    Q_INVOKABLE void ConfirmSaveProfile();
    Q_INVOKABLE void CancelSaveProfile();
    // Asks before deleting the selected profile of the user's own.
    Q_INVOKABLE void DeleteProfile();
    bool IsProfileNameVisible() const { return m_profileNameVisible; }
    const QString& ProfileNameInput() const { return m_profileNameInput; }
    void SetProfileNameInput(const QString& text);
    const QString& ProfileNameError() const { return m_profileNameError; }

    int RejectFor() const { return m_rejectFor; }
    bool RejectsFor(IssueClass issue) const;
    // Unticking the last kind is refused with an error status.
    void SetRejectFor(IssueClass issue, bool on);
    bool RejectClouds() const { return RejectsFor(IssueClass::Clouds); }
    void SetRejectClouds(bool on);
    bool RejectBrightSky() const { return RejectsFor(IssueClass::BrightSky); }
    void SetRejectBrightSky(bool on);
    bool RejectRoundness() const { return RejectsFor(IssueClass::Roundness); }
    void SetRejectRoundness(bool on);
    bool RejectSoft() const { return RejectsFor(IssueClass::Soft); }
    void SetRejectSoft(bool on);

    bool IsScreeningVisible() const { return m_screeningVisible; }
    Q_INVOKABLE void OpenScreening();
    Q_INVOKABLE void CloseScreening();

    Command* ResetThresholdsCommand();
    Command* SaveProfileCommand();
    Command* ConfirmSaveProfileCommand();
    Command* CancelSaveProfileCommand();
    Command* DeleteProfileCommand();
    Command* OpenScreeningCommand();
    Command* CloseScreeningCommand();

signals:
    void TrailThresholdChanged();
    void TrailPercentLimitChanged();
    void CloudThresholdChanged();
    void MinAltitudeChanged();
    void HaloRatioChanged();
    void DimmerStarsPercentChanged();
    void MaxFwhmChanged();
    void MaxFwhmInPixelsChanged();
    void MaxFwhmTextChanged();
    void SelectedProfileChanged();
    void RejectForChanged();
    void ProfilePromptChanged();
    void IsScreeningVisibleChanged();
    // The frames are to be graded again; a threshold that moved also changes the marks drawn on the frame.
    void RegradeAsked(bool thresholdMoved);

private:
    void LoadProfiles();
    void ApplyProfile(const ScreeningProfile& profile);
    void SetThreshold(double& field, double value, void (ScreeningPanel::*changed)());
    void OnThresholdChanged();
    void SelectCustomProfile();
    void SetProfilePrompt(bool visible, const QString& error);

    SettingsSaver& m_settings;
    StatusReport m_status;
    ConfirmRequest m_confirm;
    CommandCache m_commands;
    ScreeningThresholds m_thresholds;
    std::vector<ScreeningProfile> m_profiles;
    std::size_t m_selectedProfile = 0;
    int m_rejectFor = 15;
    bool m_screeningVisible = false;
    bool m_profileNameVisible = false;
    QString m_profileNameInput;
    QString m_profileNameError;
    bool m_thresholdDrag = false;    // a threshold slider is being dragged
    bool m_rejudgeAfterDrag = false; // a threshold changed during the drag
    bool m_applyingProfile = false;
};

} // namespace halvorn::app
