#pragma once

#include "common/NumberCulture.h"
#include "mosaic/MosaicResult.h"
#include "mosaic/PanelLoading.h"
#include "stores/MosaicRecipes.h"
#include "viewmodels/AsyncRunner.h"
#include "viewmodels/IDefaultValues.h"
#include "viewmodels/mosaic/MosaicControls.h"
#include "viewmodels/mosaic/MosaicPanelItem.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

namespace halvorn::app {

// What the mosaic window's model is given by the program: how panel files are read (decoder, optional solver),
// where recipes are kept (none: no recipes) and the number culture of its texts.
struct MosaicServices {
    MosaicStitcher::PanelSources Sources;
    std::optional<MosaicRecipes> Recipes;
    NumberCulture Culture;

    // The program's: pictures through Qt's readers, recipes in the local data folder, the user's culture.
    static MosaicServices ForProgram();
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
    // Fine-tune mode when set.
    std::optional<MosaicResult> StepResult;
    MosaicOptions StepOptions;
    ApplyCallback Apply;
};

// The mosaic stitcher window's state: its panels, the option controls, the planned canvas and the stitched result,
// the saved picture, the recipe it keeps and the hand-offs. Runs one job at a time (loading, planning, stitching,
// saving) on a background run; a job asked for while one runs is dropped. The services given are the model's own:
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
    Q_PROPERTY(QStringList ProjectionChoices READ ProjectionChoices CONSTANT)
    Q_PROPERTY(QStringList ScaleChoices READ ScaleChoices CONSTANT)
    Q_PROPERTY(QStringList PanelGradientMethods READ PanelGradientMethods CONSTANT)
    Q_PROPERTY(int ProjectionIndex READ ProjectionIndex WRITE SetProjectionIndex NOTIFY OptionsChanged)
    Q_PROPERTY(int ScaleIndex READ ScaleIndex WRITE SetScaleIndex NOTIFY OptionsChanged)
    Q_PROPERTY(double FeatherPercent READ FeatherPercent WRITE SetFeatherPercent NOTIFY OptionsChanged)
    Q_PROPERTY(double EdgeCropPercent READ EdgeCropPercent WRITE SetEdgeCropPercent NOTIFY OptionsChanged)
    Q_PROPERTY(bool FlattenPanelsFirst READ FlattenPanelsFirst WRITE SetFlattenPanelsFirst NOTIFY OptionsChanged)
    Q_PROPERTY(bool PanelGradientSettingsVisible READ FlattenPanelsFirst NOTIFY OptionsChanged)
    Q_PROPERTY(int PanelGradientMethodIndex READ PanelGradientMethodIndex WRITE SetPanelGradientMethodIndex NOTIFY
                   OptionsChanged)
    Q_PROPERTY(bool PanelGradientIsAi READ PanelGradientIsAi NOTIFY OptionsChanged)
    Q_PROPERTY(bool PanelGradientShowDegree READ PanelGradientShowDegree NOTIFY OptionsChanged)
    Q_PROPERTY(double PanelGradientDegreeMax READ PanelGradientDegreeMax NOTIFY OptionsChanged)
    Q_PROPERTY(double PanelGradientDegree READ PanelGradientDegree WRITE SetPanelGradientDegree NOTIFY OptionsChanged)
    Q_PROPERTY(double PanelGradientSmoothing READ PanelGradientSmoothing WRITE SetPanelGradientSmoothing NOTIFY
                   OptionsChanged)
    Q_PROPERTY(bool PanelGradientDivide READ PanelGradientDivide WRITE SetPanelGradientDivide NOTIFY OptionsChanged)
    Q_PROPERTY(bool PanelGradientLocal READ PanelGradientLocal WRITE SetPanelGradientLocal NOTIFY OptionsChanged)
    Q_PROPERTY(bool EqualizeBackground READ EqualizeBackground WRITE SetEqualizeBackground NOTIFY OptionsChanged)
    Q_PROPERTY(bool MultiBandBlend READ MultiBandBlend WRITE SetMultiBandBlend NOTIFY OptionsChanged)
    Q_PROPERTY(bool EqualizePanelFrameCounts READ EqualizePanelFrameCounts WRITE SetEqualizePanelFrameCounts NOTIFY
                   OptionsChanged)
    Q_PROPERTY(int MaxDimension READ MaxDimension WRITE SetMaxDimension NOTIFY OptionsChanged)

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

    static QStringList ProjectionChoices();
    static QStringList ScaleChoices();
    static QStringList PanelGradientMethods();
    const MosaicControls& Controls() const { return m_controls; }
    int ProjectionIndex() const { return m_controls.ProjectionIndex; }
    void SetProjectionIndex(int index);
    int ScaleIndex() const { return m_controls.ScaleIndex; }
    void SetScaleIndex(int index);
    double FeatherPercent() const { return m_controls.FeatherPercent; }
    void SetFeatherPercent(double value) { SetControl(m_controls.FeatherPercent, value); }
    double EdgeCropPercent() const { return m_controls.EdgeCropPercent; }
    void SetEdgeCropPercent(double value) { SetControl(m_controls.EdgeCropPercent, value); }
    bool FlattenPanelsFirst() const { return m_controls.FlattenPanelsFirst; }
    void SetFlattenPanelsFirst(bool value) { SetControl(m_controls.FlattenPanelsFirst, value); }
    int PanelGradientMethodIndex() const { return m_controls.PanelGradientMethodIndex; }
    void SetPanelGradientMethodIndex(int index);
    bool PanelGradientIsAi() const { return m_controls.PanelGradientMethodIndex == 1; }
    bool PanelGradientShowDegree() const { return m_controls.PanelGradientMethodIndex != 1; }
    double PanelGradientDegreeMax() const { return m_controls.PanelGradientDegreeMax(); }
    double PanelGradientDegree() const { return m_controls.PanelGradientDegree; }
    void SetPanelGradientDegree(double value) { SetControl(m_controls.PanelGradientDegree, value); }
    double PanelGradientSmoothing() const { return m_controls.PanelGradientSmoothing; }
    void SetPanelGradientSmoothing(double value) { SetControl(m_controls.PanelGradientSmoothing, value); }
    bool PanelGradientDivide() const { return m_controls.PanelGradientDivide; }
    void SetPanelGradientDivide(bool value) { SetControl(m_controls.PanelGradientDivide, value); }
    bool PanelGradientLocal() const { return m_controls.PanelGradientLocal; }
    void SetPanelGradientLocal(bool value) { SetControl(m_controls.PanelGradientLocal, value); }
    bool EqualizeBackground() const { return m_controls.EqualizeBackground; }
    void SetEqualizeBackground(bool value) { SetControl(m_controls.EqualizeBackground, value); }
    bool MultiBandBlend() const { return m_controls.MultiBandBlend; }
    void SetMultiBandBlend(bool value) { SetControl(m_controls.MultiBandBlend, value); }
    bool EqualizePanelFrameCounts() const { return m_controls.EqualizePanelFrameCounts; }
    void SetEqualizePanelFrameCounts(bool value) { SetControl(m_controls.EqualizePanelFrameCounts, value); }
    int MaxDimension() const { return m_controls.MaxDimension; }
    void SetMaxDimension(int value) { SetControl(m_controls.MaxDimension, value); }

    // The stitcher's options from the controls, with a recipe's trims while they wait for the next stitch.
    MosaicOptions BuildOptions() const { return m_controls.BuildOptions(m_recipeTrims); }
    std::optional<double> DefaultOf(const QString& name) const override;

    // Reads stack files as panels (those already listed, or missing, are left out), then plans the canvas.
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
    // Asks the workflow opener for a mosaic workflow of the panels' targets.
    Q_INVOKABLE void OpenMosaicWorkflow();
    // Fine-tune mode: hands the result back to the workflow step, once whatever asks first (apply, close,
    // continue).
    Q_INVOKABLE void ApplyToWorkflow();
    // Stores a recipe of the current result (normal mode, two panels or more); file errors are ignored.
    void SaveRecipe();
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
    void OptionsChanged();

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
    // Writes one saved file; runs off the UI thread and touches no member.
    static void WriteResult(const std::filesystem::path& path, bool linearTiff, const MosaicResult& result,
                            std::size_t panelCount, const JobContext& job);
    void SetStatus(const std::string& text, bool isError);
    void SetBusy(bool busy);
    void SetProgress(double progress, bool known);
    // Stores a control's value when it differs (two NaN doubles count as equal) and says so.
    template <typename T> void SetControl(T& field, T value) {
        bool same = field == value;
        if constexpr (std::is_floating_point_v<T>) same = same || (value != value && field != field);
        if (!same) {
            field = value;
            emit OptionsChanged();
        }
    }
    // Plans the given panels; runs off the UI thread and touches no member.
    static std::shared_ptr<MosaicLayout> PlanOnWorker(const std::vector<std::shared_ptr<MosaicPanel>>& panels,
                                                      const MosaicOptions& options, const JobContext& job);
    void ApplyLayout(std::shared_ptr<MosaicLayout> layout);
    void ApplyResult(MosaicResult result);
    void DropResult();
    void UpdateNotes();
    void ReplanIfReady();
    void StitchRecipe(const MosaicRecipe& recipe);
    void OpenOnStepResult();
    std::vector<std::shared_ptr<MosaicPanel>> PanelList() const;

    MosaicSetup m_setup;
    MosaicServices m_services;
    AsyncRunner m_runner;
    MosaicControls m_controls;
    std::vector<MosaicPanelItem> m_panels;
    std::shared_ptr<MosaicLayout> m_layout;
    std::optional<MosaicResult> m_result;
    std::optional<std::vector<MosaicPanelTrim>> m_recipeTrims;
    std::optional<std::string> m_recipeId;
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
    // What follows the running job once it has succeeded (a recipe's stitch after its panels were read).
    std::function<void()> m_afterJob;
    // Set once the model is going, so that a job's late reports change nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace halvorn::app
