#pragma once

#include "viewmodels/common/BulkCollection.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/editor/DenoiseSettings.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/workflow/RunCarouselCard.h"
#include "viewmodels/workflow/RunCarouselLayout.h"
#include "viewmodels/workflow/RunChannel.h"
#include "viewmodels/workflow/StepView.h"
#include "viewmodels/workflow/WorkflowGraphLayout.h"
#include "viewmodels/workflow/WorkflowItem.h"
#include "viewmodels/workflow/WorkflowSetup.h"
#include "workflow/recipes/WorkflowFile.h"
#include "workflow/reviews/ReviewSession.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <map>

#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
struct CropOptions;
struct MosaicOptions;
struct NumberCulture;
class WorkPicture;
}

namespace halvorn::app {

struct MosaicSetup;


class PauseGate;
class BlendStep;
class NarrowbandTuneStep;
class StarStretchStep;
class ColourInputStep;
class ColorCalibrationStep;
class StarRemovalStep;
class SharpenSettings;
class GradientStep;
class MosaicStitchSettings;
class CropStep;

// The workflow window's model: the workflows proposed for one target, the chosen workflow and step, the step
// panel's texts, and the run: the engine runs on a long background run, its events and pauses come back in order
// through one channel, and a pause waits on a gate the UI thread answers (it never blocks on the run). Disposed
// once when the window has closed: the run is cancelled, a waiting pause is answered "stop", and every workflow is
// cleared and the scratch folder deleted as soon as no run uses them any more.
//
// The step panel mirrors the chosen step: LoadNodePanel copies it into the panel's properties under a loading
// guard, and every edit stores a new options record in the step (never one changed in place), refreshes through
// Changed and tells a review open at a pause. The panel's values share one notification, NodePanelChanged; their
// setters store and notify only a different value and run their hook in between. While a run goes on and is not
// paused, the runner reads the steps, so an edit is refused there and the panel shows the step as stored.
class WorkflowViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QVariantList Items READ ItemList CONSTANT)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SelectIndex NOTIFY SelectedItemChanged)
    Q_PROPERTY(QString ChosenTitle READ ChosenTitle NOTIFY SelectedItemChanged)
    Q_PROPERTY(QString SettingsFileName READ SettingsFileName NOTIFY SelectedItemChanged)
    Q_PROPERTY(QString SelectedNodeId READ SelectedNodeIdText WRITE SetSelectedNodeIdText NOTIFY SelectedNodeIdChanged)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(QString SkipsNote READ SkipsNote NOTIFY GraphChanged)
    Q_PROPERTY(bool StatusIsError READ StatusIsError NOTIFY StatusIsErrorChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(bool ProgressKnown READ ProgressKnown NOTIFY ProgressKnownChanged)
    Q_PROPERTY(QString RunningStep READ RunningStep NOTIFY RunningStepChanged)
    Q_PROPERTY(bool Busy READ Busy NOTIFY BusyChanged)
    Q_PROPERTY(bool Idle READ Idle NOTIFY IdleChanged)
    Q_PROPERTY(bool Paused READ Paused NOTIFY PausedChanged)
    Q_PROPERTY(bool CanCancel READ CanCancel NOTIFY CanCancelChanged)
    Q_PROPERTY(bool CanRunSelected READ CanRunSelected NOTIFY CanRunSelectedChanged)
    Q_PROPERTY(bool CanSkipStep READ CanSkipStep NOTIFY CanSkipStepChanged)
    Q_PROPERTY(bool ResultReady READ ResultReady NOTIFY ResultReadyChanged)
    Q_PROPERTY(bool CanOpenEditor READ CanOpenEditor NOTIFY CanOpenEditorChanged)
    Q_PROPERTY(bool OpeningEditor READ OpeningEditor WRITE SetOpeningEditor NOTIFY OpeningEditorChanged)
    Q_PROPERTY(QString NodeTitle READ NodeTitle NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeKindText READ NodeKindText NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeWhy READ NodeWhy NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeStateText READ NodeStateText NOTIFY NodePanelChanged)
    Q_PROPERTY(QString NodeNote READ NodeNote NOTIFY NodePanelChanged)
    Q_PROPERTY(bool HasNodeNote READ HasNodeNote NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodeOptional READ NodeOptional NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodeEnabled READ NodeEnabled WRITE SetNodeEnabled NOTIFY NodePanelChanged)
    Q_PROPERTY(QImage NodeThumb READ NodeThumb NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodeHasReview READ NodeHasReview NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodePause READ NodePause WRITE SetNodePause NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodeCanPauseAfter READ NodeCanPauseAfter NOTIFY NodePanelChanged)
    Q_PROPERTY(bool NodePauseAfter READ NodePauseAfter WRITE SetNodePauseAfter NOTIFY NodePanelChanged)
    Q_PROPERTY(bool CanEdit READ CanEdit NOTIFY CanEditChanged)
    // The chosen step's editor: the model of its kind (its options record), none for a step without one.
    Q_PROPERTY(QString StepEditorKind READ StepEditorKind NOTIFY StepEditorKindChanged)
    Q_PROPERTY(QObject* StepEditor READ StepEditor NOTIFY StepEditorChanged)
    // The mosaic stitch editor: shown from the selected stitch step, written into every one.
    Q_PROPERTY(bool CanFineTuneMosaicStep READ CanFineTuneMosaicStep NOTIFY NodePanelChanged)
    // The crop step's editor, also while another step is chosen: the review pane frames its box.
    Q_PROPERTY(QObject* Crop READ CropObject CONSTANT)
    // The review pane of a pause before a step with a review.
    Q_PROPERTY(bool ShowReviewPane READ ShowReviewPane NOTIFY ReviewChanged)
    Q_PROPERTY(QImage ReviewShown READ ReviewShown NOTIFY ReviewChanged)
    Q_PROPERTY(QImage ReviewCrop READ ReviewCrop NOTIFY ReviewChanged)
    Q_PROPERTY(QRectF ReviewCropRect READ ReviewCropRect NOTIFY ReviewChanged)
    Q_PROPERTY(int ReviewWidth READ ReviewWidth NOTIFY ReviewChanged)
    Q_PROPERTY(int ReviewHeight READ ReviewHeight NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewLive READ ReviewLive NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewBusy READ ReviewBusy NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewStale READ ReviewStale NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewUpdating READ ReviewUpdating NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewFullSize READ ReviewFullSize NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewHasBackground READ ReviewHasBackground NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewShowBackground READ ReviewShowBackground WRITE SetReviewShowBackground NOTIFY ReviewChanged)
    Q_PROPERTY(bool ShowBefore READ ShowBefore WRITE SetShowBefore NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewIsBefore READ ReviewIsBefore NOTIFY ReviewChanged)
    Q_PROPERTY(bool ReviewIsAfter READ ReviewIsAfter NOTIFY ReviewChanged)
    Q_PROPERTY(QString ReviewNote READ ReviewNote NOTIFY ReviewChanged)
    Q_PROPERTY(QString ReviewHeaderText READ ReviewHeaderText NOTIFY NodePanelChanged)
    Q_PROPERTY(QVariantList StepCards READ StepCards NOTIFY StepCardsChanged)
    Q_PROPERTY(halvorn::app::BulkListModel* Carousel READ CarouselModel CONSTANT)

public:
    WorkflowViewModel(WorkflowSetup setup, ViewModelServices services, QObject* parent = nullptr);
    ~WorkflowViewModel() override;

    QString Title() const { return QString::fromStdString(m_setup.Target); }
    const std::vector<WorkflowItem>& Items() const { return m_items; }
    QVariantList ItemList() const;
    // The chosen workflow's steps as the window's cards show them, in order: Id, Title, Why, StateText,
    // StateColour, Optional, Enabled, Selected.
    QVariantList StepCards() const;
    const std::optional<WorkflowItem>& SelectedItem() const { return m_selected; }
    int SelectedIndex() const;
    // The chosen workflow's title over its graph; empty without one.
    QString ChosenTitle() const;
    // The name "Save…" proposes: the chosen workflow's title (else "workflow") with every blank and "+" made "_",
    // and ".vdflow"; other characters are left to the dialog.
    QString SettingsFileName() const;
    const std::optional<std::string>& SelectedNodeId() const { return m_selectedNodeId; }
    QString SelectedNodeIdText() const { return QString::fromStdString(m_selectedNodeId.value_or("")); }
    // The chosen step of the chosen workflow, or null.
    const WorkNode* Node() const;
    const QString& Status() const { return m_status; }
    bool StatusIsError() const { return m_statusIsError; }
    // The steps a run of the chosen workflow to its result will pass over because their outside program cannot
    // run here (switched on, optional, in the workflow order), and why, one line each; empty when there are none.
    QString SkipsNote() const;
    double Progress() const { return m_progress; }
    bool ProgressKnown() const { return m_progressKnown; }
    const QString& RunningStep() const { return m_runningStep; }
    bool Busy() const { return m_busy; }
    bool Idle() const { return !m_busy; }
    bool Paused() const { return m_paused; }
    bool CanCancel() const { return m_busy && !m_paused; }
    bool CanRunSelected() const { return Node() != nullptr && !m_busy; }
    bool CanSkipStep() const;
    bool ResultReady() const;
    // The result step's outputs as an identity: the same exactly when the result was not made again.
    const void* ResultStamp() const;
    // Idle with a chosen workflow whose result is fresh, was made before (the stale steps run first), or needs only
    // its own step run.
    bool CanOpenEditor() const;
    bool OpeningEditor() const { return m_openingEditor; }
    void SetOpeningEditor(bool opening);
    const QString& NodeTitle() const { return m_nodeTitle; }
    const QString& NodeKindText() const { return m_nodeKindText; }
    const QString& NodeWhy() const { return m_nodeWhy; }
    const QString& NodeStateText() const { return m_nodeStateText; }
    const QString& NodeNote() const { return m_nodeNote; }
    bool HasNodeNote() const { return !m_nodeNote.isEmpty(); }
    bool NodeOptional() const { return m_nodeOptional; }
    bool NodeEnabled() const { return m_nodeEnabled; }
    bool NodeHasReview() const { return m_nodeHasReview; }
    // The thumbnail of the chosen step's main output (its first when it has no "main"); none before it ran.
    const QImage& NodeThumb() const { return m_nodeThumb; }
    // The same of any step, as the graph's cards show it.
    QImage ThumbnailOf(const std::string& id) const;
    Q_INVOKABLE QImage CardThumb(const QString& id) const { return ThumbnailOf(id.toStdString()); }
    bool NodePause() const { return m_nodePause; }
    bool NodeCanPauseAfter() const { return m_nodeCanPauseAfter; }
    bool NodePauseAfter() const { return m_nodePauseAfter; }
    void SetNodeEnabled(bool on);
    void SetNodePause(bool on);
    void SetNodePauseAfter(bool on);
    // The steps may be written: no run goes on, or it waits at a pause.
    bool CanEdit() const { return StepsReadable(); }

    // The editors of the step kinds, one each, made with the model; the chosen step's is its StepEditor.
    struct StepEditors {
        BlendStep* Blend = nullptr;
        NarrowbandTuneStep* NarrowbandTune = nullptr;
        StarStretchStep* StarStretch = nullptr;
        ColourInputStep* ColourInput = nullptr;
        ColorCalibrationStep* ColorCalibration = nullptr;
        StarRemovalStep* StarRemoval = nullptr;
        // The editor's own sharpening and noise reduction settings; the gradient's are those of GradientStep; the
        // stitch's the mosaic window's own.
        SharpenSettings* Blur = nullptr;
        GradientStep* Gradient = nullptr;
        DenoiseSettings* Denoise = nullptr;
        MosaicStitchSettings* MosaicStitch = nullptr;
        CropStep* Crop = nullptr;

        // Each kind's editor after its kind's name, in the order of the step panel.
        std::vector<std::pair<QString, QObject*>> All() const;
    };
    // The editor types of the step kinds after the kinds' names, in the same order.
    static std::vector<std::pair<QString, const QMetaObject*>> StepEditorTypes();
    const StepEditors& Editors() const { return m_editors; }
    // The chosen step's editor kind ("Blur", "StarRemoval", "Gradient", "Denoise", "ColourInput",
    // "ColorCalibration", "Blend", "NarrowbandSmooth", "StarStretch", "Crop", "MosaicStitch"), empty for none.
    const QString& StepEditorKind() const { return m_stepEditorKind; }
    QObject* StepEditor() const { return m_stepEditor; }
    // The selected stitch step holds a stitched result with warped panels the mosaic window can trim.
    bool CanFineTuneMosaicStep() const;
    // The selected stitch step's mosaic for the stitcher's fine-tune mode, or none. Its write-back replaces the
    // step's picture in place, says so in the status line and, made with `continueOnApply` at a pause, goes on.
    std::optional<MosaicSetup> CreateMosaicFineTuneSetup(bool continueOnApply);
    // The step panel's "Fine-tune panels in real time…": asks the window for the stitcher (continuing on apply
    // while paused).
    Q_INVOKABLE void FineTuneMosaicStep();
    // What Continue runs first while a fine-tune stitcher is open: its hand-back, then `then`.
    using FineTuneApply = std::function<void(std::function<void()> then)>;
    void SetPendingFineTune(FineTuneApply apply) { m_pendingFineTune = std::move(apply); }
    bool HasPendingFineTune() const { return static_cast<bool>(m_pendingFineTune); }
    DenoiseSettings& Denoise() { return *m_editors.Denoise; }

    CropStep& Crop() const { return *m_editors.Crop; }
    QObject* CropObject() const;
    // Runs what the crop step needs and pauses before it, so the box is framed on the picture.
    Q_INVOKABLE void AdjustCropStep();

    // The chosen step's options as the model was built, or none.
    const StepOptions* InitialOptions() const;
    // A number in a display pattern ("0.00", "P0", "+0.0;-0.0;0.0"), in the user's culture.
    Q_INVOKABLE QString FormatLike(double value, const QString& pattern) const;
    // Switches the heavy outside-tool steps (and the star stretch and line-up) off, or every optional step on.
    Q_INVOKABLE void ApplyFastMode();
    Q_INVOKABLE void ApplyFullPipeline();
    // The review pane: shown from the start of a pause before a step with a review to its end.
    bool ShowReviewPane() const { return m_showReviewPane; }
    const QImage& ReviewAfter() const { return m_reviewAfter; }
    const QImage& ReviewBefore() const { return m_reviewBefore; }
    QImage ReviewShown() const { return m_showBefore && !m_reviewBefore.isNull() ? m_reviewBefore : m_reviewAfter; }
    const QImage& ReviewCrop() const { return m_reviewCrop; }
    QRectF ReviewCropRect() const { return m_reviewCropRect; }
    int ReviewWidth() const;
    int ReviewHeight() const;
    bool ReviewLive() const { return m_reviewLive; }
    bool ReviewBusy() const { return m_reviewBusy; }
    bool ReviewStale() const { return m_reviewStale; }
    bool ReviewUpdating() const { return m_reviewUpdating; }
    bool ReviewFullSize() const { return m_reviewFullSize; }
    bool ReviewHasBackground() const { return m_reviewHasBackground; }
    bool ReviewShowBackground() const { return m_reviewShowBackground; }
    void SetReviewShowBackground(bool on);
    bool ShowBefore() const { return m_showBefore; }
    void SetShowBefore(bool on);
    bool ReviewIsBefore() const { return m_showBefore && !m_reviewBefore.isNull() && !m_reviewAfter.isNull(); }
    bool ReviewIsAfter() const { return !m_showBefore && !m_reviewBefore.isNull() && !m_reviewAfter.isNull(); }
    const QString& ReviewNote() const { return m_reviewNote; }
    QString ReviewHeaderText() const;
    // A preview or a full-size window is being made, or the review is being prepared.
    bool ReviewWorking() const { return m_reviewPreparing || m_renderRunning || m_windowRunning || m_viewTimer->IsActive(); }
    // The previews again with the present settings ("Update preview").
    Q_INVOKABLE void UpdatePreview();
    // The canvas's view changed: the part of the picture in view (picture pixels) and its zoom.
    Q_INVOKABLE void ReviewViewChanged(const QRectF& view, double zoom);
    bool NeedsWindow() const;
    bool ViewExceedsWindowLimit() const;
    // The window of the full-size picture to render for a view: widened by 15 % each way, clipped to the picture,
    // at most 4,000,000 pixels (shrunk about its centre), whole pixels, at least 16 a side.
    static QRect WindowRect(const QRectF& view, int fullWidth, int fullHeight);
    struct ReviewCounters {
        int Prepares = 0;
        int Renders = 0;
        int Windows = 0;
        int WindowsDropped = 0;
        double LastRenderMs = 0;
        double SessionRenderMs = 0;
    };
    const ReviewCounters& Counters() const { return m_counters; }

    // Settings records stored by the editors since the model was made.
    int Writes() const { return m_writes; }
    const std::filesystem::path& TemporaryDirectory() const { return m_setup.TemporaryDirectory; }
    bool Disposed() const { return m_disposed; }
    // What the window shows of the chosen workflow's steps, in their order.
    const std::vector<StepView>& Steps() const { return m_views; }
    const StepView* ViewOf(const std::string& id) const;
    // The chosen workflow's graph laid out for that room (none: one lane at full size).
    WorkflowGraphLayout GraphLayoutFor(double fitWidth, double fitHeight) const;
    // The same for the window: Scale, Width, Height, Lanes [{X, Y, Width, Height}], Edges [{Points [x, y, ...],
    // Port, Reference}], Cards [{Id, Number, X, Y, Title, Why, StateText, StateColour, Accent, Optional, Enabled,
    // Selected, Running, Members [{Id, Word, StateText, StateColour, Enabled, Shown}]}].
    Q_INVOKABLE QVariantMap GraphFor(double fitWidth, double fitHeight) const;
    // The run carousel's cards now, the running step's clock counted on the steady clock.
    std::vector<RunCarouselLayout::Card> CarouselCards();
    // The same for the window, one RunCarouselCard per line as "item": a card keeps its line (and the window its
    // delegate) while its step stays in the run, so that it slides to its new place.
    BulkListModel* CarouselModel() const { return m_carouselCards; }
    // Progress events with a fraction strictly between 0 and 1 that reached the model.
    int ProgressUpdates() const { return m_progressUpdates; }

    void Select(const WorkflowItem& item);
    void SelectIndex(int index);
    void SetSelectedNodeId(std::optional<std::string> id);
    void SetSelectedNodeIdText(const QString& id);
    void SetStatus(const QString& text, bool isError);
    // The common refresh after the chosen workflow's steps or their states changed.
    void Changed();

    // Writes the chosen workflow's settings file (a path or a file URL); the status line tells how it went.
    Q_INVOKABLE void SaveSettings(const QString& path);
    // Reads a settings file (on the pool) into the workflow of its kind, which becomes the chosen one; refused
    // while busy or while another file is being read.
    Q_INVOKABLE void LoadSettings(const QString& path);
    bool LoadingSettings() const { return m_loadingSettings; }
    // The fresh result as the editor opens it: its planes read on the pool (from the cache files), the source made
    // on the UI thread and handed to done; none when there is no fresh result or it could not be read (the status
    // line then says why).
    void EditorSourceAsync(std::function<void(std::optional<EditorSource>)> done);
    Q_INVOKABLE void RunAll();
    Q_INVOKABLE void RunSelected();
    // Runs the chosen workflow up to a step; one run at a time.
    void Run(const std::string& targetId, bool reviewTarget);
    Q_INVOKABLE void Continue();
    Q_INVOKABLE void SkipStep();
    Q_INVOKABLE void StopHere();
    Q_INVOKABLE void Cancel();
    // The graph's "use" switch of an optional step.
    Q_INVOKABLE void Toggle(const QString& id);
    // Switches a step on or off with the steps that only make sense with it; refreshes nothing.
    void SetNodeEnabledWithDependents(WorkNode& node, bool on);
    Q_INVOKABLE void Dispose();

signals:
    void SelectedItemChanged();
    void SelectedNodeIdChanged();
    void StatusChanged();
    void StatusIsErrorChanged();
    void ProgressChanged();
    void ProgressKnownChanged();
    void RunningStepChanged();
    void BusyChanged();
    void IdleChanged();
    void PausedChanged();
    void CanCancelChanged();
    void CanRunSelectedChanged();
    void CanSkipStepChanged();
    void ResultReadyChanged();
    void CanOpenEditorChanged();
    void OpeningEditorChanged();
    void NodePanelChanged();
    void StepEditorKindChanged();
    void StepEditorChanged();
    void CanEditChanged();
    void ReviewChanged();
    // An edit at a pause that a review shows should reach it.
    void ReviewSettingsChanged();
    void StepCardsChanged();
    void GraphChanged();
    // Each event of a running step as it reached the model: its id, state name, fraction and text.
    void StepEventArrived(const QString& nodeId, const QString& state, double fraction, const QString& text);
    // A run ended, in any way (after Busy went false).
    void RunEnded();
    // The stitcher is to open on the selected stitch step's mosaic (a pause after the step, or the button).
    void MosaicFineTuneRequested(bool continueOnApply);

private:
    // The carousel's lines brought to its cards now: for every change of a step, a progress and each clock tick.
    void RefreshCarousel();
    struct ActiveRun;
    void SetBusy(bool busy);
    void SetPaused(bool paused);
    void SetProgress(double progress, bool known);
    void SetRunningStep(const QString& title);
    void LoadNodePanel();
    void LoadEditorValues(const WorkNode& node);
    // Shows the kind's editor: clears the kind first, so that a view built for the old one goes before the new
    // editor arrives, then sets the editor, then the kind.
    void ShowStepEditor(const QString& kind, QObject* editor);
    // Only the chosen step's editor goes back to a recipe's value on a double-click.
    void ForgetStepDefaults();
    bool ShowsKind(const char* kind) const { return m_stepEditorKind == QLatin1String(kind); }
    void NoteInitialOptions();
    // The chosen step when an edit may be stored into it, else null.
    WorkNode* EditableNode();
    // Stores a new options record in the step, then refreshes and (unless quiet) tells the review.
    void StoreOptions(WorkNode& node, StepOptions options, bool tellReview);
    void SettingsChanged();
    void PrepareReview(const WorkNode& node);
    void ReviewOpened();
    void CloseReview();
    void RenderReview();
    void RenderPass();
    void RenderWindow();
    void WindowPass();
    QImage BitmapOf(const PreviewImage& image) const;
    void ReportUnexpected(const std::exception_ptr& failure) const;
    EditorSource EditorSourceOf(LinearPicture picture, std::optional<LinearPicture> stars,
                                const WorkPicture& sky) const;
    // Shared by the setters: stores a different value, runs the hook, notifies; false when it was the same.
    template <typename T, typename U> bool SetPanelValue(T& field, U value, void (WorkflowViewModel::*hook)());
    // Writes an edited stitch record into every stitch step, each keeping its size limit and trims.
    void ApplyMosaicStitch(const MosaicOptions& edited);
    // Makes the step kinds' editors and stores each edit of theirs in the chosen step.
    void MakeStepEditors();
    // Stores an edited record in the chosen step when its options are of that type and it may be written; else the
    // panel goes back to the step as stored.
    template <typename Options> void StoreEdit(StepOptions options, bool tellReview = true);
    void OnNodeEnabledChanged();
    void OnNodePauseChanged();
    void OnNodePauseAfterChanged();
    const NumberCulture& Culture() const;
    // The crop step's editor loaded from its record, with the size of the picture coming into it when known.
    void LoadCrop(const WorkNode& node, const CropOptions& options);
    // Stores the crop step's edited record in the chosen crop step; reloads the panel from it unless paused.
    void StoreCrop();
    void Receive(const RunChannel::Item& item);
    // A settings file read by LoadSettings, applied to the workflow of its kind.
    void ApplySettings(const WorkflowFile::Loaded& loaded);
    void OnEvent(const NodeEvent& event);
    void OnPause(const RunChannel::Pause& pause);
    void OnEnd(const RunChannel::End& end);
    void EndPause();
    void Answer(bool goOn);
    // The steps' run fields may be read here: no run goes on, or it waits at a pause.
    bool StepsReadable() const { return !m_busy || m_paused; }
    Workflow* Chosen() const { return m_selected ? &m_selected->Flow() : nullptr; }

    WorkflowSetup m_setup;
    ViewModelServices m_services;
    std::vector<WorkflowItem> m_items;
    std::optional<WorkflowItem> m_selected;
    std::optional<std::string> m_selectedNodeId;
    QString m_status;
    bool m_statusIsError = false;
    double m_progress = 0;
    bool m_progressKnown = false;
    QString m_runningStep;
    bool m_busy = false;
    bool m_paused = false;
    bool m_openingEditor = false;
    bool m_disposed = false;
    bool m_loadingSettings = false; // a settings file is being read on the pool
    int m_progressUpdates = 0;
    QString m_nodeTitle;
    QString m_nodeKindText;
    QString m_nodeWhy;
    QString m_nodeStateText;
    QString m_nodeNote;
    bool m_nodeOptional = false;
    bool m_nodeEnabled = true;
    bool m_nodeHasReview = false;
    QImage m_nodeThumb;
    bool m_nodePause = false;
    bool m_nodeCanPauseAfter = false;
    bool m_nodePauseAfter = false;
    QString m_stepEditorKind;
    QObject* m_stepEditor = nullptr;
    StepEditors m_editors;
    // Set while LoadNodePanel copies the step into the panel: the hooks then store nothing.
    bool m_loading = false;
    // Keyed by the step's identity, filled once as the model is built: what a double-click goes back to.
    std::map<const WorkNode*, StepOptions> m_initialOptions;
    int m_writes = 0;
    // The review open at the present pause, and what the pane shows of it.
    std::shared_ptr<ReviewSession> m_review;
    std::shared_ptr<std::stop_source> m_reviewStop;
    bool m_showReviewPane = false;
    QImage m_reviewAfter;
    QImage m_reviewBefore;
    QImage m_reviewCrop;
    QRectF m_reviewCropRect;
    bool m_reviewLive = false;
    bool m_reviewBusy = false;
    bool m_reviewStale = false;
    bool m_reviewUpdating = false;
    bool m_reviewFullSize = false;
    bool m_reviewHasBackground = false;
    bool m_reviewShowBackground = true;
    bool m_showBefore = false;
    QString m_reviewNote;
    bool m_reviewPreparing = false;
    // One render of each kind at a time; requests meanwhile collapse into one repetition.
    bool m_renderRunning = false;
    bool m_renderAgain = false;
    bool m_windowRunning = false;
    bool m_windowAgain = false;
    QRectF m_view;
    double m_zoom = 0;
    int m_viewGeneration = 0;
    std::unique_ptr<UiTimer> m_viewTimer;
    ReviewCounters m_counters;
    // Present only while a run goes on.
    std::shared_ptr<ActiveRun> m_run;
    std::shared_ptr<PauseGate> m_pendingPause;
    // The step the pending pause waits at: the carousel's middle then.
    std::string m_pausedId;
    FineTuneApply m_pendingFineTune;
    std::vector<StepView> m_views;
    RunCarouselLayout m_carousel;
    BulkCollection<RunCarouselCard>* m_carouselCards = nullptr;
    std::string m_runningId;
    std::unique_ptr<UiTimer> m_clock;
    std::chrono::steady_clock::time_point m_runningSince{};
};

template <typename T, typename U>
inline bool WorkflowViewModel::SetPanelValue(T& field, U value, void (WorkflowViewModel::*hook)()) {
    if (!Assign(field, static_cast<T>(value))) {
        return false;
    }
    if (hook) {
        (this->*hook)();
    }
    emit NodePanelChanged();
    return true;
}

template <typename Options> void WorkflowViewModel::StoreEdit(StepOptions options, bool tellReview) {
    WorkNode* node = EditableNode();
    if (!node || !node->Options.As<Options>()) {
        if (!m_loading) {
            LoadNodePanel();
        }
        return;
    }
    StoreOptions(*node, std::move(options), tellReview);
}

} // namespace halvorn::app
