#pragma once

#include "common/NumberCulture.h"
#include "display/HistogramData.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "measure/FwhmMap.h"
#include "pictures/HeaderCard.h"
#include "settings/ScreeningProfile.h"
#include "services/ExternalApps.h"
#include "stores/MeasuredHistory.h"
#include "viewmodels/AsyncRunner.h"
#include "viewmodels/BulkCollection.h"
#include "viewmodels/CommandCache.h"
#include "viewmodels/FolderPickerViewModel.h"
#include "viewmodels/FrameImages.h"
#include "viewmodels/FrameRow.h"
#include "viewmodels/FrameRowLook.h"
#include "viewmodels/HeaderLine.h"
#include "viewmodels/IDefaultValues.h"
#include "viewmodels/LatestWins.h"
#include "viewmodels/PlayCache.h"
#include "viewmodels/ProjectCard.h"
#include "viewmodels/RailModel.h"
#include "viewmodels/RailNode.h"
#include "viewmodels/RegionTile.h"
#include "viewmodels/RowOrder.h"
#include "viewmodels/ScanRun.h"
#include "viewmodels/SessionGroup.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/SheetRow.h"
#include "viewmodels/StarCache.h"
#include "viewmodels/StarNetAstroSetting.h"
#include "viewmodels/StorageSummary.h"
#include "viewmodels/StretchSetting.h"
#include "viewmodels/TargetMapping.h"
#include "viewmodels/WelcomeFeature.h"
#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace halvorn {
class GpuHandOff;
}

namespace halvorn::app {

class NightVision;
struct EditorSource;
class ScanCache;

// The one view model of the main window: the folders to scan, the status line, the grading thresholds and the
// chosen screening profile, the layout switches kept in the settings, and the small panels (about, guide,
// welcome, confirmation prompt, crash notice). It is built with the settings record, the scan database (absent
// when it could not be opened) and the services; nothing but the scan database is written while it is built.
// Shutdown stops every background run and waits for it before the scan database is closed.
class MainViewModel final : public QObject, public IDefaultValues {
    Q_OBJECT
    // Status and folders.
    Q_PROPERTY(QString FolderPath READ FolderPath WRITE SetFolderPath NOTIFY FolderPathChanged)
    Q_PROPERTY(bool ScanSubfolders READ ScanSubfolders WRITE SetScanSubfolders NOTIFY ScanSubfoldersChanged)
    Q_PROPERTY(bool CalculateMetrics READ CalculateMetrics WRITE SetCalculateMetrics NOTIFY CalculateMetricsChanged)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool IsError READ IsError NOTIFY IsErrorChanged)
    Q_PROPERTY(bool IsRunning READ IsRunning NOTIFY IsRunningChanged)
    Q_PROPERTY(bool IsListing READ IsListing NOTIFY IsListingChanged)
    Q_PROPERTY(bool IsCancelling READ IsCancelling NOTIFY IsCancellingChanged)
    Q_PROPERTY(bool ShowPercent READ ShowPercent NOTIFY IsListingChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(bool IsRejudging READ IsRejudging NOTIFY IsRejudgingChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(QString ScanHeadline READ ScanHeadline NOTIFY ScanHeadlineChanged)
    Q_PROPERTY(QString ScanDetail READ ScanDetail NOTIFY ScanDetailChanged)
    Q_PROPERTY(bool IsStacking READ IsStacking CONSTANT)
    Q_PROPERTY(bool StackShown READ StackShown CONSTANT)
    Q_PROPERTY(QString ShownStackTitle READ NoStackText CONSTANT)
    Q_PROPERTY(QString ShownStackDetail READ NoStackText CONSTANT)
    Q_PROPERTY(QString ShownStackBadge READ NoStackText CONSTANT)
    Q_PROPERTY(QString BackFromStackText READ NoStackText CONSTANT)
    Q_PROPERTY(QString BackFromStackTip READ NoStackText CONSTANT)
    Q_PROPERTY(bool HasColourOptions READ HasColourOptions CONSTANT)
    Q_PROPERTY(bool StarDbMissing READ StarDbMissing CONSTANT)
    Q_PROPERTY(bool AiFeatures READ AiFeatures CONSTANT)
    Q_PROPERTY(QString AboutVersion READ AboutVersion CONSTANT)
    Q_PROPERTY(bool HasResults READ HasResults NOTIFY HasResultsChanged)
    Q_PROPERTY(bool IsDirty READ IsDirty NOTIFY IsDirtyChanged)
    Q_PROPERTY(bool HasScanCache READ HasScanCache CONSTANT)
    Q_PROPERTY(QString CacheSummary READ CacheSummary NOTIFY CacheSummaryChanged)
    Q_PROPERTY(QVariantList RecentFolders READ RecentFolders NOTIFY RecentFoldersChanged)
    Q_PROPERTY(bool HasRecentFolders READ HasRecentFolders NOTIFY RecentFoldersChanged)
    Q_PROPERTY(halvorn::app::FolderPickerViewModel* FolderPicker READ FolderPicker CONSTANT)
    // Thresholds and the screening profile.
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
    Q_PROPERTY(QString ProfileName READ ProfileName NOTIFY SelectedProfileChanged)
    Q_PROPERTY(int RejectFor READ RejectFor NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectClouds READ RejectClouds WRITE SetRejectClouds NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectBrightSky READ RejectBrightSky WRITE SetRejectBrightSky NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectRoundness READ RejectRoundness WRITE SetRejectRoundness NOTIFY RejectForChanged)
    Q_PROPERTY(bool RejectSoft READ RejectSoft WRITE SetRejectSoft NOTIFY RejectForChanged)
    Q_PROPERTY(QStringList Profiles READ ProfileNames NOTIFY SelectedProfileChanged)
    Q_PROPERTY(bool CanDeleteProfile READ CanDeleteProfile NOTIFY SelectedProfileChanged)
    Q_PROPERTY(bool IsProfileNameVisible READ IsProfileNameVisible NOTIFY ProfilePromptChanged)
    Q_PROPERTY(QString ProfileNameInput READ ProfileNameInput WRITE SetProfileNameInput NOTIFY ProfilePromptChanged)
    Q_PROPERTY(QString ProfileNameError READ ProfileNameError NOTIFY ProfilePromptChanged)
    // Notices about the scanned folders.
    Q_PROPERTY(QString CopiesNotice READ CopiesNotice NOTIFY NoticesChanged)
    Q_PROPERTY(QString CopiesBrief READ CopiesBrief NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasCopies READ HasCopies NOTIFY NoticesChanged)
    Q_PROPERTY(QString MixedRigNotice READ MixedRigNotice NOTIFY NoticesChanged)
    Q_PROPERTY(QString MixedRigBrief READ MixedRigBrief NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasMixedRigs READ HasMixedRigs NOTIFY NoticesChanged)
    Q_PROPERTY(QString CheckGapNotice READ CheckGapNotice NOTIFY NoticesChanged)
    Q_PROPERTY(QString CheckGapBrief READ CheckGapBrief NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasCheckGaps READ HasCheckGaps NOTIFY NoticesChanged)
    Q_PROPERTY(bool HasNotices READ HasNotices NOTIFY NoticesChanged)
    Q_PROPERTY(bool IsCleaningCache READ IsCleaningCache NOTIFY IsCleaningCacheChanged)
    Q_PROPERTY(bool NextStepsVisible READ NextStepsVisible NOTIFY NextStepsChanged)
    Q_PROPERTY(QString NextStepsText READ NextStepsText NOTIFY NextStepsChanged)
    Q_PROPERTY(bool ViewsPulse READ ViewsPulse NOTIFY NextStepsChanged)
    Q_PROPERTY(bool IsScreeningVisible READ IsScreeningVisible NOTIFY IsScreeningVisibleChanged)
    // Layout switches kept in the settings.
    Q_PROPERTY(bool SessionsAsTree READ SessionsAsTree WRITE SetSessionsAsTree NOTIFY SessionsAsTreeChanged)
    Q_PROPERTY(bool RailByTarget READ RailByTarget WRITE SetRailByTarget NOTIFY RailByTargetChanged)
    Q_PROPERTY(bool SessionStretch READ SessionStretch WRITE SetSessionStretch NOTIFY SessionStretchChanged)
    Q_PROPERTY(bool SheetDetail READ SheetDetail WRITE SetSheetDetail NOTIFY SheetDetailChanged)
    Q_PROPERTY(
        bool IsInspectorVisible READ IsInspectorVisible WRITE SetIsInspectorVisible NOTIFY IsInspectorVisibleChanged)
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
    // The frame list: every scanned frame has a row; Rows holds those shown, SheetRows the grid view's lines.
    Q_PROPERTY(halvorn::app::BulkListModel* Rows READ RowsModel CONSTANT)
    Q_PROPERTY(halvorn::app::BulkListModel* SheetRows READ SheetRowsModel CONSTANT)
    Q_PROPERTY(int FrameCount READ FrameCount NOTIFY FrameCountChanged)
    Q_PROPERTY(int GoodCount READ GoodCount NOTIFY GoodCountChanged)
    Q_PROPERTY(bool HasGood READ HasGood NOTIFY GoodCountChanged)
    Q_PROPERTY(int BadCount READ BadCount NOTIFY BadCountChanged)
    Q_PROPERTY(bool HasRejected READ HasRejected NOTIFY BadCountChanged)
    Q_PROPERTY(QString ResultSummary READ ResultSummary NOTIFY ResultSummaryChanged)
    Q_PROPERTY(bool ShowMoveActions READ ShowMoveActions NOTIFY ShowMoveActionsChanged)
    Q_PROPERTY(halvorn::app::FrameRow* SelectedRow READ SelectedRow WRITE SetSelectedRow NOTIFY SelectedRowChanged)
    Q_PROPERTY(bool HasSelection READ HasSelection NOTIFY HasSelectionChanged)
    Q_PROPERTY(QString SelectedReasons READ SelectedReasons NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(bool HasSelectedReasons READ HasSelectedReasons NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QString SelectedReasonsBrief READ SelectedReasonsBrief NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QVariant SelectedReasonsFull READ SelectedReasonsFull NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QString SelectedWarningsBrief READ SelectedWarningsBrief NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(QVariant SelectedWarningsFull READ SelectedWarningsFull NOTIFY SelectedReasonsChanged)
    Q_PROPERTY(bool ViewerMode READ ViewerMode WRITE SetViewerMode NOTIFY ViewerModeChanged)
    Q_PROPERTY(int VerdictFilter READ VerdictFilterValue WRITE SetVerdictFilterValue NOTIFY VerdictFilterChanged)
    Q_PROPERTY(bool FilterAll READ FilterAll NOTIFY VerdictFilterChanged)
    Q_PROPERTY(bool FilterGood READ FilterGood NOTIFY VerdictFilterChanged)
    Q_PROPERTY(bool FilterRejected READ FilterRejected NOTIFY VerdictFilterChanged)
    Q_PROPERTY(QString NameFilter READ NameFilter WRITE SetNameFilter NOTIFY NameFilterChanged)
    Q_PROPERTY(int ViewMode READ ViewModeValue WRITE SetViewModeValue NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsSingleView READ IsSingleView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsGridView READ IsGridView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsTableView READ IsTableView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsReportView READ IsReportView NOTIFY ViewModeChanged)
    Q_PROPERTY(bool IsSummaryView READ IsSummaryView NOTIFY ViewModeChanged)
    Q_PROPERTY(int SheetColumns READ SheetColumns WRITE SetSheetColumns NOTIFY SheetColumnsChanged)
    Q_PROPERTY(double ListPaneWidth READ ListPaneWidth WRITE SetListPaneWidth NOTIFY ListPaneWidthChanged)
    Q_PROPERTY(QString ListCommon READ ListCommon NOTIFY ListCommonChanged)
    Q_PROPERTY(bool HasListCommon READ HasListCommon NOTIFY ListCommonChanged)
    Q_PROPERTY(int SortIndex READ SortIndex WRITE SetSortIndex NOTIFY SortChanged)
    Q_PROPERTY(bool SortDescending READ SortDescending WRITE SetSortDescending NOTIFY SortChanged)
    Q_PROPERTY(int ViewerSortIndex READ ViewerSortIndex WRITE SetViewerSortIndex NOTIFY SortChanged)
    Q_PROPERTY(int ActiveSortIndex READ ActiveSortIndex NOTIFY SortChanged)
    Q_PROPERTY(QStringList SortLabels READ SortLabels CONSTANT)
    Q_PROPERTY(QStringList ViewerSortLabels READ ViewerSortLabels CONSTANT)
    // The rail: sessions by folder, by target or flat, with a search; the selected node narrows the list.
    Q_PROPERTY(halvorn::app::RailModel* RailItems READ RailItems CONSTANT)
    Q_PROPERTY(halvorn::app::RailNode* SelectedSession READ SelectedSession WRITE SetSelectedSession NOTIFY
                   SelectedSessionChanged)
    Q_PROPERTY(bool HasSessions READ HasSessions NOTIFY SessionsChanged)
    Q_PROPERTY(bool HasTargets READ HasTargets NOTIFY TargetsChanged)
    Q_PROPERTY(QVariantList Targets READ TargetList NOTIFY TargetsChanged)
    Q_PROPERTY(bool ShowRail READ ShowRail NOTIFY RailShownChanged)
    Q_PROPERTY(bool ShowRailStrip READ ShowRailStrip NOTIFY RailShownChanged)
    Q_PROPERTY(bool IsRailFolded READ IsRailFolded WRITE SetIsRailFolded NOTIFY RailShownChanged)
    Q_PROPERTY(QString RailSearch READ RailSearch WRITE SetRailSearch NOTIFY RailSearchChanged)
    Q_PROPERTY(bool HasRailSearch READ HasRailSearch NOTIFY RailSearchChanged)
    Q_PROPERTY(QString RailSearchHint READ RailSearchHint NOTIFY RailHintChanged)
    Q_PROPERTY(QString RailHint READ RailHint NOTIFY RailHintChanged)
    Q_PROPERTY(bool RailShowsProjects READ RailShowsProjects NOTIFY RailHintChanged)
    Q_PROPERTY(bool RailShowsSessions READ RailShowsSessions NOTIFY RailHintChanged)
    Q_PROPERTY(halvorn::app::BulkListModel* RailProjects READ RailProjectsModel CONSTANT)
    Q_PROPERTY(bool HasRailProjects READ HasRailProjects NOTIFY RailHintChanged)
    Q_PROPERTY(halvorn::app::BulkListModel* StartProjects READ StartProjectsModel CONSTANT)
    Q_PROPERTY(bool ShowStartProjectsHint READ ShowStartProjectsHint NOTIFY RailHintChanged)
    Q_PROPERTY(bool RailFoldersChecked READ RailFoldersChecked NOTIFY RailByTargetChanged)
    Q_PROPERTY(bool RailTargetsChecked READ RailTargetsChecked NOTIFY RailByTargetChanged)
    // Commands.
    Q_PROPERTY(halvorn::app::Command* SetFilterCommand READ SetFilterCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* AnalyseCommand READ AnalyseCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenNextStepCommand READ OpenNextStepCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseNextStepsCommand READ CloseNextStepsCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* HideNextStepsForGoodCommand READ HideNextStepsForGoodCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissCopiesNoticeCommand READ DismissCopiesNoticeCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissRigNoticeCommand READ DismissRigNoticeCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissGapNoticeCommand READ DismissGapNoticeCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ResetThresholdsCommand READ ResetThresholdsCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SaveProfileCommand READ SaveProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ConfirmSaveProfileCommand READ ConfirmSaveProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelSaveProfileCommand READ CancelSaveProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DeleteProfileCommand READ DeleteProfileCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* LoadStoredScansCommand READ LoadStoredScansCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ForgetMissingScansCommand READ ForgetMissingScansCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ForgetScanCacheCommand READ ForgetScanCacheCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* RescanCommand READ RescanCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearScanCommand READ ClearScanCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ApproveFrameCommand READ ApproveFrameCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* RejectFrameCommand READ RejectFrameCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearFrameVerdictCommand READ ClearFrameVerdictCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetViewCommand READ SetViewCommand CONSTANT)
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
    // The stored night-vision switch, which takes effect at the next start.
    Q_PROPERTY(bool NightVisionSaved READ NightVisionSaved NOTIFY NightVisionTipChanged)
    // The summary of what the frames cost on disk, and the panel that moves frames out of the way.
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
    Q_PROPERTY(QString MoveRejectedLabel READ MoveRejectedLabel NOTIFY BadCountChanged)
    Q_PROPERTY(QString MoveGoodLabel READ MoveGoodLabel NOTIFY GoodCountChanged)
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
    Q_PROPERTY(bool HasSessionMove READ HasSessionMove NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasSessionRejected READ HasSessionRejected NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasSessionGood READ HasSessionGood NOTIFY SessionMoveChanged)
    Q_PROPERTY(QString SessionMoveRejectedLabel READ SessionMoveRejectedLabel NOTIFY SessionMoveChanged)
    Q_PROPERTY(QString SessionMoveGoodLabel READ SessionMoveGoodLabel NOTIFY SessionMoveChanged)
    Q_PROPERTY(bool HasFocus READ HasFocus NOTIFY FocusChanged)
    Q_PROPERTY(QString FocusTitle READ FocusTitle NOTIFY FocusChanged)
    // The header panel of the selected frame, and the switch that makes the program the user's FITS viewer.
    Q_PROPERTY(bool HeaderOpen READ HeaderOpen WRITE SetHeaderOpen NOTIFY HeaderChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleHeaderCommand READ ToggleHeaderCommand CONSTANT)
    // The floating display panel (histogram and stretch) over the frame view; open at start.
    Q_PROPERTY(bool DisplayPanelOpen READ DisplayPanelOpen WRITE SetDisplayPanelOpen NOTIFY DisplayPanelOpenChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleDisplayPanelCommand READ ToggleDisplayPanelCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ToggleInspectorCommand READ ToggleInspectorCommand CONSTANT)
    Q_PROPERTY(QString HeaderFilter READ HeaderFilter WRITE SetHeaderFilter NOTIFY HeaderChanged)
    Q_PROPERTY(QString HeaderTitle READ HeaderTitle NOTIFY HeaderChanged)
    Q_PROPERTY(QVariantList HeaderShown READ HeaderShownValues NOTIFY HeaderChanged)
    Q_PROPERTY(bool HasHeader READ HasHeader NOTIFY HeaderChanged)
    Q_PROPERTY(QString HeaderCountText READ HeaderCountText NOTIFY HeaderChanged)
    Q_PROPERTY(bool FitsViewerDefault READ FitsViewerDefault NOTIFY FitsViewerChanged)
    Q_PROPERTY(QString FitsViewerNote READ FitsViewerNote NOTIFY FitsViewerChanged)
    Q_PROPERTY(bool CanSwitchFitsViewer READ CanSwitchFitsViewer CONSTANT)
    Q_PROPERTY(QString FitsViewerHelp READ FitsViewerHelp CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ToggleFitsViewerCommand READ ToggleFitsViewerCommand CONSTANT)
    // The settings window's stacking and analysis switches, temporary folder and outside programs.
    Q_PROPERTY(
        bool StackRejectOutliers READ StackRejectOutliers WRITE SetStackRejectOutliers NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool StackKeep READ StackKeep WRITE SetStackKeep NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(QString StackKeepText READ StackKeepText NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(int KeptRecentStacks READ KeptRecentStacks WRITE SetKeptRecentStacks NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(QVariantList KeptRecentStackChoices READ KeptRecentStackChoices CONSTANT)
    Q_PROPERTY(
        bool StackFullResolution READ StackFullResolution WRITE SetStackFullResolution NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool StackBuildUp READ StackBuildUp WRITE SetStackBuildUp NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool StackUseGpu READ StackUseGpu WRITE SetStackUseGpu NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool HasGpuAccelerator READ HasGpuAccelerator NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(QString StackGpuLabel READ StackGpuLabel NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool LoadStoredScansAtStart READ LoadStoredScansAtStart WRITE SetLoadStoredScansAtStart NOTIFY
                   SettingSwitchesChanged)
    Q_PROPERTY(QString TemporaryFolderText READ TemporaryFolderText NOTIFY TemporaryFolderChanged)
    Q_PROPERTY(bool TemporaryFolderIsCustom READ TemporaryFolderIsCustom NOTIFY TemporaryFolderChanged)
    Q_PROPERTY(QString TemporaryFolderNote READ TemporaryFolderNote NOTIFY TemporaryFolderChanged)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* RcAstroSetting READ RcAstroSetting CONSTANT)
    Q_PROPERTY(QString RcAstroText READ RcAstroText NOTIFY RcAstroChanged)
    Q_PROPERTY(bool RcAstroIsCustom READ RcAstroIsCustom NOTIFY RcAstroChanged)
    Q_PROPERTY(QString RcAstroNote READ RcAstroNote NOTIFY RcAstroChanged)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* GraXpertSetting READ GraXpertSetting CONSTANT)
    Q_PROPERTY(QString GraXpertText READ GraXpertText NOTIFY GraXpertChanged)
    Q_PROPERTY(bool GraXpertIsCustom READ GraXpertIsCustom NOTIFY GraXpertChanged)
    Q_PROPERTY(QString GraXpertNote READ GraXpertNote NOTIFY GraXpertChanged)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* StarNetSetting READ StarNetSetting CONSTANT)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* DeepSnrSetting READ DeepSnrSetting CONSTANT)
    Q_PROPERTY(int StarRemovalIndex READ StarRemovalIndex WRITE SetStarRemovalIndex NOTIFY ToolChoicesChanged)
    Q_PROPERTY(int NoiseReductionIndex READ NoiseReductionIndex WRITE SetNoiseReductionIndex NOTIFY ToolChoicesChanged)
    Q_PROPERTY(QStringList StarRemovalChoices READ StarRemovalChoices CONSTANT)
    Q_PROPERTY(QStringList NoiseReductionChoices READ NoiseReductionChoices CONSTANT)
    // The selected frame drawn stretched, the reference frame it is blinked against, and the display switches.
    Q_PROPERTY(QImage Preview READ Preview NOTIFY PreviewChanged)
    Q_PROPERTY(QImage HeroDisplay READ HeroDisplay NOTIFY PreviewChanged)
    Q_PROPERTY(QString PreviewCaption READ PreviewCaption NOTIFY PreviewChanged)
    Q_PROPERTY(QString HistogramCaption READ HistogramCaption NOTIFY PreviewChanged)
    Q_PROPERTY(QImage StarProfile READ StarProfile NOTIFY PreviewChanged)
    Q_PROPERTY(QString StarProfileCaption READ StarProfileCaption NOTIFY PreviewChanged)
    Q_PROPERTY(QString HistogramRangeText READ HistogramRangeText NOTIFY PreviewChanged)
    Q_PROPERTY(double HistogramBlack READ HistogramBlack NOTIFY PreviewChanged)
    Q_PROPERTY(double HistogramMid READ HistogramMid NOTIFY PreviewChanged)
    Q_PROPERTY(double HistogramWhite READ HistogramWhite NOTIFY PreviewChanged)
    Q_PROPERTY(double HistogramSky READ HistogramSky NOTIFY PreviewChanged)
    Q_PROPERTY(bool HistogramHasFile READ HistogramHasFile NOTIFY PreviewChanged)
    Q_PROPERTY(QString HistogramStretchedLabel READ HistogramStretchedLabel NOTIFY PreviewChanged)
    Q_PROPERTY(QVariantList RegionTiles READ RegionTileValues NOTIFY PreviewChanged)
    Q_PROPERTY(QVariantMap FieldMap READ FieldMapValues NOTIFY PreviewChanged)
    Q_PROPERTY(QString OpticsCaption READ OpticsCaption NOTIFY PreviewChanged)
    Q_PROPERTY(bool HasOptics READ HasOptics NOTIFY PreviewChanged)
    Q_PROPERTY(double StretchStrength READ StretchStrength WRITE SetStretchStrength NOTIFY StretchChanged)
    Q_PROPERTY(double StretchBlack READ StretchBlack WRITE SetStretchBlack NOTIFY StretchChanged)
    Q_PROPERTY(double StretchWhite READ StretchWhite WRITE SetStretchWhite NOTIFY StretchChanged)
    Q_PROPERTY(bool StretchIsAuto READ StretchIsAuto NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchStrengthText READ StretchStrengthText NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchBlackText READ StretchBlackText NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchWhiteText READ StretchWhiteText NOTIFY StretchChanged)
    Q_PROPERTY(bool StretchAvailable READ StretchAvailable NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchNote READ StretchNote NOTIFY StretchChanged)
    Q_PROPERTY(bool ShowWhiskers READ ShowWhiskers WRITE SetShowWhiskers NOTIFY DisplaySwitchesChanged)
    Q_PROPERTY(bool ShowProfileStars READ ShowProfileStars WRITE SetShowProfileStars NOTIFY DisplaySwitchesChanged)
    Q_PROPERTY(bool FullResolution READ FullResolution WRITE SetFullResolution NOTIFY DisplaySwitchesChanged)
    Q_PROPERTY(QImage ReferencePreview READ ReferencePreview NOTIFY ReferenceChanged)
    Q_PROPERTY(QString ReferencePath READ ReferencePathText NOTIFY ReferenceChanged)
    Q_PROPERTY(QString ReferenceLabel READ ReferenceLabel NOTIFY ReferenceChanged)
    Q_PROPERTY(QString BlinkAlignText READ BlinkAlignText NOTIFY ReferenceChanged)
    Q_PROPERTY(bool CanCompareWithBest READ CanCompareWithBest NOTIFY SelectedRowChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying WRITE SetIsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(halvorn::app::Command* SetSortCommand READ SetSortCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ToggleRailCommand READ ToggleRailCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ShowAllSessionsCommand READ ShowAllSessionsCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearRailSearchCommand READ ClearRailSearchCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetRailLayoutCommand READ SetRailLayoutCommand CONSTANT)

public:
    // What the program's start knows besides the settings: whether camera RAW files count as frames, and the
    // note of a single-instance lock that failed for another reason than a second start (shown first).
    // The saved projects, newest first, listed on a pool thread; none while there is no project store.
    using ProjectLister = std::function<std::vector<ProjectListing>()>;
    struct Startup {
        bool IncludeRaw = true;
        std::optional<std::string> LockErrorNote{};
        std::filesystem::path ProgramPath{}; // the program the FITS-viewer switch registers; empty when unknown
        ProjectLister ListProjects{};
        QString ProjectsFolder{}; // where projects are kept, named by the rail's hint
        // Gives freed memory back after a delay when the condition still holds then (MemoryTrim::Soon).
        std::function<void(std::function<bool()>, std::chrono::milliseconds)> TrimMemory{};
        // Where the outside programs are looked for; none: this process's PATH.
        std::optional<ExternalApps::Roots> ProgramRoots{};
        // The graphics card the stacker may use, kept by the owner; none: no card is offered.
        GpuHandOff* Gpu = nullptr;
    };

    static constexpr const char* FirstStatus = "Choose a folder and press Scan.";

    enum class VerdictFilter { All = 0, Good = 1, Rejected = 2 };
    enum class ViewMode {
        Single = 0,
        Grid = 1,
        Table = 2,
        Report = 3,
        Summary = 4,
        Mosaics = 5,
        Annotate = 6,
        Stacks = 7,
        Projects = 8
    };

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
    bool IsRunning() const { return m_isRunning; }
    bool IsListing() const { return m_isListing; }
    bool IsCancelling() const { return m_isCancelling; }
    bool ShowPercent() const { return m_isRunning && !m_isListing; }
    bool IsBusy() const { return m_isRunning || m_isRejudging; }
    bool IsRejudging() const { return m_isRejudging; }
    double Progress() const { return m_progress; }
    const QString& ScanHeadline() const { return m_scanHeadline; }
    const QString& ScanDetail() const { return m_scanDetail; }

    // What the scan and the verdict passes did, counted for the driver and the benchmarks.
    struct ScanCounters {
        int DrainTicks = 0;     // drains that made rows
        int MaxRowsPerTick = 0; // most rows one drain made
        int FilesRead = 0;      // frames read from their files
        int FromStore = 0;      // frames taken from the scan database
        int VerdictPassesStarted = 0;
        int VerdictPassesPublished = 0;
    };
    const ScanCounters& Counters() const { return m_counters; }
    void ResetCounters() { m_counters = {}; }
    // The least time from the end of one session pass of a scan to the start of the next.
    std::chrono::milliseconds PassGap() const { return m_passGap; }

    // Scans the chosen folders (the Scan button); the rescan reads every frame again, bypassing the scan database.
    Q_INVOKABLE void Analyse();
    Q_INVOKABLE void Rescan();
    // Stops the running scan, keeping the frames scanned so far.
    Q_INVOKABLE void Cancel();
    // Forgets everything scanned.
    Q_INVOKABLE void ClearScan();
    // Moves finished frames of the running scan into rows, at most 250 rows a call (the drain timer's tick).
    void DrainPending();
    // Grades every frame again with the current thresholds, from their measurements (no file is read).
    void Rejudge();
    // The user's verdict of a row ("good", "bad", or empty for the automatic one); its session is graded again.
    void SetManualVerdict(FrameRow* row, const QString& verdict);
    // The rows selected in the list (the view hands them in whenever its selection changes).
    void SetSelectedRows(std::vector<FrameRow*> rows);
    const std::vector<FrameRow*>& SelectedRows() const { return m_selectedRows; }
    Q_INVOKABLE void SetSelectedRowList(const QVariantList& rows);
    // Grades every frame again now, on the UI thread.
    void RefreshVerdicts();
    Q_INVOKABLE void ApproveFrame();
    Q_INVOKABLE void RejectFrame();
    Q_INVOKABLE void ClearFrameVerdict();
    // Selects a screening profile by name: its thresholds are applied, stored as the choice and every frame graded.
    void SelectProfile(const QString& name);
    // Profiles and the kinds of problem that reject.
    bool CanDeleteProfile() const;
    QStringList ProfileNames() const;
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

    // Notices: duplicate copies left out, frames not fully checked, folders of several optical setups.
    const QString& CopiesNotice() const { return m_copiesNotice; }
    const QString& CopiesBrief() const { return m_copiesBrief; }
    bool HasCopies() const { return !m_copiesNotice.isEmpty() && !m_copiesDismissed; }
    const QString& MixedRigNotice() const { return m_mixedRigNotice; }
    const QString& MixedRigBrief() const { return m_mixedRigBrief; }
    bool HasMixedRigs() const { return !m_mixedRigNotice.isEmpty() && !m_rigsDismissed; }
    const QString& CheckGapNotice() const { return m_checkGapNotice; }
    const QString& CheckGapBrief() const { return m_checkGapBrief; }
    bool HasCheckGaps() const { return !m_checkGapNotice.isEmpty() && !m_gapsDismissed; }
    bool HasNotices() const { return HasCopies() || HasMixedRigs() || HasCheckGaps() || StarDbMissing(); }
    void UpdateCopiesNotice(const std::vector<FileCopy>& copies, const std::vector<std::filesystem::path>& folders);
    void UpdateMixedRigNotice();
    void UpdateCheckGapNotice();
    Q_INVOKABLE void DismissCopiesNotice();
    Q_INVOKABLE void DismissRigNotice();
    Q_INVOKABLE void DismissGapNotice();

    // The hint after a scan: how many frames are good and rejected, and a pulse on the view switcher.
    bool NextStepsVisible() const { return m_nextStepsVisible; }
    const QString& NextStepsText() const { return m_nextStepsText; }
    bool ViewsPulse() const { return m_viewsPulse; }
    void OfferNextSteps();
    // Hides the hint and switches the view by its key.
    Q_INVOKABLE void OpenNextStep(const QString& view);
    Q_INVOKABLE void CloseNextSteps();
    // Hides the hint and stops offering it.
    Q_INVOKABLE void HideNextStepsForGood();

    // The scan database: its frames shown without reading a file, frames whose files are gone forgotten, or all.
    void LoadStoredScans(const QStringList& folders, bool subfolders);
    Q_INVOKABLE void ForgetMissingScans();
    // Asks first.
    Q_INVOKABLE void ForgetScanCache();
    bool IsCleaningCache() const { return m_isCleaningCache; }

    // Whether the file lies in the subfolder rejected frames are moved into (the name, ignoring case, of a folder
    // between the root and the file); an empty name skips nothing.
    static bool InRejectedSubfolder(const std::string& subfolder, const std::filesystem::path& root,
                                    const std::filesystem::path& file);
    // "12s", "4m 7s", "1h 05m".
    static QString TimeLeft(double seconds);
    // The stacking side of the window is not built yet: nothing stacks, no stack is shown, and the star
    // database counts as missing.
    bool IsStacking() const { return false; }
    bool StackShown() const { return false; }
    // The shown stack's title, detail, badge and the way back to the frame: empty while no stack is shown.
    QString NoStackText() const { return {}; }
    bool HasColourOptions() const { return false; }
    bool StarDbMissing() const { return true; }
    // The frame-scoring features are not offered.
    bool AiFeatures() const { return false; }
    QString AboutVersion() const;
    bool HasResults() const { return m_hasResults; }
    bool IsDirty() const { return m_isDirty; }
    bool HasScanCache() const { return m_scanCache != nullptr; }
    const QString& CacheSummary() const { return m_cacheSummary; }
    // The settings' recent scans, newest first, one entry each: Path, Subfolders, Title, Location, Detail, Tip.
    const QVariantList& RecentFolders() const { return m_recentFolders; }
    bool HasRecentFolders() const { return !m_recentFolders.isEmpty(); }
    // Scans the folders of a recent entry again (or says which of them are missing); forgets an entry.
    Q_INVOKABLE void OpenRecent(int index);
    Q_INVOKABLE void ForgetRecent(int index);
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
                        const QString& actionText = "Delete", bool destructive = true, const QString& secondText = {},
                        std::function<void()> secondAction = {});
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
    bool NightVisionSaved() const { return m_settings.Settings().NightVision; }

    // The folder picker's accept action: adds the picked folders to FolderPath, turns subfolders off and scans.
    void ApplyPickedFolders(const QStringList& folders);
    // Starts a scan of FolderPath unless a scan or a stack runs; whether it started.
    bool ScanChosenFolders();

    // The frame list. Every row of the scan in path order (shown or not); the shown rows; one row per path.
    const std::vector<FrameRow*>& AllRows() const { return m_allRows; }
    BulkCollection<FrameRow*>& ShownRows() { return *m_rows; }
    BulkListModel* RowsModel() const;
    BulkListModel* SheetRowsModel() const;
    const std::vector<SheetRow>& SheetLines() const;
    FrameRow* RowOf(const QString& path) const;
    // The rows of light frames that could be read, in path order.
    std::vector<FrameRow*> LightRows() const;
    // Makes the row of a scanned frame: graded by itself, its manual verdict applied, placed in path order and,
    // when it passes the list's filters, among the shown rows. The first rejected frame is selected while nothing
    // is.
    FrameRow* InsertRow(FrameResult result);
    // One pass of the list's filters: the shown rows replaced at once, the summary written, the selection kept
    // (or moved to the first shown row).
    void ApplyFilter();
    // Forgets every row, the selection and the counts.
    void ClearResults();
    // Counts the rows, the good and the rejected frames.
    void RecountVerdicts();
    const ScreeningThresholds& Thresholds() const { return m_thresholds; }
    // The grading settings of the current thresholds and kinds of problem that reject.
    RuleSettings CurrentSettings() const;
    const NumberCulture& Culture() const { return m_culture; }
    // What the editor opened from this window is built with.
    SettingsSaver& Saver() { return m_settings; }
    const NightVision& Night() const { return m_night; }
    // The grid line that shows the row, or -1 when it is not shown.
    int SheetLineOf(const FrameRow* row) const;

    int FrameCount() const { return m_frameCount; }
    int GoodCount() const { return m_goodCount; }
    bool HasGood() const { return m_goodCount > 0; }
    int BadCount() const { return m_badCount; }
    bool HasRejected() const { return m_badCount > 0; }
    const QString& ResultSummary() const { return m_resultSummary; }
    bool ShowMoveActions() const { return m_hasResults && !m_viewerMode; }
    FrameRow* SelectedRow() const { return m_selectedRow; }
    void SetSelectedRow(FrameRow* row);
    bool HasSelection() const { return m_selectedRow != nullptr; }
    QString SelectedReasons() const;
    bool HasSelectedReasons() const { return !SelectedReasons().trimmed().isEmpty(); }
    QString SelectedReasonsBrief() const;
    QVariant SelectedReasonsFull() const;
    QString SelectedWarningsBrief() const;
    QVariant SelectedWarningsFull() const;
    bool ViewerMode() const { return m_viewerMode; }
    void SetViewerMode(bool on);
    VerdictFilter CurrentFilter() const { return m_verdictFilter; }
    void SetVerdictFilter(VerdictFilter filter);
    int VerdictFilterValue() const { return static_cast<int>(m_verdictFilter); }
    void SetVerdictFilterValue(int value);
    bool FilterAll() const { return m_verdictFilter == VerdictFilter::All; }
    bool FilterGood() const { return m_verdictFilter == VerdictFilter::Good; }
    bool FilterRejected() const { return m_verdictFilter == VerdictFilter::Rejected; }
    // "good" shows the good frames, "bad" the rejected ones, anything else all.
    Q_INVOKABLE void SetFilter(const QString& key);
    const QString& NameFilter() const { return m_nameFilter; }
    void SetNameFilter(const QString& text);
    ViewMode CurrentView() const { return m_viewMode; }
    void SetViewMode(ViewMode mode);
    int ViewModeValue() const { return static_cast<int>(m_viewMode); }
    void SetViewModeValue(int value);
    // "grid", "table", "report", "summary", "mosaics", "annotate", "stacks", "projects"; anything else the
    // single-frame view.
    Q_INVOKABLE void SetView(const QString& key);
    bool IsSingleView() const { return m_viewMode == ViewMode::Single; }
    bool IsGridView() const { return m_viewMode == ViewMode::Grid; }
    bool IsTableView() const { return m_viewMode == ViewMode::Table; }
    bool IsReportView() const { return m_viewMode == ViewMode::Report; }
    bool IsSummaryView() const { return m_viewMode == ViewMode::Summary; }
    int SheetColumns() const { return m_sheetColumns; }
    void SetSheetColumns(int columns);
    // The frame list's width; its splitter writes it. Not stored: every start begins at 460.
    double ListPaneWidth() const { return m_listPaneWidth; }
    void SetListPaneWidth(double width);
    const QString& ListCommon() const { return m_listCommon; }
    bool HasListCommon() const { return !m_listCommon.isEmpty(); }

    // The summary (built only while the Summary view is shown) and its order: a column key ("target", "frames",
    // "time", "action", "frees") and a direction.
    const std::optional<StorageSummary>& Storage() const { return m_storage; }
    void RefreshStorage();
    bool HasStorage() const { return m_storage.has_value(); }
    QString StorageHeadline() const { return m_storage ? m_storage->Headline() : QString(); }
    QString StorageDetail() const { return m_storage ? m_storage->Detail() : QString(); }
    QString MoveButtonText() const { return m_storage ? m_storage->MoveButtonText() : QString(); }
    bool HasFramesToMove() const;
    MovePolicy SummaryPolicy() const;
    // "all" moves every rejected frame, anything else the unusable ones only; stored in the settings.
    Q_INVOKABLE void SetSummaryMove(const QString& value);
    bool MovesUnusableOnly() const { return SummaryPolicy() == MovePolicy::UnusableOnly; }
    bool MovesWeakerAndUnusable() const { return SummaryPolicy() == MovePolicy::AllRejected; }
    // The groups in the chosen order: by label first, then stably by the sort column.
    std::vector<const SummaryGroup*> SummaryGroups() const;
    QVariantList SummaryGroupValues() const;
    // The same key again turns the direction; a new key sorts descending, "target" ascending.
    Q_INVOKABLE void SortSummary(const QString& key);
    QString SummaryTargetHeader() const { return SortHeader("target", "TARGET · FILTER"); }
    QString SummaryFramesHeader() const { return SortHeader("frames", "FRAMES"); }
    QString SummaryTimeHeader() const { return SortHeader("time", "GOOD TIME"); }
    QString SummaryFreesHeader() const { return SortHeader("frees", "FREES"); }
    QString SummaryActionHeader() const { return SortHeader("action", "ACTION"); }
    QString MoveRejectedLabel() const { return MoveLabel(m_badCount, "rejected"); }
    QString MoveGoodLabel() const { return MoveLabel(m_goodCount, "good"); }

    // "RA 05h 35m, Dec −05° 23′ · field 0.5° × 0.3° · 0.3″/px · north is up · 412 stars matched".
    static QString DescribeSolution(const PlateSolution& solution, const NumberCulture& culture);
    // Writes the selected frame's sky solution as a header-only FITS ".wcs" file (through "<path>.part") and says
    // so in the status line; an ordinary picture's rows run top-down, so its Y axis is turned round.
    Q_INVOKABLE void SaveWcsFile(const QString& path);

    // The header panel: the selected frame's cards, read on a background run (the newest request wins) only while
    // the panel is open and only when the frame changed; the filter matches keyword, value or comment.
    bool HeaderOpen() const { return m_headerOpen; }
    void SetHeaderOpen(bool open);
    Q_INVOKABLE void ToggleHeader() { SetHeaderOpen(!HeaderOpen()); }
    Command* ToggleHeaderCommand();
    bool DisplayPanelOpen() const { return m_displayPanelOpen; }
    void SetDisplayPanelOpen(bool open);
    Q_INVOKABLE void ToggleDisplayPanel() { SetDisplayPanelOpen(!DisplayPanelOpen()); }
    Command* ToggleDisplayPanelCommand();
    Q_INVOKABLE void ToggleInspector() { SetIsInspectorVisible(!IsInspectorVisible()); }
    Command* ToggleInspectorCommand();
    const QString& HeaderFilter() const { return m_headerFilter; }
    void SetHeaderFilter(const QString& filter);
    const QString& HeaderTitle() const { return m_headerTitle; }
    const std::vector<HeaderLine>& HeaderShownLines() const { return m_headerShown; }
    QVariantList HeaderShownValues() const;
    bool HasHeader() const { return !m_headerLines.empty(); }
    QString HeaderCountText() const;
    // The shown lines as text, each ended by CR LF.
    Q_INVOKABLE QString HeaderText() const;
    void RefreshHeader();
    // How many header reads were started, for the driver and the tests.
    int HeaderReadsStarted() const { return m_headerReadsStarted; }
    bool IsReadingHeader() const { return m_headerRead.IsBusy(); }
    // The FITS-viewer switch: registering or undoing runs in the background, one change at a time.
    bool FitsViewerDefault() const { return m_fitsViewerDefault; }
    const QString& FitsViewerNote() const { return m_fitsViewerNote; }
    bool CanSwitchFitsViewer() const;
    bool IsSwitchingFitsViewer() const { return m_fitsViewerRunning; }
    Q_INVOKABLE void ToggleFitsViewer();
    void RefreshFitsViewer();
    static QString FitsViewerHelp() { return "Double-clicking a FITS file opens it here."; }
    Command* ToggleFitsViewerCommand();

    // The settings window's switches: each stores its setting and saves at once.
    bool StackRejectOutliers() const;
    void SetStackRejectOutliers(bool on);
    bool StackKeep() const;
    void SetStackKeep(bool on);
    QString StackKeepText() const;
    int KeptRecentStacks() const;
    // Values of 0 or less are ignored; a new number prunes the temporary stacks to it in the background.
    void SetKeptRecentStacks(int count);
    static QVariantList KeptRecentStackChoices();
    bool StackFullResolution() const;
    void SetStackFullResolution(bool on);
    bool StackBuildUp() const;
    void SetStackBuildUp(bool on);
    // The stored choice counts only while a graphics card is found; unset, the card's presence decides.
    bool StackUseGpu() const;
    void SetStackUseGpu(bool on);
    bool HasGpuAccelerator() const { return m_gpuName.has_value(); }
    QString StackGpuLabel() const;
    // Looks for the graphics card on the pool (once); the switch shows when one is found.
    Q_INVOKABLE void ProbeGpuAccelerator();
    bool LoadStoredScansAtStart() const;
    void SetLoadStoredScansAtStart(bool on);
    // The temporary folder: the process's own (the user's choice or the system's) and its free space.
    const QString& TemporaryFolderText() const { return m_temporaryFolderText; }
    bool TemporaryFolderIsCustom() const;
    const QString& TemporaryFolderNote() const { return m_temporaryFolderNote; }
    Q_INVOKABLE void RefreshTemporaryFolder();
    // Moves the temporary folder there (empty: back to the system's) and stores it; a folder that cannot be used
    // is refused with its reason in the status line and the current folder stays.
    Q_INVOKABLE void SetTemporaryFolder(const QString& folder);
    // The outside programs' rows; each looks for its program when asked to refresh.
    StarNetAstroSetting* RcAstroSetting() const { return m_rcAstro; }
    const QString& RcAstroText() const { return m_rcAstro->Text(); }
    bool RcAstroIsCustom() const { return m_rcAstro->IsCustom(); }
    const QString& RcAstroNote() const { return m_rcAstro->Note(); }
    Q_INVOKABLE void RefreshRcAstroAsync() { m_rcAstro->RefreshAsync(); }
    Q_INVOKABLE void SetRcAstroPathAsync(const QString& path) { m_rcAstro->SetPathAsync(path); }
    StarNetAstroSetting* GraXpertSetting() const { return m_graXpert; }
    const QString& GraXpertText() const { return m_graXpert->Text(); }
    bool GraXpertIsCustom() const { return m_graXpert->IsCustom(); }
    const QString& GraXpertNote() const { return m_graXpert->Note(); }
    Q_INVOKABLE void RefreshGraXpertAsync() { m_graXpert->RefreshAsync(); }
    Q_INVOKABLE void SetGraXpertPathAsync(const QString& path) { m_graXpert->SetPathAsync(path); }
    StarNetAstroSetting* StarNetSetting() const { return m_starNet; }
    StarNetAstroSetting* DeepSnrSetting() const { return m_deepSnr; }
    // Which program removes stars and reduces noise: positions in the choice lists; negative values are ignored.
    int StarRemovalIndex() const;
    void SetStarRemovalIndex(int index);
    int NoiseReductionIndex() const;
    void SetNoiseReductionIndex(int index);
    static QStringList StarRemovalChoices();
    static QStringList NoiseReductionChoices();
    // The stored text of a position ("auto", "rcastro", "starnetastro") and back (anything else is "auto").
    static std::string TextOf(int choice);
    static int ChoiceOf(const std::string& text);

    // The preview: the selected frame read and drawn on a background run (the newest request wins: one render in
    // flight, one waiting, results of older requests dropped); a stretch change redraws the kept picture 40 ms after
    // the last change without reading the file again.
    void ShowPreview(FrameRow* row);
    // Shows the selected frame again 250 ms after the last call (a threshold change redraws its marks once).
    void SchedulePreviewRefresh();
    const QImage& Preview() const { return m_preview; }
    const QImage& HeroDisplay() const { return m_heroDisplay; }
    const QString& PreviewCaption() const { return m_previewCaption; }
    // The averaged star of the shown frame (its brightest measured stars, enlarged) and what its shape says.
    const QImage& StarProfile() const { return m_starProfile; }
    const QString& StarProfileCaption() const { return m_starProfileCaption; }
    // "Mean of 25 stars - round." and the frame's smear note; n = the stars stacked into the profile.
    static QString DescribeElongation(const FrameResult& result, int stars, const NumberCulture& culture);
    const std::optional<HistogramData>& Histogram() const { return m_histogram; }
    QString HistogramCaption() const;
    QString HistogramRangeText() const;
    // The histogram's marks as fractions of its linear axis (NaN without a histogram or a mark).
    double HistogramBlack() const;
    double HistogramMid() const;
    double HistogramWhite() const;
    double HistogramSky() const;
    // The histogram was made from the file's data, not from the picture on screen.
    bool HistogramHasFile() const;
    QString HistogramStretchedLabel() const;
    // The histogram of a picture on screen by its display bytes; none for a picture without pixels.
    static std::optional<HistogramData> PictureHistogram(const QImage& picture);
    // A stack on screen shows the histogram of its picture; a frame its own histogram again.
    void UpdateHistogramForPicture();
    // The star size and shape across the shown frame: nine region tiles (none when too few regions hold stars),
    // the star-size map with its diagnosis, and the caption under them.
    const std::vector<RegionTile>& RegionTiles() const { return m_regionTiles; }
    QVariantList RegionTileValues() const;
    const std::optional<FwhmMap>& FieldMap() const { return m_fieldMap; }
    QVariantMap FieldMapValues() const;
    const QString& OpticsCaption() const { return m_opticsCaption; }
    bool HasOptics() const;
    double StretchStrength() const { return m_stretch.Strength; }
    void SetStretchStrength(double value);
    double StretchBlack() const { return m_stretch.Black; }
    void SetStretchBlack(double value);
    double StretchWhite() const { return m_stretchWhite; }
    void SetStretchWhite(double slider);
    // The white slider "auto" again, or a white point fraction (0.001 to 1).
    Q_INVOKABLE void ResetStretch();
    StretchSetting CurrentStretch() const;
    bool StretchIsAuto() const;
    QString StretchStrengthText() const;
    QString StretchBlackText() const;
    QString StretchWhiteText() const;
    bool StretchAvailable() const;
    // Why the stretch controls do not act on what is shown; empty when they do.
    QString StretchNote() const;
    bool ShowWhiskers() const { return m_showWhiskers; }
    void SetShowWhiskers(bool on);
    bool ShowProfileStars() const { return m_showProfileStars; }
    void SetShowProfileStars(bool on);
    // The window plays the listed frames as a series; the viewer then shows playback pictures.
    bool IsPlaying() const { return m_isPlaying; }
    void SetIsPlaying(bool playing);
    // The value a slider goes back to on a double click, or none for a name without a default.
    std::optional<double> DefaultOf(const QString& name) const override;
    Q_INVOKABLE QVariant DefaultValueOf(const QString& name) const;
    bool FullResolution() const { return m_fullResolution; }
    void SetFullResolution(bool on);
    RenderOptions HeroOptions(int width) const;
    // "False|False|0.150|False|0.100/-2.80/1.0000": two pictures with equal signatures look alike.
    QString RenderSignature() const;
    // What the preview did, for the driver and the tests: renders asked for, rendered, and shown.
    struct PreviewCounters {
        int Requested = 0;
        int Rendered = 0;
        int Applied = 0;
        int Restretched = 0;
    };
    const PreviewCounters& PreviewCounts() const { return m_previewCounts; }
    // A drawing runs, or one waits for its moment (a restretch or a refresh after a threshold change).
    bool IsRenderingPreview() const {
        return m_previewRender.IsBusy() || m_restretchRender.IsBusy() ||
               (m_restretchTimer && m_restretchTimer->IsActive()) ||
               (m_previewRefreshTimer && m_previewRefreshTimer->IsActive());
    }

    // The reference frame: pinned from the shown picture, or the session's best frame, drawn with the same look.
    Q_INVOKABLE void SetReference();
    Q_INVOKABLE void ClearReference();
    Q_INVOKABLE void PinBest();
    FrameRow* BestInSession(const FrameRow* row) const;
    bool CanCompareWithBest() const;
    const QImage& ReferencePreview() const { return m_referencePreview; }
    const std::optional<std::string>& ReferencePath() const { return m_referencePath; }
    QString ReferencePathText() const { return QString::fromStdString(m_referencePath.value_or("")); }
    const QString& ReferenceLabel() const { return m_referenceLabel; }
    // Lays the reference's stars onto the shown frame's for blinking; the result text in BlinkAlignText.
    Q_INVOKABLE void AlignReference();
    const QString& BlinkAlignText() const { return m_blinkAlignText; }
    const std::optional<QTransform>& ReferenceAlign() const { return m_referenceAlign; }
    bool IsWorkingOnReference() const { return m_referenceRender.IsBusy() || m_alignRun.IsBusy(); }
    // The stars of a frame that was not measured, found in its pixels, with the frame's size.
    static std::tuple<std::vector<Star>, int, int> DetectStars(const std::string& path);
    // Frames whose stars are kept for blinking, the least recently used going first.
    static constexpr std::size_t StarCacheEntries = 300;
    const StarCache& Stars() const { return *m_starCache; }

    // Playback: display pictures at 1400 pixels of the shown rows, kept in a small cache filled ahead.
    void GetPlaybackFrame(FrameRow* row, std::function<void(QImage)> then);
    void PrefetchAround(FrameRow* row, int count);
    void StopPlaybackWork();
    const PlayCache& PlayPictures() const { return m_playCache; }
    // The thumbnail loader (none after shutdown), and the reference frame of each session whose thumbnails share
    // one stretch while SessionStretch is on.
    FrameImages* Thumbnails() const { return m_frameImages.get(); }
    void UpdateStretchReferences();
    // Forgets the rows' thumbnails and the playback pictures (after clearing the results).
    void ClearImageCaches();
    // Session key to its reference frame: the pinned frame where the session holds it, else its good measured frame
    // (any frame without an error when none is good) with the most stars, then the lowest sky, then the first.
    static std::map<std::string, std::string> StretchReferencesOf(std::span<FrameRow* const> rows,
                                                                  const std::optional<std::string>& pinned);
    bool IsPrefetching() const { return m_prefetching > 0; }

    // Files from the command line, a second start or a drop: TIFF files are for the editor, ordinary pictures are
    // read and measured as pictures (at most 60), frames are scanned with their folder and the opened ones selected.
    // The window is then in viewer mode. Refused with a status while a scan, a re-grade or an opening runs.
    Q_INVOKABLE void OpenFiles(const QStringList& files);
    void OpenPictures(const QStringList& pictures);
    bool IsOpening() const { return m_isOpening; }
    static constexpr int MaxOpenedPictures = 60;

    // Moving the rejected or good frames of the selected rail node: "Move 3 rejected frames from M31 · Ha…".
    bool HasSessionMove() const { return m_selectedSession != nullptr; }
    bool HasSessionRejected() const { return SessionCount("bad") > 0; }
    bool HasSessionGood() const { return SessionCount("good") > 0; }
    QString SessionMoveRejectedLabel() const { return SessionMoveLabel(SessionCount("bad"), "rejected"); }
    QString SessionMoveGoodLabel() const { return SessionMoveLabel(SessionCount("good"), "good"); }
    QString SessionMoveLabel(int count, const QString& word) const;
    Q_INVOKABLE void MoveSessionRejected() { OpenMove(SessionFramesFor("bad"), "rejected"); }
    Q_INVOKABLE void MoveSessionGood() { OpenMove(SessionFramesFor("good"), "good"); }

    // The summary's focus: the frame list shows only the frames picked from a summary line (its kept, weaker or
    // unusable frames, or all of them) until the focus is cleared or a rail node is chosen.
    void OpenSummaryPick(const SummaryPick& pick);
    // The pick of the line at this place of SummaryGroups: "kept", "weaker", "unusable", or empty for all.
    Q_INVOKABLE void OpenSummaryLine(int index, const QString& kind);
    Q_INVOKABLE void ClearFocus();
    Q_INVOKABLE void BackToSummary();
    bool HasFocus() const { return m_focus.has_value(); }
    const QString& FocusTitle() const { return m_focusTitle; }

    // The move panel. It opens with a fixed plan (the rows' paths and a kind word such as "rejected"), shows
    // where the first frame would go, and moves the files on a background run; moved rows leave the list.
    Q_INVOKABLE void MoveOut();
    // The group's frames to move, by its place in SummaryGroups.
    Q_INVOKABLE void MoveGroup(int index);
    Q_INVOKABLE void MoveRejected() { OpenMove(FramesFor("bad"), "rejected"); }
    Q_INVOKABLE void MoveGood() { OpenMove(FramesFor("good"), "good"); }
    void OpenMove(const std::vector<FrameRow*>& rows, const QString& kind);
    Q_INVOKABLE void CancelMove();
    Q_INVOKABLE void ConfirmMove();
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
    // What the last move did: each moved file's old and new path, and "<name>: <reason>" of each that was not.
    struct MoveReport {
        std::vector<std::pair<std::string, std::string>> Moved{};
        std::vector<QString> Failures{};
    };
    const MoveReport& LastMove() const { return m_lastMove; }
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

    Command* SetFilterCommand();
    Command* AnalyseCommand();
    Command* OpenNextStepCommand();
    Command* CloseNextStepsCommand();
    Command* HideNextStepsForGoodCommand();
    Command* DismissCopiesNoticeCommand();
    Command* DismissRigNoticeCommand();
    Command* DismissGapNoticeCommand();
    Command* ResetThresholdsCommand();
    Command* SaveProfileCommand();
    Command* ConfirmSaveProfileCommand();
    Command* CancelSaveProfileCommand();
    Command* DeleteProfileCommand();
    Command* LoadStoredScansCommand();
    Command* ForgetMissingScansCommand();
    Command* ForgetScanCacheCommand();
    Command* RescanCommand();
    Command* CancelCommand();
    Command* ClearScanCommand();
    Command* ApproveFrameCommand();
    Command* RejectFrameCommand();
    Command* ClearFrameVerdictCommand();
    Command* SetViewCommand();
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
    Command* SetSortCommand();
    Command* ToggleRailCommand();
    Command* ShowAllSessionsCommand();
    Command* ClearRailSearchCommand();
    Command* SetRailLayoutCommand();

    // The list's order. SortIndex is the list's column (a SortKey); in viewer mode the viewer's choice
    // (ViewerSortIndex into ViewerSortLabels) orders the list instead.
    SortKey Sort() const;
    RowOrder CurrentOrder() const;
    int SortIndex() const { return m_sortIndex; }
    void SetSortIndex(int key);
    bool SortDescending() const { return m_sortDescending; }
    void SetSortDescending(bool on);
    int ViewerSortIndex() const { return m_viewerSortIndex; }
    // A negative index is taken as 0.
    void SetViewerSortIndex(int index);
    // The list column that shows the sort mark, or -1 (a viewer order without a column).
    int ActiveSortIndex() const;
    static QStringList SortLabels();
    static QStringList ViewerSortLabels();
    static const std::vector<SortKey>& ViewerSortKeys();
    // Sorts by the key in the direction, with one filter pass; the same sort again does nothing.
    void SetSort(SortKey key, bool descending);
    // Filter passes run so far.
    int FilterPasses() const { return m_filterPasses; }

    // Sessions, the rail and the target corrections.
    const std::vector<SessionGroup*>& Sessions() const { return m_sessions; }
    bool HasSessions() const { return !m_sessions.empty(); }
    // Groups the light rows into sessions (the engine's session key with the row's target name) and rebuilds the
    // rail, keeping its folding and selection.
    void RebuildSessions();
    // Lays the rail out again. A fresh build folds a rail of more than 30 nodes to its top level (all open while
    // searching); otherwise every node keeps its folding by key. The selection follows its key, or its one session.
    void BuildRail(bool fresh);
    // Whether the session shows in the rail under the verdict filter: one frame of that verdict is enough.
    bool InRail(const SessionGroup& session) const;
    // Whether every word of the rail search is in the session's target, filter, night, label or folder.
    bool MatchesRailSearch(const SessionGroup& session) const;
    RailModel* RailItems() const { return m_rail; }
    RailNode* SelectedSession() const { return m_selectedSession; }
    void SetSelectedSession(RailNode* node);
    // The rows without error whose verdict is the text: of the selected node (none without one), or of all rows.
    int SessionCount(const QString& verdict) const;
    std::vector<FrameRow*> SessionFramesFor(const QString& verdict) const;
    std::vector<FrameRow*> FramesFor(const QString& verdict) const;
    // Selects the node of the key; whether there is one.
    bool SelectSessionByKey(const QString& key);
    Q_INVOKABLE void ShowAllSessions() { SetSelectedSession(nullptr); }
    bool ShowRail() const;
    bool ShowRailStrip() const;
    bool IsRailFolded() const;
    void SetIsRailFolded(bool folded);
    Q_INVOKABLE void ToggleRail() { SetIsRailFolded(!IsRailFolded()); }
    // "folders" or "targets".
    Q_INVOKABLE void SetRailLayout(const QString& layout);
    bool RailFoldersChecked() const { return RailShowsSessions() && !m_railByTarget; }
    bool RailTargetsChecked() const { return RailShowsSessions() && m_railByTarget; }
    const QString& RailSearch() const { return m_railSearch; }
    // The rail is laid out again 180 ms after the last change.
    void SetRailSearch(const QString& text);
    bool HasRailSearch() const { return !m_railSearch.trimmed().isEmpty(); }
    Q_INVOKABLE void ClearRailSearch() { SetRailSearch({}); }
    QString RailSearchHint() const;
    QString RailHint() const;
    // Projects: the rail's project mode, its cards (those the search keeps), the start page's cards and the notes on
    // the rail's target nodes.
    bool RailShowsProjects() const { return m_railShowsProjects; }
    bool RailShowsSessions() const { return !m_railShowsProjects; }
    BulkCollection<ProjectCard*>& RailProjects() { return *m_railProjects; }
    BulkListModel* RailProjectsModel() const { return m_railProjects; }
    bool HasRailProjects() const { return m_railProjects->Count() > 0; }
    BulkCollection<ProjectCard*>& StartProjects() { return *m_startProjects; }
    BulkListModel* StartProjectsModel() const { return m_startProjects; }
    bool ShowStartProjectsHint() const { return m_startProjects->Count() == 0; }
    bool IsLoadingProjects() const { return m_loadingProjects; }
    // Lists the projects on the pool; a call while a listing runs lists once more after it.
    void RefreshProjectsAsync();
    // The rail's cards: those whose name, title, detail or badge hold every word of the search.
    void ApplyProjectSearch();
    // The note of every target node of the rail.
    void RefreshRailProjects();
    const std::vector<TargetMapping*>& Targets() const { return m_targets; }
    QVariantList TargetList() const;
    bool HasTargets() const { return !m_targets.empty(); }
    // One mapping per OBJECT text of the light rows, its name from the user's corrections or else cleaned.
    void RebuildTargets();
    // Gives every light row the name its OBJECT text maps to.
    void ApplyTargets();
    // The rail's rename: every found name shown as `from` is shown as `to`; stored, applied, regrouped, graded.
    void RenameTarget(const QString& from, const QString& to);
    // Forgets the corrections of the found or shown name; its frames get the cleaned name again.
    void ResetTarget(const QString& name);

signals:
    // Asks the window to open the editor on a picture; the source is made off the UI thread.
    void EditorRequested(std::function<halvorn::app::EditorSource()> makeSource);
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
    void DisplayPanelOpenChanged();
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
    void HasResultsChanged();
    void IsRunningChanged();
    void RejectForChanged();
    void ProfilePromptChanged();
    void NoticesChanged();
    void NextStepsChanged();
    void IsCleaningCacheChanged();
    void IsListingChanged();
    void IsCancellingChanged();
    void IsBusyChanged();
    void IsRejudgingChanged();
    void ProgressChanged();
    void ScanHeadlineChanged();
    void ScanDetailChanged();
    void IsDirtyChanged();
    void FrameCountChanged();
    void GoodCountChanged();
    void BadCountChanged();
    void ResultSummaryChanged();
    void ShowMoveActionsChanged();
    void SelectedRowChanged();
    void HasSelectionChanged();
    void SelectedReasonsChanged();
    void ViewerModeChanged();
    void VerdictFilterChanged();
    void NameFilterChanged();
    void ViewModeChanged();
    void SheetColumnsChanged();
    void ListPaneWidthChanged();
    void ListCommonChanged();
    void StorageChanged();
    void SummaryGroupsChanged();
    void SummaryPolicyChanged();
    void MovePanelChanged();
    void IsMovingChanged();
    void FocusChanged();
    void SessionMoveChanged();
    void IsPlayingChanged();
    void HeaderChanged();
    void FitsViewerChanged();
    void SettingSwitchesChanged();
    void TemporaryFolderChanged();
    void RcAstroChanged();
    void GraXpertChanged();
    void ToolChoicesChanged();
    void PreviewChanged();
    void StretchChanged();
    void DisplaySwitchesChanged();
    void ReferenceChanged();
    // The window selects the rows of these files (several rows: a multiple selection).
    void FilesPicked(const QStringList& paths);
    void SortChanged();
    void SelectedSessionChanged();
    void SessionsChanged();
    void TargetsChanged();
    void RailShownChanged();
    void RailSearchChanged();
    void RailHintChanged();

private:
    // The selection changed: the header panel follows it.
    void OnSelectionShown();
    void ApplyHeaderFilter();
    void ClearPreview(const QString& caption);
    void ClearOptics(const QString& caption);
    void Restretch();
    void RefreshReference();
    void RenderReference(FrameRow* row, const QString& label);
    void SetBlinkAlign(const QString& text, std::optional<QTransform> matrix);
    // Selects the opened frames once their folder's scan ended, and says how many frames the folder holds.
    void FinishOpening();
    enum class MoveLayout { Subfolder, Tree, Flat };
    QString SortHeader(const QString& key, const QString& title) const;
    static QString MoveLabel(int count, const QString& word);
    void SetMoveLayout(MoveLayout layout);
    void RefreshMovePreview();
    bool InFocus(const FrameRow& row) const { return !m_focus || m_focus->contains(row.Result().Path); }
    // Forgets the focus without a filter pass; whether there was one.
    bool DropFocus();
    // Hides the panel, removes the moved rows and says what moved where.
    void FinishMove(MoveReport report);

    void StartCrashReports();
    // The stored temporary folder applied; one that cannot be used any more is forgotten and the system's serves.
    void InitTemporaryFolder();
    // The outside programs' rows, looking in these places (none: this process's PATH).
    void InitOutsidePrograms(const std::optional<ExternalApps::Roots>& roots);
    // A switch of the settings window: stored and saved when it changed.
    void StoreSwitch(bool AppSettings::*setting, bool on);
    void LoadProfiles();
    void ApplyProfile(const ScreeningProfile& profile);
    void ForgetOldScans();
    // Refreshes CacheSummary from the scan database, then runs the continuation (when given) on the UI thread.
    void RefreshCacheSummary(std::function<void()> then = {});
    void SetFlag(bool& field, bool value, void (MainViewModel::*changed)());
    void SetThreshold(double& field, double value, void (MainViewModel::*changed)());
    void CloseConfirmPrompt();
    void SetHasResults(bool on);
    void SetIsDirty(bool on);
    void SetCount(int& field, int value, void (MainViewModel::*changed)());
    void SetResultSummary(const QString& text);
    void UpdateListCommon();
    // After a verdict pass: new rows get their sessions, the verdict filter's rail follows, the counts refresh.
    void UpdateRailAfterVerdicts();
    void ClearSessions();
    void OnTargetMappingChanged(TargetMapping& mapping);
    // The name a found OBJECT text is shown as: the user's correction, else the cleaned name.
    QString CanonicalTarget(const QString& found) const;
    void StoreTargetOverride(const QString& found, const QString& name);
    // Stores and applies the corrections made by the function at once: one regrouping, one grading.
    void CorrectTargets(const std::function<bool()>& change);
    std::vector<SessionGroup*> RailSessions() const;
    // The rail's place: the selected node's key, its one session's key and the open nodes' keys. The place when
    // the list was cleared (a rescan) is taken up by the next rail that has one of those nodes.
    struct RailPlace {
        QString Selected;
        QString SelectedSession;
        std::set<QString> Expanded;
    };
    RailPlace CurrentRailPlace() const;
    void UpdateSelectedReasons();
    void ScheduleSheet();
    void BuildSheet();
    // Whether the row passes the verdict and name filters.
    bool Passes(const FrameRow& row) const;
    // "good", "bad", or "" when the verdict filter shows all.
    QString CurrentVerdictText() const;
    bool ApplyManualVerdict(FrameRow& row);
    bool StartScan(bool bypassStore);
    void OnListed(const std::shared_ptr<ScanRun>& run, Outcome<ScanListing> listed);
    void RememberRecent(const QString& folders, bool subfolders, std::size_t frames);
    void RefreshRecentFolders();
    void OnMeasured(const std::shared_ptr<ScanRun>& run, const Outcome<FrameScan::Result>& measured);
    void FinishScan(const std::shared_ptr<ScanRun>& run, bool cancelled, const QString& failure);
    void StopScan(const QString& message, bool isError);
    void SetRunning(bool running, bool listing, bool cancelling);
    void SetScanTexts(const QString& headline, const QString& detail);
    // The status line follows the scan card's headline.
    void ShowPhase();
    void ShowScanProgress();
    void SetProgressValue(double percent);
    void UpdateScanStatus(std::size_t done, std::size_t total);
    // Removes the rows of these paths from every list.
    void RemoveRows(const std::set<std::string>& paths);
    enum class PassKind { Streaming, Final, Rejudge };
    // Grades copies of the light frames against their sessions on the pool and publishes the outcome on the UI
    // thread, unless a later pass started or the results were cleared meanwhile; then runs the continuation.
    void StartVerdictPass(PassKind kind, std::function<void(bool published)> then);
    // Copies of the light frames a pass grades, the instance stamps of the records they were copied from (a row
    // made again since then keeps its newer record), and what they are graded against: the stored history of each
    // rig (kept alive here; the rows' own stored copies are left out) and, for a pass limited to some sessions, the
    // other frames, which it never writes.
    struct GradingSnapshot {
        std::vector<FrameResult> Copies;
        std::vector<std::uint64_t> Sources;
        std::shared_ptr<const MeasuredHistory> History;
        std::set<std::string> RowPaths;
        std::vector<const FrameResult*> References;

        // Grades the copies against their sessions, the references and the history.
        void Grade(const RuleSettings& settings, const NumberCulture& culture);
    };
    // Every light frame, or only those of the given sessions (the others then become references, read in place:
    // such a pass runs on the UI thread).
    GradingSnapshot GradingCopies(const std::set<std::string>& sessions = {}) const;
    // The session key a pass grades the row's frame under: its record with the target the row shows.
    static std::string SessionKeyOf(const FrameRow& row);
    void ShowVerdicts(const GradingSnapshot& graded);
    // Loads each rig's stored measurements from the scan database (the history sessions are graded against),
    // then runs the continuation on the UI thread.
    void LoadRigHistory(std::function<void()> then);
    // The stored frames just made rows: graded against their sessions and shown.
    void ShowStoredScans();
    void RunRejudge();
    void OnThresholdChanged();
    void MarkCustomPreset();
    void SelectCustomProfile();
    void SetProfilePrompt(bool visible, const QString& error);
    void SetIsCleaningCache(bool on);
    void SelectFirstRejectedOrFirst();
    void SetNextSteps(bool visible, bool pulse);

    SettingsSaver m_settings;
    std::unique_ptr<ScanCache> m_scanCache;
    const NightVision& m_night;
    FrameFiles m_frameFiles;
    AsyncRunner m_runner;
    CommandCache m_commands;
    FolderPickerViewModel* m_folderPicker = nullptr;
    NumberCulture m_culture;
    FrameRowLook m_look;
    BulkCollection<FrameRow*>* m_rows = nullptr;
    BulkCollection<SheetRow>* m_sheetRows = nullptr;
    std::vector<FrameRow*> m_allRows; // path order; the rows are children of this object
    // The stored measurements of each rig, replaced as a whole; the history every pass grades against.
    std::shared_ptr<const MeasuredHistory> m_rigHistory = std::make_shared<const MeasuredHistory>();
    // The list's multi-selection as the view hands it in; a manual verdict on one of them applies to all.
    std::vector<FrameRow*> m_selectedRows;
    // The user's own verdicts by frame path ("good" or "bad"), kept for the run only.
    std::map<std::string, std::string> m_manualVerdicts;
    bool m_hasResults = false;
    bool m_isDirty = false;
    int m_frameCount = 0;
    int m_goodCount = 0;
    int m_badCount = 0;
    QString m_resultSummary;
    FrameRow* m_selectedRow = nullptr;
    bool m_viewerMode = false;
    VerdictFilter m_verdictFilter = VerdictFilter::All;
    QString m_nameFilter;
    ViewMode m_viewMode = ViewMode::Single;
    int m_sheetColumns = 4;
    double m_listPaneWidth = 460;
    bool m_sheetPending = false;
    QString m_listCommon;
    int m_sortIndex = 0;
    bool m_sortDescending = false;
    int m_viewerSortIndex = 0;
    bool m_settingSort = false;
    int m_filterPasses = 0;
    std::vector<SessionGroup*> m_sessions;     // by key; children of this object
    std::vector<SessionGroup*> m_railSessions; // those the last rail build showed
    RailModel* m_rail = nullptr;
    RailNode* m_selectedSession = nullptr;
    QString m_railSearch;
    int m_railSearchSerial = 0;
    std::unique_ptr<UiTimer> m_railSearchTimer;
    std::vector<TargetMapping*> m_targets;
    bool m_applyingTargets = false;
    std::optional<RailPlace> m_clearedRailPlace;
    ProjectLister m_listProjects;
    std::vector<ProjectListing> m_projects;
    std::vector<ProjectCard*> m_projectCards;
    BulkCollection<ProjectCard*>* m_railProjects = nullptr;
    BulkCollection<ProjectCard*>* m_startProjects = nullptr;
    bool m_railShowsProjects = false;
    bool m_loadingProjects = false;
    bool m_loadProjectsAgain = false;
    QString m_projectsFolder;

    std::shared_ptr<ScanRun> m_run; // the running scan, or the last one
    int m_scanGeneration = 0;
    int m_resultsGeneration = 0; // raised by ClearResults: late results and passes never land in a new list
    int m_passSerial = 0;        // only the latest pass publishes
    std::unique_ptr<UiTimer> m_drainTimer;
    bool m_isRunning = false;
    // Whether a scan runs, for the memory trim's check on its own thread (which may come after this object).
    std::shared_ptr<std::atomic<bool>> m_scanning = std::make_shared<std::atomic<bool>>(false);
    bool m_isListing = false;
    bool m_isCancelling = false;
    double m_progress = 0;
    QString m_scanHeadline;
    QString m_scanDetail;
    std::chrono::steady_clock::time_point m_scanStarted{};
    std::deque<std::pair<std::size_t, std::chrono::steady_clock::time_point>> m_rateSamples;
    bool m_streamingPass = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastPassEnd;
    std::chrono::milliseconds m_passGap{400};
    QString m_lastScanFolders;
    bool m_lastScanSubfolders = false;
    bool m_isRejudging = false;
    std::optional<bool> m_scanAfterRejudge; // a scan asked for during a re-grade, and whether it bypasses the store
    bool m_rejudgeAgain = false;
    bool m_thresholdDrag = false;    // a threshold slider is being dragged
    bool m_rejudgeAfterDrag = false; // a threshold changed during the drag
    bool m_applyingProfile = false;
    ScanCounters m_counters;
    bool m_storeErrorShown = false;
    bool m_profileNameVisible = false;
    QString m_profileNameInput;
    QString m_profileNameError;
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
    bool m_isCleaningCache = false;
    bool m_loadingStored = false;
    bool m_nextStepsVisible = false;
    bool m_viewsPulse = false;
    QString m_nextStepsText;

    QString m_folderPath;
    bool m_scanSubfolders = true;
    bool m_calculateMetrics = false;
    QString m_status = FirstStatus;
    bool m_isError = false;
    QString m_cacheSummary;
    QVariantList m_recentFolders;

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

    std::optional<StorageSummary> m_storage;
    QString m_summarySort = "frees";
    bool m_summaryDescending = true;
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
    MoveReport m_lastMove;
    std::optional<std::set<std::string>> m_focus; // the paths of the picked frames
    QString m_focusTitle;

    std::filesystem::path m_programPath;
    LatestWins<std::vector<HeaderCard>> m_headerRead{m_runner};
    bool m_headerOpen = false;
    bool m_displayPanelOpen = true;
    QString m_headerFilter;
    QString m_headerTitle;
    std::vector<HeaderLine> m_headerLines;
    std::vector<HeaderLine> m_headerShown;
    std::optional<std::string> m_headerPath; // the file the lines were read from; none after a failed read
    int m_headerReadsStarted = 0;
    bool m_fitsViewerDefault = false;
    QString m_fitsViewerNote;
    bool m_fitsViewerRunning = false;
    std::optional<std::string> m_gpuName; // the graphics card's name; none until one is found
    bool m_gpuProbed = false;
    GpuHandOff* m_gpu = nullptr;
    QString m_temporaryFolderText;
    QString m_temporaryFolderNote;
    bool m_temporaryFolderCustom = false;
    StarNetAstroSetting* m_rcAstro = nullptr;
    StarNetAstroSetting* m_graXpert = nullptr;
    StarNetAstroSetting* m_starNet = nullptr;
    StarNetAstroSetting* m_deepSnr = nullptr;

    struct Rendered; // a drawn frame with what is kept of it
    LatestWins<std::shared_ptr<Rendered>> m_previewRender{m_runner};
    LatestWins<std::shared_ptr<Rendered>> m_restretchRender{m_runner};
    LatestWins<QImage> m_referenceRender{m_runner};
    struct Alignment;
    LatestWins<std::shared_ptr<Alignment>> m_alignRun{m_runner};
    std::unique_ptr<UiTimer> m_restretchTimer;
    std::unique_ptr<UiTimer> m_previewRefreshTimer;
    QImage m_preview;
    QImage m_heroDisplay;
    QString m_previewCaption;
    QImage m_starProfile;
    QString m_starProfileCaption;
    std::optional<HistogramData> m_histogram;
    std::vector<RegionTile> m_regionTiles;
    std::optional<FwhmMap> m_fieldMap;
    QString m_opticsCaption;
    std::function<void(std::function<bool()>, std::chrono::milliseconds)> m_trimMemory;
    std::shared_ptr<const Rendered> m_kept; // the frame last shown, for redrawing it with another stretch
    StretchSetting m_stretch{};
    double m_stretchWhite = 1;
    bool m_resettingStretch = false;
    bool m_showWhiskers = false;
    bool m_showProfileStars = false;
    bool m_fullResolution = false;
    bool m_isPlaying = false;
    int m_previewGeneration = 0; // raised by every ShowPreview: an older playback picture is not shown
    PreviewCounters m_previewCounts;
    QImage m_referencePreview;
    std::optional<std::string> m_referencePath;
    std::optional<std::string> m_pinning; // the best frame being drawn to become the reference
    QString m_referenceSignature;
    QString m_referenceLabel;
    QString m_blinkAlignText;
    std::optional<QTransform> m_referenceAlign;
    PlayCache m_playCache;
    std::shared_ptr<std::stop_source> m_prefetch;
    int m_prefetching = 0;
    std::unique_ptr<FrameImages> m_frameImages;
    std::shared_ptr<StarCache> m_starCache = std::make_shared<StarCache>(StarCacheEntries);
    bool m_isOpening = false;
    // Opened frames waiting for their folder's scan: the files, in the order given.
    std::optional<QStringList> m_openedFrames;
    QMetaObject::Connection m_openedScanEnd;
};

} // namespace halvorn::app
