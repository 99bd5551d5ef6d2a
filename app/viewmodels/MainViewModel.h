#pragma once

#include "settings/ScreeningProfile.h"
#include "viewmodels/AsyncRunner.h"
#include "viewmodels/CommandCache.h"
#include "viewmodels/FolderPickerViewModel.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/WelcomeFeature.h"
#include "workflow/FrameFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class NightVision;
class ScanCache;

// The one view model of the main window: the folders to scan, the status line, the grading thresholds and the
// chosen screening profile, the layout switches kept in the settings, and the small panels (about, guide,
// welcome, confirmation prompt, crash notice). It is built with the settings record, the scan database (absent
// when it could not be opened) and the services; nothing but the scan database is written while it is built.
// Shutdown stops every background run and waits for it before the scan database is closed.
class MainViewModel final : public QObject {
    Q_OBJECT
    // Status and folders.
    Q_PROPERTY(QString FolderPath READ FolderPath WRITE SetFolderPath NOTIFY FolderPathChanged)
    Q_PROPERTY(bool ScanSubfolders READ ScanSubfolders WRITE SetScanSubfolders NOTIFY ScanSubfoldersChanged)
    Q_PROPERTY(bool CalculateMetrics READ CalculateMetrics WRITE SetCalculateMetrics NOTIFY CalculateMetricsChanged)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool IsError READ IsError NOTIFY IsErrorChanged)
    Q_PROPERTY(bool IsRunning READ IsRunning CONSTANT)
    Q_PROPERTY(bool IsStacking READ IsStacking CONSTANT)
    Q_PROPERTY(bool StackShown READ StackShown CONSTANT)
    Q_PROPERTY(bool HasColourOptions READ HasColourOptions CONSTANT)
    Q_PROPERTY(bool StarDbMissing READ StarDbMissing CONSTANT)
    Q_PROPERTY(bool AiFeatures READ AiFeatures CONSTANT)
    Q_PROPERTY(QString AboutVersion READ AboutVersion CONSTANT)
    Q_PROPERTY(bool HasResults READ HasResults CONSTANT)
    Q_PROPERTY(bool HasScanCache READ HasScanCache CONSTANT)
    Q_PROPERTY(QString CacheSummary READ CacheSummary NOTIFY CacheSummaryChanged)
    Q_PROPERTY(QStringList RecentFolders READ RecentFolders NOTIFY RecentFoldersChanged)
    Q_PROPERTY(bool HasRecentFolders READ HasRecentFolders NOTIFY RecentFoldersChanged)
    Q_PROPERTY(halvorn::app::FolderPickerViewModel* FolderPicker READ FolderPicker CONSTANT)
    // Thresholds and the screening profile.
    Q_PROPERTY(double TrailThreshold READ TrailThreshold WRITE SetTrailThreshold NOTIFY TrailThresholdChanged)
    Q_PROPERTY(double TrailPercentLimit READ TrailPercentLimit WRITE SetTrailPercentLimit NOTIFY
                   TrailPercentLimitChanged)
    Q_PROPERTY(double CloudThreshold READ CloudThreshold WRITE SetCloudThreshold NOTIFY CloudThresholdChanged)
    Q_PROPERTY(double MinAltitude READ MinAltitude WRITE SetMinAltitude NOTIFY MinAltitudeChanged)
    Q_PROPERTY(double HaloRatio READ HaloRatio WRITE SetHaloRatio NOTIFY HaloRatioChanged)
    Q_PROPERTY(double DimmerStarsPercent READ DimmerStarsPercent WRITE SetDimmerStarsPercent NOTIFY
                   DimmerStarsPercentChanged)
    Q_PROPERTY(double MaxFwhm READ MaxFwhm WRITE SetMaxFwhm NOTIFY MaxFwhmChanged)
    Q_PROPERTY(bool MaxFwhmInPixels READ MaxFwhmInPixels WRITE SetMaxFwhmInPixels NOTIFY MaxFwhmInPixelsChanged)
    Q_PROPERTY(bool MaxFwhmInArcsec READ MaxFwhmInArcsec WRITE SetMaxFwhmInArcsec NOTIFY MaxFwhmInPixelsChanged)
    Q_PROPERTY(QString MaxFwhmText READ MaxFwhmText NOTIFY MaxFwhmTextChanged)
    Q_PROPERTY(QString ProfileName READ ProfileName NOTIFY SelectedProfileChanged)
    Q_PROPERTY(int RejectFor READ RejectFor CONSTANT)
    Q_PROPERTY(bool IsScreeningVisible READ IsScreeningVisible NOTIFY IsScreeningVisibleChanged)
    // Layout switches kept in the settings.
    Q_PROPERTY(bool SessionsAsTree READ SessionsAsTree WRITE SetSessionsAsTree NOTIFY SessionsAsTreeChanged)
    Q_PROPERTY(bool RailByTarget READ RailByTarget WRITE SetRailByTarget NOTIFY RailByTargetChanged)
    Q_PROPERTY(bool SessionStretch READ SessionStretch WRITE SetSessionStretch NOTIFY SessionStretchChanged)
    Q_PROPERTY(bool SheetDetail READ SheetDetail WRITE SetSheetDetail NOTIFY SheetDetailChanged)
    Q_PROPERTY(bool IsInspectorVisible READ IsInspectorVisible WRITE SetIsInspectorVisible NOTIFY
                   IsInspectorVisibleChanged)
    Q_PROPERTY(double UiScale READ UiScale WRITE SetUiScale NOTIFY UiScaleChanged)
    Q_PROPERTY(QVariantList UiScaleOptions READ UiScaleOptions CONSTANT)
    Q_PROPERTY(bool ShowNextStepsSetting READ ShowNextStepsSetting WRITE SetShowNextStepsSetting NOTIFY
                   ShowNextStepsSettingChanged)
    // Panels and prompts.
    Q_PROPERTY(bool AboutVisible READ AboutVisible NOTIFY AboutVisibleChanged)
    Q_PROPERTY(bool GuideVisible READ GuideVisible NOTIFY GuideVisibleChanged)
    Q_PROPERTY(bool WelcomeVisible READ WelcomeVisible NOTIFY WelcomeVisibleChanged)
    Q_PROPERTY(bool ShowWelcomeOnStartup READ ShowWelcomeOnStartup WRITE SetShowWelcomeOnStartup NOTIFY
                   ShowWelcomeOnStartupChanged)
    Q_PROPERTY(QVariantList WelcomeFeatures READ WelcomeFeatures CONSTANT)
    Q_PROPERTY(QVariant WelcomeFeature READ WelcomeFeatureValue NOTIFY WelcomeFeatureChanged)
    Q_PROPERTY(bool HasWelcomeFeature READ HasWelcomeFeature NOTIFY WelcomeFeatureChanged)
    Q_PROPERTY(bool IsConfirmVisible READ IsConfirmVisible NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmTitle READ ConfirmTitle NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmMessage READ ConfirmMessage NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmActionText READ ConfirmActionText NOTIFY ConfirmChanged)
    Q_PROPERTY(bool IsConfirmDestructive READ IsConfirmDestructive NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmSecondText READ ConfirmSecondText NOTIFY ConfirmChanged)
    Q_PROPERTY(bool HasConfirmSecond READ HasConfirmSecond NOTIFY ConfirmChanged)
    Q_PROPERTY(bool CrashVisible READ CrashVisible NOTIFY CrashVisibleChanged)
    Q_PROPERTY(QString CrashTitle READ CrashTitle NOTIFY CrashChanged)
    Q_PROPERTY(QString CrashMessage READ CrashMessage NOTIFY CrashChanged)
    Q_PROPERTY(QString CrashReportPath READ CrashReportPath NOTIFY CrashChanged)
    // Commands.
    Q_PROPERTY(halvorn::app::Command* OpenAboutCommand READ OpenAboutCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseAboutCommand READ CloseAboutCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenGuideCommand READ OpenGuideCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseGuideCommand READ CloseGuideCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenScreeningCommand READ OpenScreeningCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseScreeningCommand READ CloseScreeningCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissWelcomeCommand READ DismissWelcomeCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ShowWelcomeFeatureCommand READ ShowWelcomeFeatureCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseWelcomeFeatureCommand READ CloseWelcomeFeatureCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ConfirmCommand READ ConfirmCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ConfirmSecondCommand READ ConfirmSecondCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelConfirmCommand READ CancelConfirmCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseCrashCommand READ CloseCrashCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenCrashFolderCommand READ OpenCrashFolderCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ToggleNightVisionCommand READ ToggleNightVisionCommand CONSTANT)

public:
    // What the program's start knows besides the settings: whether camera RAW files count as frames, and the
    // note of a single-instance lock that failed for another reason than a second start (shown first).
    struct Startup {
        bool IncludeRaw = true;
        std::optional<std::string> LockErrorNote{};
    };

    static constexpr const char* FirstStatus = "Choose a folder and press Scan.";

    MainViewModel(AppSettings& settings, std::unique_ptr<ScanCache> scanCache, ViewModelServices services,
                  const NightVision& night, Startup startup, QObject* parent = nullptr);
    ~MainViewModel() override;

    // Stops every background run and waits for it, then closes the scan database. Called by the window's
    // closing; the destructor calls it too. Pending continuations do nothing from here on.
    void Shutdown();

    // The status line; every text shown is also noted for the next crash report.
    void SetStatus(const QString& text, bool isError);

    const QString& FolderPath() const { return m_folderPath; }
    void SetFolderPath(const QString& path);
    bool ScanSubfolders() const { return m_scanSubfolders; }
    void SetScanSubfolders(bool on);
    bool CalculateMetrics() const { return m_calculateMetrics; }
    void SetCalculateMetrics(bool on);
    const QString& Status() const { return m_status; }
    bool IsError() const { return m_isError; }
    bool IsRunning() const { return false; }  // the scan comes with the scan run
    // The stacking side of the window is not built yet: nothing stacks, no stack is shown, and the star
    // database counts as missing.
    bool IsStacking() const { return false; }
    bool StackShown() const { return false; }
    bool HasColourOptions() const { return false; }
    bool StarDbMissing() const { return true; }
    // The frame-scoring features are not offered.
    bool AiFeatures() const { return false; }
    QString AboutVersion() const;
    bool HasResults() const { return false; }
    bool HasScanCache() const { return m_scanCache != nullptr; }
    const QString& CacheSummary() const { return m_cacheSummary; }
    const QStringList& RecentFolders() const { return m_recentFolders; }
    bool HasRecentFolders() const { return !m_recentFolders.isEmpty(); }
    FolderPickerViewModel* FolderPicker() const { return m_folderPicker; }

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
    const std::vector<ScreeningProfile>& Profiles() const { return m_profiles; }
    const ScreeningProfile* SelectedProfile() const;
    QString ProfileName() const;
    int RejectFor() const { return m_rejectFor; }
    bool IsScreeningVisible() const { return m_screeningVisible; }

    bool SessionsAsTree() const { return m_sessionsAsTree; }
    void SetSessionsAsTree(bool on);
    bool RailByTarget() const { return m_railByTarget; }
    void SetRailByTarget(bool on);
    bool SessionStretch() const { return m_sessionStretch; }
    void SetSessionStretch(bool on);
    bool SheetDetail() const { return m_sheetDetail; }
    void SetSheetDetail(bool on);
    bool IsInspectorVisible() const { return m_inspectorVisible; }
    void SetIsInspectorVisible(bool visible);
    double UiScale() const { return m_uiScale; }
    void SetUiScale(double scale);
    static QVariantList UiScaleOptions();
    // The scale the window proposes for its screen; taken only while the user has not picked one, and not stored.
    void ApplyAutoUiScale(double scale);
    bool ShowNextStepsSetting() const;
    void SetShowNextStepsSetting(bool on);

    bool AboutVisible() const { return m_aboutVisible; }
    bool GuideVisible() const { return m_guideVisible; }
    bool WelcomeVisible() const { return m_welcomeVisible; }
    bool ShowWelcomeOnStartup() const { return m_showWelcomeOnStartup; }
    void SetShowWelcomeOnStartup(bool on);
    QVariantList WelcomeFeatures();
    const std::optional<halvorn::app::WelcomeFeature>& OpenFeature() const { return m_welcomeFeature; }
    QVariant WelcomeFeatureValue() const;
    bool HasWelcomeFeature() const { return m_welcomeFeature.has_value(); }
    bool IsConfirmVisible() const { return m_confirmVisible; }
    const QString& ConfirmTitle() const { return m_confirmTitle; }
    const QString& ConfirmMessage() const { return m_confirmMessage; }
    const QString& ConfirmActionText() const { return m_confirmActionText; }
    bool IsConfirmDestructive() const { return m_confirmDestructive; }
    const QString& ConfirmSecondText() const { return m_confirmSecondText; }
    bool HasConfirmSecond() const { return !m_confirmSecondText.isEmpty(); }
    bool CrashVisible() const { return m_crashVisible; }
    const QString& CrashTitle() const { return m_crashTitle; }
    const QString& CrashMessage() const { return m_crashMessage; }
    const QString& CrashReportPath() const { return m_crashReportPath; }

    Q_INVOKABLE void OpenAbout();
    Q_INVOKABLE void CloseAbout();
    Q_INVOKABLE void OpenGuide();
    Q_INVOKABLE void CloseGuide();
    Q_INVOKABLE void OpenScreening();
    Q_INVOKABLE void CloseScreening();
    Q_INVOKABLE void DismissWelcome();
    void ShowWelcomeFeature(const halvorn::app::WelcomeFeature& feature);
    Q_INVOKABLE void CloseWelcomeFeature();

    // Opens the confirmation prompt. The second button shows its caption only with a second action. Both actions
    // are forgotten before either runs, so an action may open a new prompt.
    void RequestConfirm(const QString& title, const QString& message, std::function<void()> action,
                        const QString& actionText = "Delete", bool destructive = true,
                        const QString& secondText = {}, std::function<void()> secondAction = {});
    Q_INVOKABLE void Confirm();
    Q_INVOKABLE void ConfirmSecond();
    // What the window's Escape calls.
    Q_INVOKABLE void CancelConfirm();

    void ShowCrash(const QString& path, const QString& title, const QString& message);
    Q_INVOKABLE void CloseCrash();
    // The report's text (UTF-8), or its path when the file cannot be read.
    Q_INVOKABLE QString CrashReportText() const;
    Q_INVOKABLE void OpenCrashFolder();
    Q_INVOKABLE void ToggleNightVision();

    // The folder picker's accept action: adds the picked folders to FolderPath, turns subfolders off and scans.
    void ApplyPickedFolders(const QStringList& folders);
    // Starts a scan of FolderPath unless a scan or a stack runs; whether it started.
    bool ScanChosenFolders();

    Command* OpenAboutCommand();
    Command* CloseAboutCommand();
    Command* OpenGuideCommand();
    Command* CloseGuideCommand();
    Command* OpenScreeningCommand();
    Command* CloseScreeningCommand();
    Command* DismissWelcomeCommand();
    Command* ShowWelcomeFeatureCommand();
    Command* CloseWelcomeFeatureCommand();
    Command* ConfirmCommand();
    Command* ConfirmSecondCommand();
    Command* CancelConfirmCommand();
    Command* CloseCrashCommand();
    Command* OpenCrashFolderCommand();
    Command* ToggleNightVisionCommand();

signals:
    void FolderPathChanged();
    void ScanSubfoldersChanged();
    void CalculateMetricsChanged();
    void StatusChanged();
    void IsErrorChanged();
    void CacheSummaryChanged();
    void RecentFoldersChanged();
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
    void IsScreeningVisibleChanged();
    void SessionsAsTreeChanged();
    void RailByTargetChanged();
    void SessionStretchChanged();
    void SheetDetailChanged();
    void IsInspectorVisibleChanged();
    void UiScaleChanged();
    void ShowNextStepsSettingChanged();
    void AboutVisibleChanged();
    void GuideVisibleChanged();
    void WelcomeVisibleChanged();
    void ShowWelcomeOnStartupChanged();
    void WelcomeFeatureChanged();
    void ConfirmChanged();
    void CrashVisibleChanged();
    void CrashChanged();
    void NightVisionTipChanged();

private:
    void StartCrashReports();
    void LoadProfiles();
    void ApplyProfile(const ScreeningProfile& profile);
    void ForgetOldScans();
    void RefreshCacheSummary();
    void SetFlag(bool& field, bool value, void (MainViewModel::*changed)());
    void SetThreshold(double& field, double value, void (MainViewModel::*changed)());
    void CloseConfirmPrompt();

    SettingsSaver m_settings;
    std::unique_ptr<ScanCache> m_scanCache;
    const NightVision& m_night;
    FrameFiles m_frameFiles;
    AsyncRunner m_runner;
    CommandCache m_commands;
    FolderPickerViewModel* m_folderPicker = nullptr;

    QString m_folderPath;
    bool m_scanSubfolders = true;
    bool m_calculateMetrics = false;
    QString m_status = FirstStatus;
    bool m_isError = false;
    QString m_cacheSummary;
    QStringList m_recentFolders;

    ScreeningThresholds m_thresholds;
    std::vector<ScreeningProfile> m_profiles;
    std::size_t m_selectedProfile = 0;
    int m_rejectFor = 15;
    bool m_screeningVisible = false;

    bool m_sessionsAsTree = true;
    bool m_railByTarget = false;
    bool m_sessionStretch = false;
    bool m_sheetDetail = false;
    bool m_inspectorVisible = true;
    double m_uiScale = 1;
    bool m_autoScale = false;

    bool m_aboutVisible = false;
    bool m_guideVisible = false;
    bool m_welcomeVisible = true;
    bool m_showWelcomeOnStartup = true;
    std::optional<std::vector<halvorn::app::WelcomeFeature>> m_welcomeFeatures;
    std::optional<halvorn::app::WelcomeFeature> m_welcomeFeature;
    bool m_confirmVisible = false;
    QString m_confirmTitle;
    QString m_confirmMessage;
    QString m_confirmActionText = "Delete";
    bool m_confirmDestructive = true;
    QString m_confirmSecondText;
    std::function<void()> m_confirmAction;
    std::function<void()> m_confirmSecondAction;
    bool m_crashVisible = false;
    QString m_crashTitle;
    QString m_crashMessage;
    QString m_crashReportPath;
};

} // namespace halvorn::app
