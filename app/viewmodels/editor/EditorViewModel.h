#pragma once

#include "common/NumberCulture.h"
#include "edit/EditPipeline.h"
#include "edit/LayerLook.h"
#include "edit/StampStroke.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/editor/CropBox.h"
#include "viewmodels/editor/DenoiseSettings.h"
#include "viewmodels/editor/EditState.h"
#include "viewmodels/editor/EditorCanvasTools.h"
#include "viewmodels/editor/EditorColour.h"
#include "viewmodels/editor/EditorFrame.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/editor/EditorLookControls.h"
#include "viewmodels/editor/EditorOutsideTools.h"
#include "viewmodels/editor/EditorRecovery.h"
#include "viewmodels/editor/EditorSaveState.h"
#include "viewmodels/editor/EditorSidebar.h"
#include "viewmodels/editor/EditorSkyNotes.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/editor/EditorStamp.h"
#include "viewmodels/editor/EditorSteps.h"
#include "viewmodels/editor/EditorToolSettings.h"
#include "viewmodels/editor/EditorView.h"
#include "viewmodels/editor/PreviewArena.h"
#include "viewmodels/editor/PreviewBitmap.h"
#include "viewmodels/editor/ProjectHistory.h"
#include "viewmodels/editor/ReferenceStars.h"
#include "viewmodels/editor/SharpenSettings.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QString>
#include <QVariantList>

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

namespace halvorn {
class PictureSolver;
}

namespace halvorn::app {

class NightVision;
struct RenderedPreview;
class SettingsSaver;

// The work of an editor operation asked to stop; the runner shows "Cancelled.".
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("Cancelled.") {}
};

// Between the steps of a run's work: a stop asked for ends the work here.
inline void StopIfAsked(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw OperationCancelled();
    }
}

// What the editor is built with: the view-model services, the settings saver (the settings it holds are the
// ones the editor reads and writes), night vision for what it shows, the user's number culture and the program's
// outside programs (none: nothing outside is found and the built-in methods serve).
struct EditorServices {
    ViewModelServices Services;
    SettingsSaver& Saver;
    const NightVision& Night;
    NumberCulture Culture{};
    std::shared_ptr<OutsideTools> Tools{};
    // Finds a picture's place on the sky, when the star database is installed: the colour calibration solves a
    // picture without a plate with it and the sky notes place their marks. None: the catalogue modes fall back to
    // the stellar locus, and the notes say the star database is not installed.
    std::shared_ptr<const PictureSolver> Solver{};
    // Where the sky catalogue's answers are kept between runs; none for no cache.
    std::optional<std::filesystem::path> CatalogueCache{};
    // The folder new projects go into; none: the user's documents' "Veldrin".
    std::optional<std::filesystem::path> ProjectsRoot{};
    // Bytes of scratch files (in the temporary folder) the history keeps of the steps it lets go from memory, so
    // that they can still be undone to; 0 keeps none.
    std::int64_t HistorySpillBudget = HistorySpill::DefaultBudget;
    // Where the editor keeps its recovery project while it holds unsaved work (EditorRecovery); none keeps none.
    std::optional<std::filesystem::path> RecoveryFolder{};
};

// The layers and the render pipeline of a source, made off the UI thread before the model is built.
struct EditorOpening {
    EditorSource Source;
    std::shared_ptr<EditPipeline> Pipeline;

    // Makes the picture layer (and the stars layer) and the pipeline over them. Throws the engine's argument
    // errors: "A layer has one plane or three.", "The stars layer is not the picture's size.".
    static EditorOpening Prepare(EditorSource source);
    // As Prepare, but a picture larger than its preview opens at preview size first: Pipeline holds a stand-in
    // made of the picture layer's preview planes, which renders as that layer's preview does, and MakeFull makes
    // the pipeline over the full-resolution layer, which the model runs on the pool and then takes over. An
    // unbalanced stack's stand-in is binned from its read planes, so that it shows before they are balanced. A
    // project or a picture with a stars layer opens whole, as Prepare does. A stack still to be read that is
    // larger than its preview is read by MakeFull: Pipeline holds a placeholder of its shape, which is never drawn,
    // and MakeFull hands the stand-in over as soon as it is binned from the read planes.
    static EditorOpening PrepareAtPreviewSizeFirst(EditorSource source);

    // Takes a stand-in made on the pool.
    using StandInSink = std::function<void(std::shared_ptr<EditPipeline>)>;
    // Without a stand-in: none, and Pipeline is the full-resolution one.
    std::function<std::shared_ptr<EditPipeline>(const StandInSink&)> MakeFull;
    int FullWidth = 0;  // the full picture's size, with MakeFull
    int FullHeight = 0;
    bool ReadsFirst = false; // Pipeline is a placeholder until MakeFull hands the stand-in over
};

// The picture editor's model: a picture layer and an optional stars layer, each shown through its own look, the
// look controls of the active layer, the inspector's cards, the one runner of long operations and the history of
// steps. Lives on the UI thread.
class EditorViewModel : public QObject, public IDefaultValues {
    Q_OBJECT
    // Opening and layers.
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)
    Q_PROPERTY(QString FileStem READ FileStem CONSTANT)
    Q_PROPERTY(QString Kind READ Kind CONSTANT)
    Q_PROPERTY(bool FitFullResolution READ FitFullResolution CONSTANT)
    Q_PROPERTY(bool HasStarsChoices READ HasStarsChoices CONSTANT)
    Q_PROPERTY(int ImageWidth READ ImageWidth NOTIFY ImageWidthChanged)
    Q_PROPERTY(int ImageHeight READ ImageHeight NOTIFY ImageHeightChanged)
    Q_PROPERTY(int ActiveLayer READ ActiveLayer WRITE SetActiveLayer NOTIFY ActiveLayerChanged)
    Q_PROPERTY(bool HasStars READ HasStars WRITE SetHasStars NOTIFY HasStarsChanged)
    Q_PROPERTY(bool ShowStars READ ShowStars WRITE SetShowStars NOTIFY ShowStarsChanged)
    Q_PROPERTY(QString StarsFrom READ StarsFrom WRITE SetStarsFrom NOTIFY StarsFromChanged)
    Q_PROPERTY(bool StarsFromThis READ StarsFromThis NOTIFY StarsFromThisChanged)
    Q_PROPERTY(bool StarsActive READ StarsActive NOTIFY StarsActiveChanged)
    Q_PROPERTY(bool IsMergedLayer READ IsMergedLayer NOTIFY IsMergedLayerChanged)
    Q_PROPERTY(bool IsColour READ IsColour NOTIFY IsColourChanged)
    Q_PROPERTY(bool ShowLayerBar READ ShowLayerBar NOTIFY ShowLayerBarChanged)
    Q_PROPERTY(QString LayerName READ LayerName NOTIFY StarsActiveChanged)
    Q_PROPERTY(QString ActiveLayerSectionLabel READ ActiveLayerSectionLabel NOTIFY ActiveLayerSectionLabelChanged)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool StatusIsError READ StatusIsError NOTIFY StatusIsErrorChanged)
    Q_PROPERTY(halvorn::app::DenoiseSettings* Denoise READ Denoise CONSTANT)
    Q_PROPERTY(halvorn::app::SharpenSettings* Sharpen READ Sharpen CONSTANT)
    Q_PROPERTY(halvorn::app::EditorFrame* Frame READ Frame CONSTANT)
    Q_PROPERTY(halvorn::app::EditorSkyNotes* SkyNotes READ SkyNotes CONSTANT)
    Q_PROPERTY(halvorn::app::EditorOutsideTools* OutsideTools READ OutsideToolsFound CONSTANT)
    Q_PROPERTY(bool CanRemoveStars READ CanRemoveStars NOTIFY HasStarsChanged)
    Q_PROPERTY(halvorn::app::EditorGradient* Gradient READ Gradient CONSTANT)
    Q_PROPERTY(halvorn::app::EditorColour* Colour READ Colour CONSTANT)
    Q_PROPERTY(halvorn::app::EditorStamp* Stamp READ Stamp CONSTANT)
    Q_PROPERTY(QVariantList StarsChoices READ StarsChoiceRows CONSTANT)
    // The runner.
    Q_PROPERTY(bool Busy READ Busy NOTIFY BusyChanged)
    Q_PROPERTY(bool Idle READ Idle NOTIFY IdleChanged)
    Q_PROPERTY(bool CanCancel READ CanCancel NOTIFY BusyChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(bool ProgressKnown READ ProgressKnown NOTIFY ProgressKnownChanged)
    // The parts of the window, each bound by its own controls.
    Q_PROPERTY(halvorn::app::EditorLookControls* Look READ Look CONSTANT)
    Q_PROPERTY(halvorn::app::EditorSidebar* Inspector READ Inspector CONSTANT)
    Q_PROPERTY(halvorn::app::EditorSteps* Steps READ Steps CONSTANT)
    Q_PROPERTY(halvorn::app::EditorView* View READ View CONSTANT)
    Q_PROPERTY(halvorn::app::EditorCanvasTools* CanvasTools READ CanvasTools CONSTANT)
    Q_PROPERTY(halvorn::app::EditorSaveState* Saving READ Saving CONSTANT)

public:
    using ProgressReporter = std::function<void(double)>;
    using MessageReporter = std::function<void(const std::string&)>;
    // What a run hands back to the UI thread: the step that puts its result in place (SetLayers, Record, a
    // status), run before the editor is idle again; may be empty.
    using UiStep = std::function<void()>;
    using RunWork = std::function<UiStep(const ProgressReporter&, const MessageReporter&, std::stop_token)>;
    // A property's own announcement.
    using Announcement = void (EditorViewModel::*)();
    // Every layer is binned for previews about this many pixels across.
    static constexpr int PreviewSize = 1600;

    // Builds the model over prepared layers, as the window that opens the editor does.
    EditorViewModel(EditorOpening opening, EditorServices services, QObject* parent = nullptr);
    ~EditorViewModel() override;

    // Opens a source without stalling the UI thread: the source is made (files read) and its layers and pipeline
    // are built on the pool, the model on the UI thread, where opened receives it. A source the engine refuses, or
    // a file its reader refuses, ends in failed with their message.
    static void Open(std::function<EditorSource()> makeSource, EditorServices services,
                     std::function<void(std::unique_ptr<EditorViewModel>)> opened,
                     std::function<void(const std::string&)> failed);
    static void Open(EditorSource source, EditorServices services,
                     std::function<void(std::unique_ptr<EditorViewModel>)> opened,
                     std::function<void(const std::string&)> failed);

    // Opening and layers.
    const EditorSource& Source() const {
        return m_source;
    }
    EditPipeline& Pipeline() const {
        return *m_pipeline;
    }
    const std::array<LayerLook, 2>& Looks() const {
        return m_looks;
    }
    const std::array<LayerLook, 2>& BaseLooks() const {
        return m_baseLooks;
    }
    // A timer of the editor's services, for the window's own delays.
    std::unique_ptr<UiTimer> MakeTimer() const {
        return m_services.Services.Timers.Make();
    }
    // The user's number culture, for the texts the window formats.
    const NumberCulture& Culture() const {
        return m_services.Culture;
    }
    QString Title() const;
    QString Detail() const;
    QString FileStem() const;
    QString Kind() const;
    bool FitFullResolution() const {
        return m_source.FitFullResolution;
    }
    bool HasStarsChoices() const {
        return !m_source.StarsChoices.empty();
    }
    int ImageWidth() const {
        return m_imageWidth;
    }
    int ImageHeight() const {
        return m_imageHeight;
    }
    int ActiveLayer() const {
        return m_activeLayer;
    }
    void SetActiveLayer(int layer);
    bool HasStars() const {
        return m_hasStars;
    }
    void SetHasStars(bool hasStars);
    bool ShowStars() const {
        return m_showStars;
    }
    void SetShowStars(bool show);
    QString StarsFrom() const {
        return m_starsFrom;
    }
    void SetStarsFrom(const QString& from);
    bool StarsFromThis() const {
        return m_starsFromThis;
    }
    std::shared_ptr<EditLayer> ActiveLayerData() const;
    bool StarsActive() const {
        return m_activeLayer == 1 && m_hasStars;
    }
    bool IsMergedLayer() const;
    bool IsColour() const;
    bool ShowLayerBar() const {
        return m_hasStars && !m_inspector->IsFrameTab();
    }
    QString LayerName() const;
    QString ActiveLayerSectionLabel() const;
    // The noise reduction's settings, made with the editor; IsColour follows the picture.
    DenoiseSettings* Denoise() const { return m_denoise; }
    SharpenSettings* Sharpen() const { return m_sharpen; }
    // The frame, title and logo of the finished picture, and their preview around the picture.
    EditorFrame* Frame() const { return m_frame; }
    // What the annotations name in the picture, and the search for its place on the sky.
    EditorSkyNotes* SkyNotes() const { return m_skyNotes; }
    EditorOutsideTools* OutsideToolsFound() const { return m_outsideTools; }
    EditorGradient* Gradient() const { return m_gradient; }
    EditorColour* Colour() const { return m_colour; }
    EditorStamp* Stamp() const { return m_stamp; }
    // What the Look tab's cards, the inspector, the history column, the canvas, the tool bars and the save bar bind.
    EditorLookControls* Look() const { return m_lookControls; }
    EditorSidebar* Inspector() const { return m_inspector; }
    EditorSteps* Steps() const { return m_historyColumn; }
    EditorView* View() const { return m_view; }
    EditorCanvasTools* CanvasTools() const { return m_canvasTools; }
    EditorSaveState* Saving() const { return m_saving; }

    // Gradient removal with the chosen method and its settings; one step replacing the picture layer, the sky
    // stretch fitted again. The advice against it never blocks it.
    Q_INVOKABLE void RemoveGradientAsync();
    // The advice against gradient removal for the opening picture, asked once on the pool after the first preview
    // was made and drawn (or could not be made); it only ever sets the gradient card's advisory.
    void AssessGradientAsync();
    bool AssessingGradient() const { return m_assessingGradient; }
    // The full-resolution picture is still being made ready: the picture shown is its stand-in at preview size, and
    // the editor is busy ("Opening the full picture…") until the full layer is in.
    bool OpeningFullPicture() const { return m_fullMade.valid(); }
    // The stack is still being read: nothing is drawn yet, and the editor is busy as while the full picture opens.
    bool ReadingPicture() const { return m_readingFirst; }
    // The stack it was opened on could not be read (ReadFailed said why): nothing shows, nothing may act, and no
    // work of its opening runs any more.
    bool FailedToRead() const { return m_failedToRead; }
    // The full picture could not be made (FullPictureFailed said why): its stand-in stays shown, the editor stays
    // busy so that nothing acts on it, and no work of its opening runs any more.
    bool FailedFullPicture() const { return m_failedFullPicture; }
    // The first preview was shown (by a window: drawn): the gradient's advice starts, and a stand-in at preview size
    // makes way for the full picture once that is ready too, so that the stand-in is always what shows first.
    void FirstPreviewShown();
    // A window shows this editor: the advice waits until the window has drawn the first preview and says so
    // (FirstPreviewShown), rather than starting once the preview is made. Before the first render ends.
    void AssessAfterTheWindowDrew() { m_assessAfterTheWindowDrew = true; }
    // Neutralises the sky colour from the patch round a clicked point (picture pixels, y from the top).
    Q_INVOKABLE void PickBackgroundAsync(QPointF point);
    // "red +0.00123, blue -0.00050": the amounts a pick added to red and blue, from its shifts.
    static QString CorrectionText(double shiftRed, double shiftBlue);
    // Calibrates the star colours of both layers by the catalogue or the stellar locus.
    Q_INVOKABLE void CalibrateStarColorsAsync();

    // Stars from another picture of the same field and size: its stars taken out with the star-removal program,
    // lined up on this picture's by their patterns, made the stars layer; this picture's own stars are taken out
    // first when it still has them. One step.
    void StarsFromAsync(StarsChoice choice);
    // The source's choice of that index; nothing for an index outside the list.
    Q_INVOKABLE void StarsFromChoiceAsync(int index);
    // The same with a picture file the reader accepts (FITS, XISF, TIFF).
    Q_INVOKABLE void StarsFromFileAsync(const QString& path);
    // The source's choices as the menu shows them: {Label, Detail}.
    QVariantList StarsChoiceRows() const;
    // How many reference stars this picture has, once an operation has looked for them.
    std::optional<int> ReferenceStarCount() const;

    // The stamp: the canvas's press (with Alt: picks the source), drag and release, in picture pixels, y from the
    // top. Each stroke that painted is one step.
    Q_INVOKABLE void StampStart(QPointF point, bool alt);
    Q_INVOKABLE void StampMove(QPointF point);
    Q_INVOKABLE void StampEnd();
    Q_INVOKABLE void SetStampHeal(bool heal);
    Q_INVOKABLE void ResizeStamp(bool bigger);
    // The layer a stroke paints: the one in the pipeline when the stamp made it and no other step holds it, else
    // a copy put in its place.
    // Whether a stroke on the layer paints it in place: the stamp's own copy, held by no step before the current.
    bool StrokePaintsInPlace(bool onStars) const;
    std::shared_ptr<EditLayer> LayerToStamp(bool onStars);
    // The copy a stroke on the active layer will paint, begun on the pool when the source is picked.
    struct PreparedCopy {
        std::shared_ptr<EditLayer> From;
        std::mutex Lock; // guards Copy, which the pool sets
        std::shared_ptr<EditLayer> Copy;
    };
    void PrepareStampCopy();
    // The prepared copy of this layer when the pool has made it, else none; the prepared copy goes either way.
    std::shared_ptr<EditLayer> TakePreparedCopy(const std::shared_ptr<EditLayer>& layer);
    void DropPreparedCopy();
    // Paints the stroke's waiting points; under the pipeline's lock.
    void PaintWaitingPoints();
    QString DescribeStroke(const StampPatch& patch, bool onStars) const;
    // The interval within which a drag refreshes the display once.
    static constexpr std::chrono::milliseconds StampRefreshInterval{80};
    // Star separation: the outside program takes the stars out into a layer of their own; merging bakes both
    // layers through their looks into one stretched picture; dropping leaves the stars layer out. One step each.
    bool CanRemoveStars() const;
    Q_INVOKABLE void RemoveStarsAsync();
    Q_INVOKABLE void MergeStarsAsync();
    Q_INVOKABLE void DropStars();
    // Reduces the noise of the layer being edited with the outside program found or the built-in wavelets, with
    // the noise-reduction settings. One step.
    Q_INVOKABLE void DenoiseAsync();
    // Deconvolves the linear picture with BlurXTerminator, or the built-in Richardson-Lucy method while nothing
    // outside can; with a stars layer, over the picture and its stars, the change shared back. One step.
    Q_INVOKABLE void SharpenAsync();
    void SharpenBuiltInAsync();
    // The sharpening values as a step text ends: "0.50, nebulosity 0.50, halos 0, blur found from the stars".
    QString SharpenSettingsTail() const;
    // A change of the tool settings waits for its delayed save.
    bool ToolSettingsPending() const { return m_toolSettings && m_toolSettings->SavePending(); }
    QString Status() const {
        return m_status;
    }
    bool StatusIsError() const {
        return m_statusIsError;
    }
    void SetStatus(const QString& text, bool isError);
    // Replaces both layers (stars may be none) after an operation or a history move.
    void SetLayers(std::shared_ptr<EditLayer> picture, std::shared_ptr<EditLayer> stars, bool starsFromThis,
                   const QString& starsFrom);
    Q_INVOKABLE void SelectLayer(int layer);

    // The preview. Every change of what is drawn asks for a render; requests made while one runs cost one more
    // pass. Zoomed in far enough, the visible part is rendered at full resolution too.
    void RequestRender();
    // The canvas moved or zoomed: view is the visible part in picture pixels, zoom the layout units per picture
    // pixel. Renders 140 ms after the last of a burst of reports.
    Q_INVOKABLE void ViewChanged(const QRectF& view, double zoom);
    bool NeedsCrop() const;
    QRect CropWindow() const;
    // The pixel readout: the pointer over the picture (in picture pixels), none when it left.
    void PointerOver(std::optional<QPointF> point);
    void ShowPixel(QPointF point);
    // Brings the comparison up to date after the layers or the stars' visibility changed.
    void RefreshCompare();
    // The crop tool's box applied and the rotate tool's turns, mirror, flip and straightening; one history step
    // each. Crops both layers to the box (the stretch kept); a box that is the whole picture unturned does nothing.
    Q_INVOKABLE void ApplyCropAsync();
    // The history's name of each turn: "Rotated 90° counter-clockwise" … "Flipped top to bottom".
    static QString OrientationLabel(PictureTurn turn);
    Q_INVOKABLE void OrientAsync(int turn);
    Q_INVOKABLE void RotateByAngleAsync();

    // How many renders were asked for and made, for the driver's checks.
    struct RenderCounters {
        int RenderRequests = 0;
        int PreviewRenders = 0;
        int CropRenders = 0;
        int BeforeRenders = 0;
        int StrokeCopies = 0; // layers a stroke's press copied itself, the pool's copy not being ready
    };
    const RenderCounters& Counters() const {
        return m_counters;
    }
    // No render runs or waits: the loop is stopped, no view report waits for its timer, no before-picture is
    // being rendered, and no full picture is still to replace its stand-in (its render comes then).
    bool RenderSettled() const;

    // Saving: each a run of the runner; none records a history step.
    //
    // The finished picture at full size, in the format its extension names (PictureFile: JPEG, JPEG XL, PNG or
    // 16-bit TIFF; another extension fails the save with the list). Written through "<path>.part": a cancelled or
    // failed save leaves an older file there untouched.
    void SavePictureAsync(const QString& path);
    // Puts a bitmap on the clipboard, on the UI thread: the size put there, or none without a clipboard.
    using PictureCopier = std::function<std::optional<QSize>(const QImage&)>;
    // The finished picture rendered and made a clipboard bitmap off the UI thread, then handed to the copier.
    void CopyPictureAsync(PictureCopier copier);
    // The linear layers as float FITS (or float TIFF for a TIFF path), the stars layer beside the picture's.
    void SaveLayersAsync(const QString& path);
    // Copies the stack files that are still there into the folder, none replacing a file there.
    void SaveStacksAsync(const QString& folder);

    // Projects (EditorProjects.cpp).
    std::filesystem::path ProjectsRoot() const;
    // Saves into the open project, or into a new folder named after the name (the suggested name when blank): the
    // layers, the preview and the description, the stacks copied in. False when another run is going (nothing
    // done). ProjectSaveEnded tells how it ended; ProjectSaved follows a save that completed.
    Q_INVOKABLE bool SaveProjectAsync(const QString& name = {});
    // What closing the editor window does now: "close", or "ask" (the save-project dialog in its closing form).
    // An owner's close, a run under way or nothing unsaved close without a question.
    Q_INVOKABLE QString ClosingDecision(bool ownerClosing) const;
    // What quitting the program does to this editor now: "wait" while a project save runs (the quit goes on once
    // it ended), "ask" as the window's own close does, else "close" (other work is cancelled).
    Q_INVOKABLE QString QuitDecision() const;
    bool SavingProject() const {
        return m_savingProject;
    }

    // The runner.
    bool Busy() const {
        return m_busy;
    }
    bool Idle() const {
        return !m_busy;
    }
    // A run that can be stopped is going: the opening's wait for the full picture cannot.
    bool CanCancel() const {
        return m_busy && m_runCancellation != nullptr;
    }
    double Progress() const {
        return m_progress;
    }
    bool ProgressKnown() const {
        return m_progressKnown;
    }
    // Runs one operation: nothing happens while another runs. The work runs on the pool; its reports reach the
    // UI thread in order; its UI step runs there before the editor is idle again. Failures end in the status line.
    void RunAsync(const QString& label, RunWork work);
    Q_INVOKABLE void Cancel();
    // How a run's failure reads in the status line, first match: cancellation ("Cancelled.", not an error), the
    // errors whose message is a sentence for the user ("<label> failed: <message>"), running out of memory; none
    // for an error nobody expected. The outside tools' own errors, whose message stands alone, join here first.
    struct RunFailure {
        QString Text;
        bool IsError = true;
    };
    static std::optional<RunFailure> FailureText(const QString& label, const std::exception_ptr& error);

    // The history.
    const std::vector<EditState>& HistorySteps() const {
        return m_steps;
    }
    // The distinct (picture, stars) layer pairs whose pixels the history holds.
    int KeptPixelPairs() const;
    EditState Capture(const QString& text, std::optional<std::string> key) const;
    void Record(const QString& text, std::optional<std::string> key);
    void RecordStamp(const QString& text, StampPatch patch, bool onStars);
    // A stroke painted this layer in place: every step but the current one that holds it showed it before the
    // stroke, so it lets go of its layers and is rebuilt from the patches when shown again.
    void LetGoOfPainted(const std::shared_ptr<EditLayer>& painted);
    bool Available(int index) const;
    struct ChainStart {
        bool Found = false;
        int Start = 0;
        bool Forward = false;
    };
    ChainStart Chain(int index) const;
    static ChainStart ChainOf(const std::vector<EditState>& steps, int index);
    struct Rebuilt {
        bool Found = false;
        std::shared_ptr<EditLayer> Picture;
        std::shared_ptr<EditLayer> Stars;
    };
    Rebuilt Rebuild(int index) const;
    // The step's layers from the steps given: read back from its files, or from a kept neighbour through the stamp
    // patches between them. Any thread.
    static Rebuilt RebuildOf(const std::vector<EditState>& steps, int index);
    // Goes to a step. A step whose layers are in a reopened project's files is read back on the pool first and
    // shown once read, unless another move came meanwhile; the step on screen stays until then.
    Q_INVOKABLE bool GoTo(int index);
    // The step a move goes to: the one being read back, else the one on screen.
    int AimedStep() const;
    // A step is being read back, or a move waits for one to end.
    bool ReadingStep() const { return m_readingStep || m_aimedStep.has_value(); }
    Q_INVOKABLE bool Undo();
    Q_INVOKABLE bool Redo();

    // The looks.
    void ChangeLook(const std::function<LayerLook(LayerLook)>& change, const std::optional<QString>& label,
                    const std::string& key);
    void RecordLook(int layer, const std::optional<QString>& label, const std::string& key);
    std::string Describe(const LayerLook& before, const LayerLook& after, int layer) const;
    // Loads the active layer's look into the Look tab's controls, which learn the layer first.
    void LoadLook();
    void RefreshLookLayer();
    void PushLooks();
    LayerLook BaseLook(LayerKind kind) const;
    Q_INVOKABLE void ResetLook();
    Q_INVOKABLE void ResetStretch();
    Q_INVOKABLE void ResetColorSaturation();
    std::optional<double> DefaultOf(const QString& name) const override;

    // What each change announces besides itself, one list each.
    static std::span<const Announcement> ActiveLayerAnnounces();
    static std::span<const Announcement> HasStarsAnnounces();
    static std::span<const Announcement> SetLayersAnnounces();
    static std::span<const Announcement> BusyAnnounces();

signals:
    void ImageWidthChanged();
    void ImageHeightChanged();
    void ActiveLayerChanged();
    void HasStarsChanged();
    void ShowStarsChanged();
    void StarsFromChanged();
    void StarsFromThisChanged();
    void StarsActiveChanged();
    void IsMergedLayerChanged();
    void IsColourChanged();
    void ShowLayerBarChanged();
    void ActiveLayerSectionLabelChanged();
    void StatusChanged();
    void StatusIsErrorChanged();
    void BusyChanged();
    // The stack being read for the opening could not be: the text says why, as the status line does.
    void ReadFailed(const QString& message);
    // The full picture of the opening could not be made: the text says why, as the status line does.
    void FullPictureFailed(const QString& message);
    void IdleChanged();
    void ProgressChanged();
    void ProgressKnownChanged();
    // A project save ended: saved, or failed, cancelled (the status line says why).
    void ProjectSaveEnded(bool saved);
    // A project save completed; the main window refreshes its project lists.
    void ProjectSaved();

private:
    // Whether the model still exists, for what the pool and the dispatcher hand back later.
    struct Alive {};

    void Announce(std::span<const Announcement> announcements);
    void AppendOpeningStep();
    // The constructor's project steps, each nothing without a project: its starting looks, noise reference, stars
    // flag, dates, folder and name; its history labels as past steps; its frame.
    void OpenProject();
    void AddPastSteps();
    // A past step from what the project kept of it: its looks, and its layers (the ones just opened, or files of
    // the project read when it is gone back to) or its stroke; shared files give one object.
    void TakePastStep(
        EditState& step, const ProjectStep& kept,
        std::map<std::pair<std::string, std::optional<std::string>>, std::shared_ptr<ProjectStepLayers>>& files);
    // What a project save keeps of the steps up to the one on screen.
    std::vector<ProjectHistory::Step> HistoryToKeep() const;
    // The project's files the steps were read back from and may read again (a step let go from memory, one
    // redo goes to), which a save leaves in place.
    std::set<std::string> HeldProjectFiles() const;
    void RestoreProjectFrame();
    // A save's end on the UI thread: the model edits that project, saved at that step.
    void TakeSavedProject(const std::filesystem::path& folder, const QString& name, std::uint64_t step);
    ProjectData ProjectSnapshot(const std::string& name) const;
    // The sky solution's header cards for the picture layer, when the solution is of the layer's size.
    std::optional<FitsWriter::Cards> LayerWcs() const;
    // Lets go of the pixels of the steps besides the opening, the one on screen and the two newest distinct pairs,
    // spilling them to scratch files where it can; with keepUnspilled, only of those the scratch files hold.
    void ReleaseOldPictures(bool keepUnspilled = false);
    void RefreshHistory();
    void SetBusy(bool busy);
    // The opening at preview size first: the full pipeline is made and renders once on the pool, so that its fits
    // are made, then takes the stand-in's place (a stack being read hands its stand-in over on the way).
    void ReadyFullPictureAsync(std::function<std::shared_ptr<EditPipeline>(const EditorOpening::StandInSink&)> make);
    void TakeFullPicture();
    // The stand-in binned from the stack just read takes the placeholder's place.
    void TakeStandIn(std::shared_ptr<EditPipeline> standIn);
    // What hands a stand-in over from the pool: it renders it there and shows that render once taken (rendering
    // again when looks changed since this was made).
    EditorOpening::StandInSink StandInHandOver();
    // A whole-picture render made on the pool goes on screen.
    void ShowWhole(RenderedPreview& rendered);
    // The full-resolution picture layer, also while its stand-in is shown.
    std::shared_ptr<EditLayer> PictureLayer() const;
    void FinishRun();
    int ActiveLayerIndex() const {
        return StarsActive() ? 1 : 0;
    }
    // One pass of the render loop: the detail render when zoomed in, then the preview, then the next pass while
    // requests came in meanwhile.
    void RenderPass();
    void RenderWhole();
    // A render failed: the loop ends; the kinds a render can fail with show in the status line.
    void RenderFailed(const std::exception_ptr& error);
    void RenderBeforeAsync();
    // The opening step's picture has this picture's size, so that the two can be compared.
    bool OpeningHasThisSize() const;
    // Comparing turned on: the before-picture is rendered where there is none of the stars' visibility.
    void RenderBeforeWhenComparing();
    // The press tools' own side effects: a hint in the status line when one starts, a stroke ended when the
    // stamp goes.
    void PickingBackgroundTurned();
    void StampTurned();
    void FinishOrientation(const QString& label, std::shared_ptr<EditLayer> picture, std::shared_ptr<EditLayer> stars);
    void RefreshStamp();

    EditorSource m_source;
    std::shared_ptr<EditPipeline> m_pipeline;
    // The full-resolution pipeline while m_pipeline renders its stand-in at preview size; none once it is in.
    // The full-resolution pipeline being made and readied while m_pipeline renders its stand-in; none once it is
    // in. It holds none when it could not be made (m_fullFailure says why).
    std::shared_future<std::shared_ptr<EditPipeline>> m_fullMade;
    std::string m_fullFailure;
    bool m_assessWhenFull = false;    // the gradient's advice was asked for before the full picture was in
    bool m_fullReady = false;         // the full picture's pipeline was made and has made its fits
    bool m_firstPreviewShown = false; // FirstPreviewShown came
    bool m_readingFirst = false;      // m_pipeline is a placeholder while the stack is read
    bool m_failedToRead = false;
    bool m_failedFullPicture = false;
    EditorServices m_services;
    std::array<LayerLook, 2> m_looks;
    std::array<LayerLook, 2> m_baseLooks;
    QDateTime m_created;
    bool m_savingProject = false;
    bool m_projectSaveSucceeded = false;
    mutable std::uint64_t m_stepSerials = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_activeLayer = 0;
    bool m_hasStars = false;
    DenoiseSettings* m_denoise = new DenoiseSettings(this);
    SharpenSettings* m_sharpen = new SharpenSettings(this);
    EditorOutsideTools* m_outsideTools = new EditorOutsideTools(m_services.Tools, *m_denoise, this);
    std::unique_ptr<EditorToolSettings> m_toolSettings;
    EditorGradient* m_gradient;
    EditorColour* m_colour = new EditorColour(this);
    EditorStamp* m_stamp = new EditorStamp(this);
    bool m_assessingGradient = false;
    bool m_gradientAssessmentStarted = false; // once the first preview was drawn (or could not be)
    bool m_assessAfterTheWindowDrew = false;
    // Stops the editor's own background work (the assessment) when it closes.
    std::stop_source m_stop;
    std::shared_ptr<ReferenceStars> m_referenceStars = std::make_shared<ReferenceStars>();
    std::unique_ptr<StampStroke> m_currentStroke;
    // The stroke's points not yet painted: the pipeline's lock was held by a render when they came.
    std::vector<QPointF> m_stampPoints;
    std::shared_ptr<EditLayer> m_strokeLayer;
    bool m_strokeOnStars = false;
    std::chrono::steady_clock::time_point m_lastStampRefresh{};
    std::array<std::shared_ptr<EditLayer>, 2> m_stampCopies;
    std::shared_ptr<PreparedCopy> m_preparedCopy;
    EditorFrame* m_frame = nullptr;
    EditorView* m_view = new EditorView(this, m_services.Services.Pool);
    EditorCanvasTools* m_canvasTools = nullptr;
    EditorSaveState* m_saving = new EditorSaveState(m_source, this);
    EditorSidebar* m_inspector = new EditorSidebar(m_services.Saver, this);
    EditorSteps* m_historyColumn = new EditorSteps(this);
    EditorLookControls* m_lookControls = new EditorLookControls(
        EditorLookControls::Editor{
            .ChangeLook = [this](const EditorLookControls::LookChange& change, const std::optional<QString>& label,
                                 const std::string& key) { ChangeLook(change, label, key); },
            .ActiveLook = [this]() -> const LayerLook& { return m_looks[ActiveLayerIndex()]; },
            .BaseLook = [this] { return BaseLook(StarsActive() ? LayerKind::Stars : LayerKind::Sky); },
            .ChannelChosen = [this](int channel) { m_view->ShowChannel(channel); }},
        this);
    EditorSkyNotes* m_skyNotes = nullptr;
    bool m_showStars = true;
    QString m_starsFrom;
    bool m_starsFromThis = false;
    QString m_status;
    bool m_statusIsError = false;

    bool m_busy = false;
    double m_progress = 0;
    bool m_progressKnown = false;
    std::shared_ptr<std::stop_source> m_runCancellation;

    // Declared before the steps, which hold its spills: the steps go first, then its folder.
    HistorySpill m_spill{m_services.HistorySpillBudget};
    std::vector<EditState> m_steps;
    int m_stepIndex = 0;
    // A step whose files (its project's, or the scratch folder's) are being read back. One read runs at a time;
    // when it ends, the step aimed at then shows (or is read next), and a read that an edit made since has
    // overtaken shows nothing.
    bool ReadsFiles(int index) const;
    void DropStepRead();
    void ReadStepAsync(int index);
    void StepRead(int index, std::uint64_t read, std::uint64_t serial, Rebuilt rebuilt);
    void HoldRebuilt(int index, Rebuilt rebuilt);
    void ShowStep(int index);
    std::optional<int> m_aimedStep;
    bool m_readingStep = false;
    std::uint64_t m_stepReadSerial = 0;
    int m_stepReadStart = 0; // the step whose files the read in flight reads
    int m_openingIndex = 0;

    std::unique_ptr<UiTimer> m_viewTimer;
    // The recovery project while there is unsaved work: written at a calm moment after the last change, on the
    // pool; none without a recovery folder.
    void StartRecovery();
    void ScheduleRecovery();
    void WriteRecovery();
    std::shared_ptr<EditorRecovery> m_recovery;
    std::unique_ptr<UiTimer> m_recoveryTimer;
    std::uint64_t m_recoverySerial = 0;
    QRectF m_viewRect;
    double m_viewZoom = 1;
    bool m_renderDirty = true;
    bool m_renderRunning = false;
    int m_beforeGeneration = 0;
    int m_beforeRendering = 0;
    std::optional<QPointF> m_pointerPoint;
    RenderCounters m_counters;

    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
    // The workers of the preview and detail renders; shared with the renders under way.
    std::shared_ptr<PreviewArena> m_previewArena = std::make_shared<PreviewArena>();

};

} // namespace halvorn::app
