#pragma once

#include "common/NumberCulture.h"
#include "edit/EditPipeline.h"
#include "mosaic/MosaicResult.h"
#include "mosaic/MosaicTrims.h"
#include "mosaic/PanelLoading.h"
#include "pictures/PreviewImage.h"
#include "stores/MosaicRecipes.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/mosaic/MosaicPanelItem.h"
#include "viewmodels/mosaic/MosaicRecipeWriter.h"
#include "viewmodels/mosaic/MosaicStitchSettings.h"
#include "viewmodels/mosaic/MosaicTargetChoices.h"
#include "viewmodels/mosaic/MosaicTargetPicker.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

// What the mosaic window's model is given by the program: how panel files are read (decoder, optional solver),
// where recipes are kept (none: no recipes) and the number culture of its texts.
struct MosaicServices {
    MosaicStitcher::PanelSources Sources{};
    std::optional<MosaicRecipes> Recipes{};
    NumberCulture Culture;
    // Keeps the solver Sources names alive; may be null.
    std::shared_ptr<const PictureSolver> Solver{};

    // The program's: pictures through Qt's readers, panels without a solution solved blind with the program's star
    // database (solver may be null: none), recipes in the local data folder, the user's culture.
    static MosaicServices ForProgram(std::shared_ptr<const PictureSolver> solver);
};

// How the window is opened. Normal: from the main window, with start files or a recipe to stitch again and an
// opener of mosaic workflows. Fine-tune: by a paused workflow, with the mosaic its step made, its options and the
// callback that hands the trimmed planes and trims back.
struct MosaicSetup {
    using WorkflowOpener = std::function<void(const std::vector<std::string>& targetNames)>;
    using ApplyCallback =
        std::function<void(const std::vector<std::vector<float>>& planes, const std::vector<MosaicPanelTrim>& trims)>;

    std::filesystem::path ScratchFolder;
    std::vector<std::string> StartFiles;
    std::optional<MosaicRecipe> Recipe;
    WorkflowOpener OpenWorkflow; // may be empty
    // The scanned targets and stored stacks offered as panels; may be empty.
    std::function<std::vector<MosaicSourceChoice>()> SourceChoices;
    // Fine-tune mode when set.
    std::optional<MosaicResult> StepResult;
    MosaicOptions StepOptions;
    ApplyCallback Apply;
};

// The mosaic stitcher window's state: its panels, the option controls, the planned canvas and the stitched result,
// the saved picture, the recipe it keeps and the hand-offs. Runs one job at a time (loading, planning, stitching,
// saving) on a background run; a job asked for while one runs is dropped, but files added meanwhile wait for it. The services given are the model's own:
// its runner stops their pool when the model goes. UI thread only.
class MosaicViewModel final : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(QString Mode READ Mode CONSTANT)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool StatusIsError READ StatusIsError NOTIFY StatusChanged)
    Q_PROPERTY(bool Busy READ Busy NOTIFY BusyChanged)
    Q_PROPERTY(bool Idle READ Idle NOTIFY BusyChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(bool ProgressKnown READ ProgressKnown NOTIFY ProgressChanged)
    Q_PROPERTY(int PanelCount READ PanelCount NOTIFY PanelsChanged)
    Q_PROPERTY(bool HasPanels READ HasPanels NOTIFY PanelsChanged)
    Q_PROPERTY(QVariantList PanelRows READ PanelRows NOTIFY PanelsChanged)
    // The target picker of the Add card.
    Q_PROPERTY(halvorn::app::MosaicTargetChoices* Targets READ Targets CONSTANT)
    Q_PROPERTY(QString LayoutSummary READ LayoutSummary NOTIFY LayoutChanged)
    Q_PROPERTY(bool HasResult READ HasResult NOTIFY ResultChanged)
    Q_PROPERTY(int PreviewWidth READ PreviewWidth NOTIFY ResultChanged)
    Q_PROPERTY(int PreviewHeight READ PreviewHeight NOTIFY ResultChanged)
    Q_PROPERTY(bool ViewingLayout READ ViewingLayout WRITE SetViewingLayout NOTIFY ViewChanged)
    Q_PROPERTY(bool ShowLayoutView READ ShowLayoutView NOTIFY ViewChanged)
    Q_PROPERTY(bool ShowPreviewView READ ShowPreviewView NOTIFY ViewChanged)
    Q_PROPERTY(bool CanStitch READ CanStitch NOTIFY AbilitiesChanged)
    Q_PROPERTY(bool CanSave READ CanSave NOTIFY AbilitiesChanged)
    Q_PROPERTY(bool CanEdit READ CanEdit NOTIFY AbilitiesChanged)
    Q_PROPERTY(bool CanOpenWorkflow READ CanOpenWorkflow NOTIFY AbilitiesChanged)
    Q_PROPERTY(bool HasWorkflowSupport READ HasWorkflowSupport CONSTANT)
    Q_PROPERTY(bool IsWorkflowReviewMode READ IsWorkflowReviewMode CONSTANT)
    // How the panels are stitched: projection, scale, feather, edge crop, the panels' gradient, the blending.
    Q_PROPERTY(QObject* StitchOptions READ StitchOptionsObject CONSTANT)
    Q_PROPERTY(QImage PreviewBitmap READ PreviewBitmap NOTIFY PreviewChanged)
    Q_PROPERTY(QImage PreviewCrop READ PreviewCrop NOTIFY CropChanged)
    Q_PROPERTY(QRectF PreviewCropRect READ PreviewCropRect NOTIFY CropChanged)
    Q_PROPERTY(QVariantList PanelOutline READ PanelOutline NOTIFY SelectionChanged)
    Q_PROPERTY(QString PanelOutlineLabel READ PanelOutlineLabel NOTIFY SelectionChanged)
    Q_PROPERTY(int OutlinedPanelIndex READ OutlinedPanelIndex NOTIFY SelectionChanged)
    Q_PROPERTY(QVariantList LayoutFootprints READ LayoutFootprints NOTIFY LayoutChanged)
    Q_PROPERTY(int SelectedPanelIndex READ SelectedPanelIndex WRITE SelectPanel NOTIFY SelectionChanged)
    Q_PROPERTY(bool HasSelectedPanel READ HasSelectedPanel NOTIFY SelectionChanged)
    Q_PROPERTY(QString SelectedPanelLabel READ SelectedPanelLabel NOTIFY SelectionChanged)
    Q_PROPERTY(bool CanTweakSelectedPanel READ CanTweakSelectedPanel NOTIFY SelectionChanged)
    Q_PROPERTY(bool IsSelectedPanelColour READ IsSelectedPanelColour NOTIFY SelectionChanged)
    Q_PROPERTY(bool SelectedPanelHasTrim READ SelectedPanelHasTrim NOTIFY TrimsChanged)
    Q_PROPERTY(bool ShowPanelOutline READ ShowPanelOutline WRITE SetShowPanelOutline NOTIFY SelectionChanged)
    Q_PROPERTY(double PanelBrightness READ PanelBrightness WRITE SetPanelBrightness NOTIFY TrimsChanged)
    Q_PROPERTY(double PanelContrast READ PanelContrast WRITE SetPanelContrast NOTIFY TrimsChanged)
    Q_PROPERTY(double PanelBackground READ PanelBackground WRITE SetPanelBackground NOTIFY TrimsChanged)
    Q_PROPERTY(double PanelTiltY READ PanelTiltY WRITE SetPanelTiltY NOTIFY TrimsChanged)
    Q_PROPERTY(double PanelTiltX READ PanelTiltX WRITE SetPanelTiltX NOTIFY TrimsChanged)
    Q_PROPERTY(double PanelRedCyan READ PanelRedCyan WRITE SetPanelRedCyan NOTIFY TrimsChanged)
    Q_PROPERTY(double PanelBlueYellow READ PanelBlueYellow WRITE SetPanelBlueYellow NOTIFY TrimsChanged)
    Q_PROPERTY(double PanelSaturation READ PanelSaturation WRITE SetPanelSaturation NOTIFY TrimsChanged)

public:
    static constexpr auto InitialStatus =
        "Select targets from your session list or add FITS/XISF panel files to stitch a mosaic.";
    static constexpr auto NoPanelsSummary = "No panels loaded yet.";

    MosaicViewModel(MosaicSetup setup, MosaicServices services, ViewModelServices runner, QObject* parent = nullptr);
    ~MosaicViewModel() override;

    QString Mode() const { return IsWorkflowReviewMode() ? QStringLiteral("fine-tune") : QStringLiteral("normal"); }
    QString Status() const { return m_status; }
    bool StatusIsError() const { return m_statusIsError; }
    bool Busy() const { return m_busy; }
    bool Idle() const { return !m_busy; }
    double Progress() const { return m_progress; }
    bool ProgressKnown() const { return m_progressKnown; }
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    bool HasPanels() const { return !m_panels.empty(); }
    const std::vector<MosaicPanelItem>& Panels() const { return m_panels; }
    // The rows as the window lists them: Number, Title, FileName, SizeText, SolveBadge, NoiseNote, DistanceNote.
    QVariantList PanelRows() const;
    QString PanelSizeText(int index) const;
    QString PanelSolveBadge(int index) const;
    // The target picker: the offered targets the search keeps (Id, Title, Subtitle, Badge, AlreadyAdded,
    // IsSelected), the ticks and the add button's text.
    bool TargetPickerOpen() const { return m_targetPickerOpen; }
    void SetTargetPickerOpen(bool open);
    QString TargetSearchText() const { return QString::fromStdString(m_picker.Search()); }
    void SetTargetSearchText(const QString& text);
    QVariantList TargetRows() const;
    const MosaicTargetPicker& TargetPicker() const { return m_picker; }
    MosaicTargetChoices* Targets() const { return m_targets; }
    bool HasTargetChoices() const { return !m_picker.Rows().empty(); }
    int SelectedTargetCount() const { return m_picker.SelectedCount(); }
    bool CanAddSelectedTargets() const { return !m_busy && SelectedTargetCount() > 0; }
    QString AddSelectedTargetsText() const { return QString::fromStdString(m_picker.AddText()); }
    Q_INVOKABLE void SetTargetSelected(const QString& id, bool selected);
    Q_INVOKABLE void SelectAllVisibleTargets();
    // Lists the offered targets anew (dropping the ticks), marking those that are panels already.
    Q_INVOKABLE void RefreshTargetChoices();
    // Adds the ticked targets as panels without stacking them: a stored stack is read; a target with a usable
    // preview plate stands as a panel of that plate; else its sample frame is read (and solved) in its place; only
    // a target with neither is stacked there and then by its resolver. Targets not stacked keep their choice as
    // the row's pending source and are stacked when the mosaic is stitched. One job reads the files and plans.
    Q_INVOKABLE void AddSelectedTargets();
    // The ticked targets' footprints drawn with the panels on the canvas (by their preview plates), while nothing
    // runs and nothing is stitched; nothing ticked and no panel clears the canvas. A failing plan is ignored.
    void PreviewSelectedTargetsFootprint();
    // The frames per filter letter every panel's stack takes when "equalize" is on: for each letter the panels'
    // targets know, the fewest good frames among the targets with more than one, when two or more have it; empty
    // when the option is off or fewer than two panels know their good frames.
    std::map<char, int> FrameCaps() const;
    static std::map<char, int> CapsOf(const std::vector<std::map<char, int>>& goodFramesByRole);
    // The caps the last stitch handed the pending targets' resolvers; none before a stitch stacked any.
    const std::optional<std::map<char, int>>& StitchCaps() const { return m_stitchCaps; }
    QString LayoutSummary() const { return m_layoutSummary; }
    const std::shared_ptr<MosaicLayout>& Layout() const { return m_layout; }
    const std::optional<MosaicResult>& Result() const { return m_result; }
    bool HasResult() const { return m_result.has_value(); }
    int PreviewWidth() const { return m_result ? m_result->Width : 0; }
    int PreviewHeight() const { return m_result ? m_result->Height : 0; }
    bool ViewingLayout() const { return m_viewingLayout; }
    void SetViewingLayout(bool viewing);
    bool ShowLayoutView() const { return m_viewingLayout || !m_result; }
    bool ShowPreviewView() const { return !m_viewingLayout && m_result; }
    bool CanStitch() const { return !m_busy && m_panels.size() >= 2; }
    bool CanSave() const { return !m_busy && m_result.has_value(); }
    bool CanEdit() const { return CanSave(); }
    bool CanOpenWorkflow() const { return !m_busy && m_setup.OpenWorkflow && m_panels.size() >= 2; }
    bool HasWorkflowSupport() const { return static_cast<bool>(m_setup.OpenWorkflow); }
    bool IsWorkflowReviewMode() const { return static_cast<bool>(m_setup.Apply); }
    const std::optional<std::string>& RecipeId() const { return m_recipeId; }
    bool AppliedToWorkflow() const { return m_applied; }
    double LastJobSeconds() const { return m_lastJobSeconds; }

    // The stitch options as the window edits them; an edit of the projection or scale plans the canvas again.
    MosaicStitchSettings& StitchOptions() const { return *m_stitch; }
    QObject* StitchOptionsObject() const;
    // A slider's value in the user's culture, as NumberCulture::Format writes the pattern.
    Q_INVOKABLE QString FormatLike(double value, const QString& pattern) const;

    // The selected panel, its trims as the sliders show them (percent) and the live preview they change.
    int SelectedPanelIndex() const { return m_selected; }
    void SelectPanel(int index);
    bool HasSelectedPanel() const { return m_selected >= 0; }
    QString SelectedPanelLabel() const;
    bool CanTweakSelectedPanel() const {
        return !m_busy && m_selected >= 0 && m_result && !m_result->WarpedPanels.empty();
    }
    bool IsSelectedPanelColour() const;
    bool SelectedPanelHasTrim() const;
    bool ShowPanelOutline() const { return m_showOutline; }
    void SetShowPanelOutline(bool show);
    double PanelBrightness() const { return m_trimValues.Brightness; }
    void SetPanelBrightness(double value) { SetTrim(m_trimValues.Brightness, value); }
    double PanelContrast() const { return m_trimValues.Contrast; }
    void SetPanelContrast(double value) { SetTrim(m_trimValues.Contrast, value); }
    double PanelBackground() const { return m_trimValues.Background; }
    void SetPanelBackground(double value) { SetTrim(m_trimValues.Background, value); }
    double PanelTiltY() const { return m_trimValues.TiltY; }
    void SetPanelTiltY(double value) { SetTrim(m_trimValues.TiltY, value); }
    double PanelTiltX() const { return m_trimValues.TiltX; }
    void SetPanelTiltX(double value) { SetTrim(m_trimValues.TiltX, value); }
    double PanelRedCyan() const { return m_trimValues.RedCyan; }
    void SetPanelRedCyan(double value) { SetTrim(m_trimValues.RedCyan, value); }
    double PanelBlueYellow() const { return m_trimValues.BlueYellow; }
    void SetPanelBlueYellow(double value) { SetTrim(m_trimValues.BlueYellow, value); }
    double PanelSaturation() const { return m_trimValues.Saturation; }
    void SetPanelSaturation(double value) { SetTrim(m_trimValues.Saturation, value); }
    Q_INVOKABLE void ResetSelectedPanelTrim();
    // A click on a panel (the layout canvas, the list): another panel is selected with its outline; the selected
    // one toggles its outline; a click beside every panel (-1) hides the outline and keeps the selection.
    Q_INVOKABLE void PanelClicked(int index);
    // A click on the stitched picture (full-size picture pixels, rows from the top): the panel whose footprint holds
    // the point, the one whose centre is nearest where footprints overlap, or -1, goes to PanelClicked.
    Q_INVOKABLE void SelectPanelAtImagePoint(double x, double y);
    // The stitched picture as shown: the binned preview with the current trims once a trim moved.
    const PreviewImage& PreviewPicture() const { return m_preview; }
    QImage PreviewBitmap() const { return m_previewBitmap; }
    // The selected panel's corners (picture pixels, rows from the top) and label while its outline is shown.
    QVariantList PanelOutline() const;
    QString PanelOutlineLabel() const { return m_showOutline ? SelectedPanelLabel() : QString(); }
    int OutlinedPanelIndex() const { return m_showOutline ? m_selected : -1; }
    // Every planned panel's footprint on the canvas (Corners as x, y pairs, rows from the top; Label "#n") and the
    // canvas size, for the layout canvas.
    QVariantList LayoutFootprints() const;
    bool RealtimeRendering() const { return m_realtimeRendering; }
    // The zoomed crop: a sharper full-size render of what the picture view shows, once the view has rested for
    // 120 ms while the preview's pixels are shown enlarged; none (and an empty rectangle) otherwise.
    QImage PreviewCrop() const { return m_previewCrop; }
    const PreviewImage& PreviewCropPicture() const { return m_cropPicture; }
    QRectF PreviewCropRect() const { return m_previewCropRect; }
    // The picture view moved: its rectangle in full-size picture pixels and its zoom in display units per
    // full-size pixel.
    Q_INVOKABLE void PreviewViewChanged(const QRectF& view, double zoom);
    bool CropWaiting() const { return m_cropTimer.isActive(); }
    bool CropRendering() const { return m_cropRendering; }
    // How the live preview went: renders shown, renders dropped for a newer request, full-size recomposes.
    struct PreviewCounters {
        int RealtimeRenders = 0;
        int RealtimeDropped = 0;
        int Recomposes = 0;
        int Crops = 0;
    };
    const PreviewCounters& Counters() const { return m_counters; }
    // Recomposes the full-size picture when a trim changed since it was made, then calls `then` (at once when
    // nothing changed); the window calls it before the editor opens.
    void EnsureFullResolutionTrimApplied(std::function<void()> then);

    // The stitcher's options as edited, with a recipe's trims while they wait for the next stitch.
    MosaicOptions BuildOptions() const;
    // The trim sliders' reset values: 0, and 100 for the saturation.
    std::optional<double> DefaultOf(const QString& name) const override;

    // Reads stack files as panels (those already listed, or missing, are left out), then plans the canvas; files
    // added while a job runs are read once it has ended.
    Q_INVOKABLE void AddFiles(const QStringList& paths);
    void AddFiles(const std::vector<std::string>& paths);
    Q_INVOKABLE void RemovePanel(int index);
    Q_INVOKABLE void ClearPanels();
    Q_INVOKABLE void PlanLayout();
    Q_INVOKABLE void Stitch();
    // Writes the result by the file's extension: FITS with the canvas's sky solution; a float TIFF of the linear
    // planes when asked for; else the auto-stretched picture as JPEG, JPEG XL or 16-bit TIFF.
    Q_INVOKABLE void SaveResult(const QString& path, bool linearTiff = false);
    Q_INVOKABLE void CancelJob();
    // The window closes: a running job is cancelled and nothing is applied; else, in fine-tune mode, the mosaic goes
    // back to its step.
    Q_INVOKABLE void CloseWindow();
    // What the editor opens for the result (its planes copied), after keeping the recipe; none without a result.
    std::optional<EditorSource> CreateEditorSource();
    // Brings the full-size picture up to date with the trims, then asks for the editor on it (EditorRequested).
    Q_INVOKABLE void OpenEditor();
    // Asks the workflow opener for a mosaic workflow of the panels' targets.
    Q_INVOKABLE void OpenMosaicWorkflow();
    // Fine-tune mode: hands the result back to the workflow step, once whatever asks first (apply, close,
    // continue).
    Q_INVOKABLE void ApplyToWorkflow();
    // Stores a recipe of the current result (normal mode, two panels or more) with its card's picture, written off
    // the UI thread after any recipe asked for before (RecipeSaved once the newest is in place); file errors are
    // ignored.
    void SaveRecipe();
    // A recipe asked for is still being written.
    bool SavingRecipe() const { return m_recipeWriter && m_recipeWriter->Writing(); }
    // The recipe's title for the panels: "M 31 + M 33", "M 31 + 2 more", "Mosaic (3 panels)".
    std::string RecipeTitle() const;
    // The target names for a mosaic workflow: the rows' target names, repeats (ignoring case) dropped.
    std::vector<std::string> WorkflowTargetNames() const;

signals:
    void StatusChanged();
    void BusyChanged();
    void ProgressChanged();
    void PanelsChanged();
    void LayoutChanged();
    void ResultChanged();
    void ViewChanged();
    void AbilitiesChanged();
    void SelectionChanged();
    void TrimsChanged();
    void PreviewChanged();
    void TargetsChanged();
    void CropChanged();
    // The newest recipe asked for is written with its picture (or could not be: see SaveRecipe).
    void RecipeSaved();
    // The window's editor opener takes it (the source is made already; the call only hands it over).
    void EditorRequested(std::function<halvorn::app::EditorSource()> makeSource);

private:
    // A job's reports and stop, as its work on the background run sees them.
    struct JobContext {
        std::function<void(double)> Progress;
        std::function<void(std::string_view)> Status;
        std::stop_token Stop;
    };
    // The work returns what the UI thread then applies.
    using JobWork = std::function<std::function<void()>(const JobContext&)>;

    void RunJob(const std::string& title, JobWork work);
    // A panel file a load job reads, with what the row is to say of where it came from.
    struct PanelToLoad {
        std::string Path{};
        std::optional<std::string> Title{};
        std::optional<std::string> SourceId{};
        std::optional<std::string> TargetName{};
        std::string ReadingText{}; // reported before the file is read; empty: the reader's own texts
        std::shared_ptr<MosaicPanel> Placeholder{};  // a panel made from a preview plate; no file is read
        std::optional<MosaicSourceChoice> Pending{}; // the target is stacked when the mosaic is stitched
    };
    // Reads the files as panels and plans the canvas with them; the rows are added once every file was read.
    void RunLoadJob(const std::string& title, std::vector<PanelToLoad> files, bool closePicker);
    // The targets' stack files, had one after another (stored ones at once, others through their resolvers).
    struct TargetPass;
    void ResolveNextTarget(std::shared_ptr<TargetPass> pass);
    void EndTargetPass(const std::string& status, bool isError);
    // A pass of resolvers (adding targets, stacking the stitch's pending ones) runs on the UI thread as a job.
    void BeginResolverPass(const std::string& title);
    // Asks the choice's resolver for its stack file with the caps; `then` gets the path, while a cancellation or a
    // failure ("<title> failed: ...") ends the pass.
    void AskResolver(const MosaicSourceChoice& choice, const std::string& title, std::map<char, int> caps,
                     std::function<void(std::string path)> then);
    // The stitch's pending targets, stacked one after another before the stitch job reads them.
    struct StitchPass;
    void StackNextPending(std::shared_ptr<StitchPass> pass);
    // Reads the stacked targets into their rows, then stitches every panel.
    void RunStitchJob(std::vector<std::size_t> rows, std::vector<PanelToLoad> stacked);
    // Writes one saved file; runs off the UI thread and touches no member.
    static void WriteResult(const std::filesystem::path& path, bool linearTiff, const MosaicResult& result,
                            std::size_t panelCount, const JobContext& job);
    void SetStatus(const std::string& text, bool isError);
    void SetBusy(bool busy);
    void SetProgress(double progress, bool known);
    // Plans the given panels; runs off the UI thread and touches no member.
    static std::shared_ptr<MosaicLayout> PlanOnWorker(const std::vector<std::shared_ptr<MosaicPanel>>& panels,
                                                      const MosaicOptions& options, const JobContext& job);
    void ApplyLayout(std::shared_ptr<MosaicLayout> layout);
    // The binned panels the live preview composes, with the panels whose trims it reads.
    void SetPreviewCache(std::shared_ptr<MosaicStitcher::BinnedMosaicPreviewCache> cache);
    void ApplyResult(MosaicResult result, std::shared_ptr<MosaicStitcher::BinnedMosaicPreviewCache> cache,
                     PreviewImage preview, std::shared_ptr<EditPipeline> cropPipeline);
    void SaveNow(const std::filesystem::path& path, bool linearTiff);
    // CreateEditorSource's source without the planes, which the caller copies in.
    std::optional<EditorSource> EditorSourceWithoutPicture();
    void DropResult();
    void UpdateNotes();
    void ReplanIfReady();
    void StitchRecipe(const MosaicRecipe& recipe);
    // A recipe's or a workflow step's options into the stitch options (their trims are kept apart).
    void LoadStitchOptions(MosaicOptions options);
    void OpenOnStepResult();
    std::vector<std::shared_ptr<MosaicPanel>> PanelList() const;
    void SetTrim(double& field, double value);
    void LoadSelectedPanelTrim();
    void ScheduleRealtimePreview();
    void RenderRealtimePreview();
    void SetPreview(PreviewImage image);
    bool NeedsCrop() const;
    void RenderCrop();
    void ClearCrop();
    // The slider values (percent) of the selected panel.
    struct TrimValues {
        double Brightness = 0, Contrast = 0, Background = 0, TiltY = 0, TiltX = 0, RedCyan = 0, BlueYellow = 0;
        double Saturation = 100;
    };

    MosaicSetup m_setup;
    MosaicServices m_services;
    AsyncRunner m_runner;
    // None without recipes or in fine-tune mode.
    std::unique_ptr<MosaicRecipeWriter> m_recipeWriter;
    MosaicStitchSettings* m_stitch;
    // The projection and scale the canvas was last asked for: a change of either plans again.
    MosaicProjection m_plannedProjection = MosaicProjection::GnomonicTan;
    double m_plannedScale = 1;
    std::vector<MosaicPanelItem> m_panels;
    MosaicTargetPicker m_picker;
    MosaicTargetChoices* m_targets = new MosaicTargetChoices(*this);
    bool m_targetPickerOpen = false;
    std::shared_ptr<MosaicLayout> m_layout;
    std::optional<MosaicResult> m_result;
    std::optional<std::vector<MosaicPanelTrim>> m_recipeTrims;
    std::optional<std::string> m_recipeId;
    std::optional<std::map<char, int>> m_stitchCaps;
    std::optional<std::stop_source> m_jobStop;
    QString m_status = QString::fromUtf8(InitialStatus);
    QString m_layoutSummary = QString::fromUtf8(NoPanelsSummary);
    double m_progress = 0;
    double m_lastJobSeconds = 0;
    bool m_statusIsError = false;
    bool m_busy = false;
    bool m_progressKnown = false;
    bool m_viewingLayout = true;
    bool m_applied = false;
    int m_selected = -1;
    bool m_showOutline = true;
    bool m_loadingTrim = false;
    bool m_realtimeRendering = false;
    bool m_realtimePending = false;
    bool m_fullResolutionStale = false;
    TrimValues m_trimValues;
    PreviewCounters m_counters;
    PreviewImage m_preview;
    QImage m_previewBitmap;
    // What the zoomed crops render from: the last full-size picture (trims newer than it show after a recompose).
    std::shared_ptr<EditPipeline> m_cropPipeline;
    QRectF m_previewView;
    double m_previewZoom = 0;
    QTimer m_cropTimer;
    bool m_cropRendering = false;
    bool m_cropPending = false;
    PreviewImage m_cropPicture;
    QImage m_previewCrop;
    QRectF m_previewCropRect;
    std::shared_ptr<MosaicStitcher::BinnedMosaicPreviewCache> m_previewCache;
    // The live panels the result's warped panels and the cache's were made from, in their order.
    std::vector<std::shared_ptr<MosaicPanel>> m_warpedSources;
    std::vector<std::shared_ptr<MosaicPanel>> m_cacheSources;
    // What follows the running job once it has succeeded (a recipe's stitch after its panels were read).
    std::function<void()> m_afterJob;
    // Panel files added while a job ran, read after it in the order they came.
    std::vector<std::string> m_waitingFiles;
    // Set once the model is going, so that a job's late reports change nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace halvorn::app
