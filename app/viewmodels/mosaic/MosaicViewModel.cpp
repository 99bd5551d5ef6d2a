/*
 * Runs the mosaic window: it loads panels, plans their layout on a sky canvas, stitches them,
 * previews the result, lets single panels be trimmed and hands the mosaic to a file, the editor or
 * a workflow step. Long work goes through RunJob one job at a time; the work runs on a background
 * thread and returns a closure that changes the window's state on the UI thread. Trims show first
 * in a quick binned preview and mark the full-size planes stale; saving, opening the editor and
 * applying first pass through EnsureFullResolutionTrimApplied, which recomposes those planes. The
 * loads, plans, stitches and preview renders share the same panel objects through shared pointers,
 * so the order of snapshots and signals matters. A window opened on a step's result is in review
 * mode, where panels are neither added nor removed and no recipe is saved.
 */
#include "viewmodels/mosaic/MosaicViewModel.h"

#include "common/AsciiCase.h"
#include "common/OperationErrors.h"
#include "common/PartFile.h"
#include "common/SaveFailure.h"
#include "decoders/PictureFiles.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "edit/LayerLook.h"
#include "edit/TiffWriter.h"
#include "export/PictureFile.h"
#include "mosaic/MosaicPlanning.h"
#include "mosaic/MosaicStitch.h"
#include "pictures/FitsWriter.h"
#include "viewmodels/common/LocaleCulture.h"
#include "viewmodels/mosaic/MosaicLayoutPainter.h"
#include "viewmodels/mosaic/MosaicPanelNotes.h"
#include "viewmodels/mosaic/MosaicPreview.h"

#include <QLocale>

#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

// The binned preview and the shown picture are about this many pixels across.
constexpr int PreviewSide = 1800;

constexpr auto PickPanelStatus = "Click any panel on the mosaic (or in the left list) and use Selected Panel "
                                 "Fine-Tuning to adjust its brightness, contrast, or sky floor in real time.";

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// ASCII case folding: target names are compared the way their users type them.
std::string Folded(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char holds for bytes above 127 on many platforms.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Blank text gives an empty string. For "  M31\n" first is 2 and the last kept character is at 4,
// so the length is 4 - 2 + 1 = 3 and "M31" comes back.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Names with blanks and repeats (ignoring case) dropped, the first occurrence kept.
void AddDistinct(std::vector<std::string>& names, const std::optional<std::string>& name) {
    // A missing name is skipped like a blank one. With "M31" already in the list, " m31 " trims
    // and folds to the same key and adds nothing; the spelling that came first stays.
    if (!name) {
        return;
    }
    const std::string trimmed = Trimmed(*name);
    if (trimmed.empty()) {
        return;
    }
    const std::string key = Folded(trimmed);
    if (std::none_of(names.begin(), names.end(), [&](const std::string& seen) { return Folded(seen) == key; })) {
        names.push_back(trimmed);
    }
}

bool IsFitsName(const fs::path& path) {
    const std::string extension = Folded(path.extension().string());
    return extension == ".fits" || extension == ".fit" || extension == ".fts";
}

// The planes with the canvas's sky solution and the panel count.
void WriteMosaicFits(const fs::path& path, const MosaicResult& result, std::size_t panelCount) {
    FitsWriter::Cards cards;
    // The sky cards go in only when the plate has a solution, so an unsolved mosaic is still
    // written, with OBJECT as its one card from here.
    if (result.Plate.HasWcs()) {
        cards = result.Plate.ToFitsWcsCards(1);
    }
    cards.emplace_back("OBJECT", fmt::format("Mosaic ({} panels)", panelCount));
    // The spans only view the planes, so nothing large is copied here; the result has to stay
    // alive and unchanged until WritePlanes returns.
    const std::vector<std::span<const float>> planes(result.Planes.begin(), result.Planes.end());
    WriteThroughPart(path, [&](const fs::path& part) {
        FitsWriter::WritePlanes(part, planes, result.Width, result.Height, &cards);
    });
}

// The auto-stretched picture of the planes, with the sky fitted on the full-size picture.
StretchedImage RenderStretched(const MosaicResult& result, const std::function<void(double)>& progress,
                               std::stop_token stop) {
    auto layer = std::make_shared<EditLayer>(result.Planes, result.Width, result.Height, 1600, false);
    EditPipeline pipeline(layer);
    pipeline.SetFitFullResolution(true);
    pipeline.SetLook(LayerLook::Default(LayerKind::Sky));
    return pipeline.RenderFull(progress, std::move(stop));
}

bool IsTiffName(const fs::path& path) {
    const std::string extension = Folded(path.extension().string());
    return extension == ".tif" || extension == ".tiff";
}

// A panel's four canvas corners with rows counted from the top, as the pictures are drawn: the footprint counts
// them so already (turning them again put a panel's outline where its mirror image lay).
QVariantList CornersFromTop(const MosaicPanel& panel) {
    QVariantList corners;
    // A footprint without exactly four corners gives an empty list, so a panel that has not been
    // placed has no outline to draw.
    if (panel.Footprint.size() != 4)
        return corners;
    for (const PixelPoint& point : panel.Footprint) {
        corners.push_back(QPointF(point.X, point.Y));
    }
    return corners;
}

// " Left out: ..." naming the panels the mosaic cannot use, or nothing.
std::string LeftOutNote(const std::vector<std::shared_ptr<MosaicPanel>>& panels) {
    // The leading blank lets callers append the note straight after a sentence; with nothing left
    // out the empty text goes back without it, so no stray blank ends the status line.
    const std::string leftOut = MosaicStitcher::LeftOutText(panels);
    return leftOut.empty() ? leftOut : " " + leftOut;
}

} // namespace

// Chooses the format from the file name, on the job's thread. A FITS name gets linear planes
// whatever linearTiff says; a TIFF name gets linear floats only when linearTiff is set. So "m.tif"
// without the flag, like "m.png", is stretched first and then saved as a picture.
void MosaicViewModel::WriteResult(const fs::path& path, bool linearTiff, const MosaicResult& result,
                                  std::size_t panelCount, const JobContext& job) {
    if (IsFitsName(path)) {
        job.Status("Writing 32-bit linear FITS mosaic with WCS headers…");
        WriteMosaicFits(path, result, panelCount);
    } else if (linearTiff && IsTiffName(path)) {
        job.Status("Writing 32-bit linear TIFF mosaic…");
        WriteThroughPart(path, [&](const fs::path& part) {
            TiffWriter::WriteFloat(part, result.Planes, result.Width, result.Height);
        });
    } else {
        job.Status("Stretching and saving 16-bit/8-bit mosaic image…");
        const StretchedImage image = RenderStretched(result, job.Progress, job.Stop);
        // The stop is looked at between the render and the save, so a job cancelled during the
        // stretch ends as cancelled and leaves no picture file behind.
        if (job.Stop.stop_requested())
            throw Cancelled();
        PictureFile::Save(image, path);
    }
}

MosaicServices MosaicServices::ForProgram(std::shared_ptr<const PictureSolver> solver) {
    // Designated initialisers run in the order written, so solver.get() is read before the last
    // line moves the shared pointer away. Sources holds just the raw pointer; the Solver member is
    // what keeps the solver alive for it.
    return MosaicServices{.Sources = {.Pictures = PictureFiles::Decoder(), .Solver = solver.get()},
                          .Recipes = MosaicRecipes::InLocalData(),
                          .Culture = LocaleCulture(QLocale()),
                          .Solver = std::move(solver)};
}

MosaicViewModel::MosaicViewModel(MosaicSetup setup, MosaicServices services, ViewModelServices runner, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_services(std::move(services)), m_runner(runner) {
    // In review mode no writer is made, and SaveRecipe does nothing without one. The writer refers
    // to the recipes held in m_services, so it must be gone before that member is.
    if (m_services.Recipes && !IsWorkflowReviewMode()) {
        m_recipeWriter =
            std::make_unique<MosaicRecipeWriter>(*m_services.Recipes, m_runner, [this] { emit RecipeSaved(); });
    }
    // The stitcher is given no outside tools, so GraXpert's methods fall back to the built-in fit here.
    m_stitch = new MosaicStitchSettings([] { return false; }, this);
    // Only the projection and the scale change where panels lie on the canvas, so only they start
    // a new plan. Other settings are read from m_stitch when a stitch or preview next needs them.
    connect(m_stitch, &MosaicStitchSettings::Changed, this, [this] {
        const MosaicOptions& options = m_stitch->Options();
        if (options.Projection != m_plannedProjection || options.ScaleFactor != m_plannedScale) {
            m_plannedProjection = options.Projection;
            m_plannedScale = options.ScaleFactor;
            ReplanIfReady();
        }
    });
    m_cropTimer.setSingleShot(true);
    // The wait is in milliseconds and restarts with each view change, so a drag or a wheel zoom
    // does not start a full-size render per step.
    m_cropTimer.setInterval(120);
    connect(&m_cropTimer, &QTimer::timeout, this, &MosaicViewModel::RenderCrop);
    // A step result is complete in itself: the target choices, the recipe and the start files
    // below are all passed over.
    if (m_setup.StepResult) {
        OpenOnStepResult();
        return;
    }
    RefreshTargetChoices();
    if (HasTargetChoices() && m_setup.StartFiles.empty()) {
        m_targetPickerOpen = true;
    }
    // The options and trims must be in place before StitchRecipe, because loading the panels plans
    // with BuildOptions at once. Keeping the recipe's Id makes later saves go under the same
    // recipe instead of a new one.
    if (m_setup.Recipe) {
        LoadStitchOptions(m_setup.Recipe->Options);
        m_recipeId = m_setup.Recipe->Id;
        m_recipeTrims = m_setup.Recipe->Options.PanelTrims;
        StitchRecipe(*m_setup.Recipe);
        return;
    }
    // Start files that are not regular files are dropped quietly, and a path given twice is kept
    // once. The error_code form reports an unreadable path as not a file instead of throwing out
    // of the constructor.
    std::vector<std::string> start;
    for (const std::string& path : m_setup.StartFiles) {
        std::error_code error;
        if (fs::is_regular_file(path, error) && std::find(start.begin(), start.end(), path) == start.end()) {
            start.push_back(path);
        }
    }
    if (!start.empty()) {
        AddFiles(start);
    }
}

MosaicViewModel::~MosaicViewModel() {
    *m_alive = false;
    // The stop is asked for before Shutdown, so a long stitch can end early rather than hold up
    // the window's closing. Jobs hold a plain pointer to this object, so the runner has to be
    // finished before the members go.
    if (m_jobStop) {
        m_jobStop->request_stop();
    }
    m_runner.Shutdown();
    // With no worker left, a recipe still waiting is written now.
    m_recipeWriter.reset();
}

// Takes over a finished mosaic from a workflow step without stitching again. The rows and layout
// are filled first, then ApplyResult makes the mosaic current, and a job adds the preview, the
// live-preview cache and the crop pipeline.
void MosaicViewModel::OpenOnStepResult() {
    MosaicResult& result = *m_setup.StepResult;
    // A workflow step's largest side is its own: the window keeps its default.
    MosaicOptions stepOptions = m_setup.StepOptions;
    stepOptions.MaxOutputDimension = MosaicStitchSettings::DefaultMaxDimension;
    LoadStitchOptions(stepOptions);
    if (result.Layout) {
        const auto& panels = result.Layout->Panels;
        // The step's saved trims are imported only when no panel carries a trim of its own;
        // otherwise older saved values would overwrite what the panels already hold.
        const bool trimmed =
            std::any_of(panels.begin(), panels.end(), [](const auto& p) { return p->HasManualTrim(); });
        const auto& trims = m_setup.StepOptions.PanelTrims;
        if (trims && !trims->empty() && !trimmed) {
            MosaicPanel::ImportPanelTrims(panels, trims);
        }
        for (const auto& panel : panels) {
            m_panels.push_back(MosaicPanelItem{.Panel = panel, .TargetName = panel->Label});
        }
        m_layout = result.Layout;
    }
    // The local name result refers into m_setup.StepResult, so the mosaic must be moved out before
    // the reset; after it the reference points at nothing.
    MosaicResult taken = std::move(result);
    m_setup.StepResult.reset();
    // The mosaic is the window's at once (an apply hands it back as it is); its preview and the panels' live
    // preview are made on the pool, the trims waiting meanwhile.
    ApplyResult(std::move(taken), nullptr, {}, nullptr);
    // The first panel is selected only now because SelectPanel checks the index against the rows
    // and reads that panel's trims, which have been imported above.
    SelectPanel(m_panels.empty() ? -1 : 0);
    RunJob("Preparing the fine-tune preview",
           // Nothing changes the mosaic while the job runs (every change waits for the window to be idle).
           [this, result = &*m_result](const JobContext&) {
               // These are references into the window's own mosaic, not copies, so neither
               // m_result nor its planes may be replaced until the job ends.
               const std::vector<std::vector<float>>& planes = result->Planes;
               const int width = result->Width;
               const int height = result->Height;
               const auto& warped = result->WarpedPanels;
               std::shared_ptr<MosaicStitcher::BinnedMosaicPreviewCache> cache;
               // The live preview is composed from warped panels. Without them there is no cache
               // and no shared stretch curve: the picture is still rendered, but trims cannot be
               // shown live.
               if (!warped.empty()) {
                   cache = std::make_shared<MosaicStitcher::BinnedMosaicPreviewCache>(
                       MosaicStitcher::BuildBinnedPreviewCache(warped, width, height, planes, PreviewSide));
               }
               auto rendered = std::make_shared<MosaicPreview::RenderedPicture>(MosaicPreview::RenderWithPipeline(
                   planes, width, height, PreviewSide, cache ? cache->Fit : std::optional<Stretch::Curve>()));
               return std::function<void()>([this, cache, rendered] {
                   // The order matters: SetPreview drops the crop pipeline when the picture is
                   // empty, so the new pipeline is stored after it, and the cache must be there
                   // before a waiting trim is rendered below.
                   SetPreviewCache(cache);
                   SetPreview(std::move(rendered->Preview));
                   m_cropPipeline = rendered->Pipeline;
                   emit ViewChanged();
                   emit AbilitiesChanged();
                   if (m_fullResolutionStale) {
                       // Trimmed while the preview was made.
                       RenderRealtimePreview();
                   }
                   // A failed apply meanwhile keeps its message.
                   if (!m_statusIsError)
                       SetStatus(PickPanelStatus, false);
               });
           });
}

QObject* MosaicViewModel::StitchOptionsObject() const {
    return m_stitch;
}

void MosaicViewModel::LoadStitchOptions(MosaicOptions options) {
    // Trims never live in the settings object. The ones from a recipe travel in m_recipeTrims and
    // are put back by BuildOptions.
    options.PanelTrims.reset();
    m_stitch->Load(options);
    // What was loaded becomes the planned state, so the next change signal compares against it and
    // does not plan again for values that were already there.
    m_plannedProjection = m_stitch->Options().Projection;
    m_plannedScale = m_stitch->Options().ScaleFactor;
}

// The options for a plan or a stitch: the current settings plus a recipe's trims. ApplyResult
// clears m_recipeTrims, so from the first result on the panels' own trims count and the recipe's
// are not put over them again.
MosaicOptions MosaicViewModel::BuildOptions() const {
    MosaicOptions options = m_stitch->Options();
    options.PanelTrims = m_recipeTrims;
    return options;
}

// Defaults are in the percent units of the trim controls: 100 for saturation means unchanged
// colour, while the other trims are offsets around 0. An unknown name has no default and gives
// nullopt.
std::optional<double> MosaicViewModel::DefaultOf(const QString& name) const {
    if (name == QLatin1String("PanelSaturation"))
        return 100;
    for (const char* trim : {"PanelBrightness", "PanelContrast", "PanelBackground", "PanelTiltX", "PanelTiltY",
                             "PanelRedCyan", "PanelBlueYellow"}) {
        if (name == QLatin1String(trim))
            return 0;
    }
    return std::nullopt;
}

QString MosaicViewModel::FormatLike(double value, const QString& pattern) const {
    return Text(m_services.Culture.Format(value, pattern.toStdString()));
}

void MosaicViewModel::SetViewingLayout(bool viewing) {
    if (viewing == m_viewingLayout)
        return;
    m_viewingLayout = viewing;
    emit ViewChanged();
}

// Both the text and the error flag are compared, so the same words turning from a note into an
// error are still announced. RunJob reads the flag to decide whether a job succeeded, so isError
// is more than a colour.
void MosaicViewModel::SetStatus(const std::string& text, bool isError) {
    const QString status = Text(text);
    if (status == m_status && isError == m_statusIsError)
        return;
    m_status = status;
    m_statusIsError = isError;
    emit StatusChanged();
}

// Besides the busy flag, this announces whatever depends on it, and it is where files that arrived
// during a job get their turn.
void MosaicViewModel::SetBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit BusyChanged();
    // Whether the selected panel can be trimmed follows too.
    emit SelectionChanged();
    emit AbilitiesChanged();
    emit TargetsChanged();
    if (!busy && !m_waitingFiles.empty()) {
        // Files added while the job ran are read once what follows its end (a recipe's stitch, the load of a
        // target pass) has started; they wait for that one too.
        m_runner.Post([this, alive = std::weak_ptr<bool>(m_alive)] {
            // Looked at again when the posted call runs, as another job may have started since.
            // The files then stay in the list, and the end of that job posts this once more. The
            // exchange empties the list before AddFiles can fill it anew.
            if (!alive.expired() && !m_busy && !m_waitingFiles.empty())
                AddFiles(std::exchange(m_waitingFiles, {}));
        });
    }
}

void MosaicViewModel::SetProgress(double progress, bool known) {
    if (progress == m_progress && known == m_progressKnown)
        return;
    m_progress = progress;
    m_progressKnown = known;
    emit ProgressChanged();
}

// Runs one job in two halves: work runs in the background and must not touch window state, and the
// closure it returns runs on the UI thread to put the result in place. A call made while another
// job runs is dropped, not queued; use m_afterJob for work that must follow.
void MosaicViewModel::RunJob(const std::string& title, JobWork work) {
    if (m_busy) {
        return;
    }
    SetBusy(true);
    SetProgress(0, false);
    SetStatus(title + "…", false);
    // A fresh stop source for each job, so a stop asked of an earlier job cannot cancel this one.
    m_jobStop.emplace();
    const auto started = std::chrono::steady_clock::now();
    const std::weak_ptr<bool> alive = m_alive;
    // Reports come from the background run and are shown on the UI thread, in the order they were made.
    auto progress = [this, alive](double value) {
        m_runner.Post([this, alive, value] {
            // A report can still be waiting in the queue when its job is over; the busy check
            // keeps it from overwriting the final state.
            if (!alive.expired() && m_busy)
                SetProgress(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0, true);
        });
    };
    auto status = [this, alive](std::string_view text) {
        if (Trimmed(std::string(text)).empty())
            return;
        m_runner.Post([this, alive, text = std::string(text)] {
            if (!alive.expired() && m_busy)
                SetStatus(text, false);
        });
    };
    m_runner.StartLong<std::function<void()>>(
        [work = std::move(work), progress, status](std::stop_token stop) {
            return work(JobContext{progress, status, stop});
        },
        [this, title, started](Outcome<std::function<void()>> outcome) {
            // The follow-up is taken out first, whatever the outcome. That way it runs at most
            // once, and one left by a failed or cancelled job cannot run after some later job.
            std::function<void()> after = std::exchange(m_afterJob, nullptr);
            bool succeeded = false;
            if (outcome.HasValue()) {
                try {
                    if (outcome.Value())
                        outcome.Value()();
                    // The closure can report a failure without throwing, by setting an error
                    // status, as SaveNow does for a full disk. Such a job counts as failed and its
                    // follow-up is not run.
                    succeeded = !m_statusIsError;
                } catch (const std::exception& error) {
                    SetStatus(title + " failed: " + error.what(), true);
                }
            } else if (outcome.IsCancelled()) {
                SetStatus("Cancelled.", false);
            } else {
                SetStatus(title + " failed: " + outcome.Error(), true);
            }
            m_lastJobSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            m_jobStop.reset();
            // The window must be idle before the follow-up runs: it often starts a job itself, and
            // RunJob ignores a call made while m_busy is set.
            SetBusy(false);
            if (succeeded && after) {
                after();
            }
        },
        m_jobStop->get_token());
}

void MosaicViewModel::CloseWindow() {
    // Closed while a job runs: the job is cancelled and nothing goes back to the workflow.
    if (m_busy) {
        CancelJob();
        return;
    }
    if (IsWorkflowReviewMode())
        ApplyToWorkflow();
}

void MosaicViewModel::CancelJob() {
    if (m_jobStop) {
        m_jobStop->request_stop();
    }
}

// Copies the pointers, not the panels. A job thus keeps its panels alive and its list unchanged
// when rows change, but it sees the same panel objects as the window.
std::vector<std::shared_ptr<MosaicPanel>> MosaicViewModel::PanelList() const {
    std::vector<std::shared_ptr<MosaicPanel>> panels;
    for (const MosaicPanelItem& row : m_panels) {
        panels.push_back(row.Panel);
    }
    return panels;
}

void MosaicViewModel::AddFiles(const QStringList& paths) {
    std::vector<std::string> list;
    for (const QString& path : paths)
        list.push_back(path.toStdString());
    AddFiles(list);
}

// Takes paths that exist and are not yet listed, comparing both the path as given and its full
// form, so "a.fits" is recognised when "/data/a.fits" is in the list. RunLoadJob compares once
// more when it adds the rows. In review mode the set of panels is fixed and the call does nothing.
void MosaicViewModel::AddFiles(const std::vector<std::string>& paths) {
    if (IsWorkflowReviewMode())
        return;
    std::vector<std::string> fresh;
    for (const std::string& path : paths) {
        std::error_code error;
        const bool listed =
            std::any_of(m_panels.begin(), m_panels.end(), [&](const auto& row) { return row.Panel->Path == path; });
        // Recipes name their panels by full path, so a recipe stitches again from any working folder.
        const std::string full = fs::absolute(path, error).lexically_normal().string();
        if (!listed && !error && fs::exists(full, error) &&
            std::none_of(m_panels.begin(), m_panels.end(), [&](const auto& row) { return row.Panel->Path == full; })) {
            fresh.push_back(full);
        }
    }
    if (fresh.empty())
        return;
    // Files dropped on a busy window are not lost; they wait here, each path once.
    if (m_busy) {
        // Read once the running job has ended (see SetBusy).
        for (std::string& path : fresh) {
            if (std::ranges::find(m_waitingFiles, path) == m_waitingFiles.end())
                m_waitingFiles.push_back(std::move(path));
        }
        return;
    }
    std::vector<PanelToLoad> files;
    for (std::string& path : fresh) {
        files.push_back(PanelToLoad{.Path = std::move(path)});
    }
    RunLoadJob("Loading mosaic panels", std::move(files), false);
}

void MosaicViewModel::RunLoadJob(const std::string& title, std::vector<PanelToLoad> files, bool closePicker) {
    // The job works on a snapshot of rows, options and sources taken now. The plan covers the
    // panels already listed as well as the new ones, since the canvas has to hold them all.
    RunJob(title, [this, files = std::move(files), closePicker, existing = PanelList(), options = BuildOptions(),
                   sources = m_services.Sources](const JobContext& job) {
        std::vector<std::shared_ptr<MosaicPanel>> loaded;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (job.Stop.stop_requested())
                throw Cancelled();
            // A target that is not stacked yet comes with a placeholder panel, which goes into the
            // plan without reading a file; Stitch has the real stack made later.
            if (files[i].Placeholder) {
                loaded.push_back(files[i].Placeholder);
            } else {
                if (!files[i].ReadingText.empty())
                    job.Status(files[i].ReadingText);
                loaded.push_back(MosaicStitcher::LoadPanelFromFile(files[i].Path, sources, job.Status, files[i].Title));
            }
            // Counts finished files: after the first of four the bar stands at 1/4 = 0.25.
            job.Progress(static_cast<double>(i + 1) / static_cast<double>(files.size()));
        }
        std::vector<std::shared_ptr<MosaicPanel>> all = existing;
        all.insert(all.end(), loaded.begin(), loaded.end());
        // The panels are listed even when the plan fails (an unsolved set), so the user can remove the odd one.
        std::shared_ptr<MosaicLayout> layout;
        std::string planError;
        try {
            // A cancel must get through as a cancel; the general handler below would otherwise
            // turn it into a planning error and still list the panels.
            layout = PlanOnWorker(all, options, job);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            planError = error.what();
        }
        return std::function<void()>([this, files, loaded, layout, planError, closePicker] {
            bool skipped = false;
            for (std::size_t i = 0; i < loaded.size(); ++i) {
                const PanelToLoad& file = files[i];
                // A target asked for twice, or a stack that became a panel meanwhile, is listed once.
                const bool listed = std::ranges::any_of(m_panels, [&](const MosaicPanelItem& row) {
                    // Paths are compared only for files really read; a pending target is
                    // recognised by its source Id alone. The check runs against m_panels as it
                    // grows, so it also catches two equal entries within this one load.
                    return (!file.Pending && EqualsIgnoringCase(row.Panel->Path, loaded[i]->Path)) ||
                           (file.SourceId && row.SourceId && EqualsIgnoringCase(*row.SourceId, *file.SourceId));
                });
                if (listed) {
                    skipped = true;
                    continue;
                }
                m_panels.push_back(MosaicPanelItem{.Panel = loaded[i],
                                                   .SourceId = file.SourceId,
                                                   .TargetName = file.TargetName,
                                                   .PendingSource = file.Pending});
            }
            if (closePicker)
                SetTargetPickerOpen(false);
            RefreshTargetChoices();
            emit PanelsChanged();
            emit AbilitiesChanged();
            if (skipped) {
                // The plan made on the worker holds the panels left out: plan again once this job has ended.
                m_runner.Post([this, alive = std::weak_ptr<bool>(m_alive)] {
                    if (!alive.expired())
                        PlanLayout();
                });
            } else if (layout) {
                ApplyLayout(layout);
            } else {
                // ApplyLayout would have refreshed the notes, but without a layout it is not
                // called. The error status also keeps a recipe's follow-up stitch from starting.
                UpdateNotes();
                SetStatus("Planning mosaic layout failed: " + planError, true);
            }
        });
    });
}

// Runs on the job's thread and lets planning errors through: PlanLayout leaves them to RunJob,
// while RunLoadJob catches them so that it can still list the panels.
std::shared_ptr<MosaicLayout> MosaicViewModel::PlanOnWorker(const std::vector<std::shared_ptr<MosaicPanel>>& panels,
                                                            const MosaicOptions& options, const JobContext& job) {
    job.Status("Solving celestial footprint and overlap star alignment…");
    return std::make_shared<MosaicLayout>(MosaicStitcher::PlanLayout(panels, options));
}

void MosaicViewModel::ApplyLayout(std::shared_ptr<MosaicLayout> layout) {
    m_layout = std::move(layout);
    const std::size_t count = m_panels.size();
    // Turns radians into arcseconds, about 206265 for one radian. A canvas scale of 4.848e-6
    // radians per pixel is therefore shown as 1.00″/px.
    constexpr double ArcsecPerRadian = 180.0 / std::numbers::pi * 3600;
    const NumberCulture& culture = m_services.Culture;
    m_layoutSummary =
        Text(fmt::format("{} panel{} · Canvas {}×{} px · FOV ", count, count == 1 ? "" : "s", m_layout->Width,
                         m_layout->Height) +
             culture.Format(m_layout->FovWidthDeg(), "0.00") + "°×" + culture.Format(m_layout->FovHeightDeg(), "0.00") +
             "° (" + culture.Format(m_layout->Scale * ArcsecPerRadian, "0.00") + "″/px)");
    m_viewingLayout = true;
    UpdateNotes();
    emit PanelsChanged();
    emit ViewChanged();
    emit LayoutChanged();
    SetStatus("Ready to stitch: " + m_layoutSummary.toStdString() + LeftOutNote(PanelList()), false);
}

// Both kinds of note are made from the whole set, so they are made anew whenever the set changes.
// They are matched by position: the lists must follow the order of m_panels and have an entry for
// each row.
void MosaicViewModel::UpdateNotes() {
    const std::vector<std::shared_ptr<MosaicPanel>> panels = PanelList();
    const std::vector<std::string> noise = MosaicPanelNotes::NoiseNotes(panels, m_services.Culture);
    const std::vector<std::string> distance = MosaicPanelNotes::DistanceNotes(panels, m_services.Culture);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i].NoiseNote = noise[i];
        m_panels[i].DistanceNote = distance[i];
    }
}

void MosaicViewModel::ReplanIfReady() {
    if (!m_busy && !m_panels.empty() && !IsWorkflowReviewMode()) {
        PlanLayout();
    }
}

// Plans the current rows again without reading any files. The new layout replaces the old one only
// when the job succeeds; a failed plan leaves m_layout as it was.
void MosaicViewModel::PlanLayout() {
    if (m_panels.empty() || IsWorkflowReviewMode())
        return;
    RunJob("Planning mosaic layout", [this, panels = PanelList(), options = BuildOptions()](const JobContext& job) {
        auto layout = PlanOnWorker(panels, options, job);
        return std::function<void()>([this, layout] { ApplyLayout(layout); });
    });
}

// The pending rows of one stitch, by position, with the stack files their targets gave so far.
struct MosaicViewModel::StitchPass {
    // Positions in m_panels, in rising order. Stacked[i] is the file made for the row at Rows[i],
    // so the two lists must grow in step.
    std::vector<std::size_t> Rows;
    std::map<char, int> Caps;
    std::vector<PanelToLoad> Stacked;
};

// Stitches at once when all rows have files; otherwise the pending targets are stacked one after
// another first and RunStitchJob follows. At least two panels are needed.
void MosaicViewModel::Stitch() {
    if (m_panels.size() < 2 || IsWorkflowReviewMode() || m_busy)
        return;
    auto pass = std::make_shared<StitchPass>();
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        if (m_panels[i].PendingSource)
            pass->Rows.push_back(i);
    }
    if (pass->Rows.empty()) {
        RunStitchJob({}, {});
        return;
    }
    // The frame caps are read once, so all targets of this pass are stacked under the same ones
    // even if the settings change in between.
    pass->Caps = FrameCaps();
    m_stitchCaps = pass->Caps;
    BeginResolverPass("Stitching mosaic");
    StackNextPending(std::move(pass));
}

// One step of an asynchronous loop: each answer from the resolver adds a stack and calls this
// again. The number of stacks made is the loop counter. With Rows {1, 3} it asks for row 1, then
// for row 3, and on the third call finds 2 of 2 and starts the stitch.
void MosaicViewModel::StackNextPending(std::shared_ptr<StitchPass> pass) {
    // Cancelling takes effect between two targets; the rows stay pending, as nothing has been
    // written to them yet.
    if (m_jobStop && m_jobStop->stop_requested()) {
        EndTargetPass("Cancelled.", false);
        return;
    }
    const std::size_t count = pass->Rows.size();
    const std::size_t at = pass->Stacked.size();
    if (at == count) {
        // The pass is closed before the job starts, because RunJob does nothing while the window
        // is busy.
        EndTargetPass("", false);
        RunStitchJob(std::move(pass->Rows), std::move(pass->Stacked));
        return;
    }
    const MosaicPanelItem& row = m_panels[pass->Rows[at]];
    // Copied, not referenced: the answer comes later, and the callback needs the choice
    // independently of the row.
    const MosaicSourceChoice choice = *row.PendingSource;
    // A target without a resolver can never give a stack, so the whole pass ends with an error
    // instead of stitching a placeholder.
    if (!choice.ResolvePath) {
        EndTargetPass("Stitching mosaic failed: " + choice.Title + " has no stack to read.", true);
        return;
    }
    SetStatus(fmt::format("Stacking panel {} of {}: {}…", at + 1, count, choice.Title), false);
    AskResolver(choice, "Stitching mosaic", pass->Caps, [this, pass, choice](std::string path) {
        pass->Stacked.push_back(PanelToLoad{.Path = std::move(path),
                                            .Title = choice.Title,
                                            .SourceId = choice.Id,
                                            .TargetName = choice.TargetName,
                                            .Pending = choice});
        StackNextPending(pass);
    });
}

// rows and stacked run in parallel: stacked[i] replaces the panel at rows[i]. Both are empty when
// nothing was pending, and the job then goes straight to stitching.
void MosaicViewModel::RunStitchJob(std::vector<std::size_t> rows, std::vector<PanelToLoad> stacked) {
    RunJob("Stitching mosaic", [this, panels = PanelList(), rows = std::move(rows), stacked = std::move(stacked),
                                options = BuildOptions(), sources = m_services.Sources,
                                alive = std::weak_ptr<bool>(m_alive)](const JobContext& job) mutable {
        // Each stacked target takes its row's place at once, so a stitch that fails later keeps it stacked.
        for (std::size_t i = 0; i < stacked.size(); ++i) {
            if (job.Stop.stop_requested())
                throw Cancelled();
            std::shared_ptr<MosaicPanel> panel =
                MosaicStitcher::LoadPanelFromFile(stacked[i].Path, sources, job.Status, stacked[i].Title);
            // The job's own list is updated here, since the stitch below reads it; the window's
            // row follows separately through the posted call.
            panels[rows[i]] = panel;
            // No row is removed while a job runs, so the position still names the row.
            m_runner.Post([this, alive, panel, row = rows[i]] {
                if (alive.expired() || row >= m_panels.size())
                    return;
                m_panels[row].Panel = panel;
                m_panels[row].PendingSource.reset();
                emit PanelsChanged();
            });
        }
        auto result = std::make_shared<MosaicResult>(
            MosaicStitcher::Stitch(panels, options, job.Progress, job.Status, job.Stop, nullptr, nullptr));
        job.Status("Rendering auto-stretched mosaic preview…");
        std::shared_ptr<MosaicStitcher::BinnedMosaicPreviewCache> cache;
        if (!result->WarpedPanels.empty()) {
            cache = std::make_shared<MosaicStitcher::BinnedMosaicPreviewCache>(MosaicStitcher::BuildBinnedPreviewCache(
                result->WarpedPanels, result->Width, result->Height, result->Planes, PreviewSide));
        }
        auto rendered = std::make_shared<MosaicPreview::RenderedPicture>(
            MosaicPreview::RenderWithPipeline(result->Planes, result->Width, result->Height, PreviewSide,
                                              cache ? cache->Fit : std::optional<Stretch::Curve>()));
        // A std::function copies what it captures, so the large results are held by shared
        // pointers and their contents are moved out only when the closure runs.
        return std::function<void()>([this, result, cache, rendered] {
            ApplyResult(std::move(*result), cache, std::move(rendered->Preview), rendered->Pipeline);
        });
    });
}

// Makes a mosaic the window's current one, for a fresh stitch and for a step's result alike. State
// is set first and signals are sent after, so a listener never reads a new layout beside an old
// picture. The full-size planes match the trims at this point, so nothing is stale.
void MosaicViewModel::ApplyResult(MosaicResult result, std::shared_ptr<MosaicStitcher::BinnedMosaicPreviewCache> cache,
                                  PreviewImage preview, std::shared_ptr<EditPipeline> cropPipeline) {
    m_fullResolutionStale = false;
    SetPreviewCache(std::move(cache));
    m_warpedSources.clear();
    // The live panels are noted by position before any trim snapshot is taken; TakeTrimSnapshot
    // needs them later to copy the trims the sliders have set since.
    for (const auto& warped : result.WarpedPanels)
        m_warpedSources.push_back(warped->Panel);
    if (result.Layout) {
        m_layout = result.Layout;
    }
    // Has to be read before the next line moves the result away.
    m_layoutSummary = Text(result.Summary);
    m_result = std::move(result);
    SetPreview(std::move(preview));
    m_cropPipeline = std::move(cropPipeline);
    m_viewingLayout = false;
    m_recipeTrims.reset();
    UpdateNotes();
    emit PanelsChanged();
    emit LayoutChanged();
    emit ResultChanged();
    emit ViewChanged();
    emit AbilitiesChanged();
    emit SelectionChanged();
    // A step's mosaic belongs to the workflow: no recipe is kept, and OpenOnStepResult sets the
    // status itself.
    if (IsWorkflowReviewMode())
        return;
    SaveRecipe();
    // The layout's panels come first, as they are the ones this mosaic was planned from; the rows
    // stand in when the result has no layout.
    const std::vector<std::shared_ptr<MosaicPanel>> stitched = m_result->Layout ? m_result->Layout->Panels : PanelList();
    SetStatus("Mosaic complete: " + m_result->Summary + "." + LeftOutNote(stitched) +
                  " Click any panel to fine-tune its brightness/tint/saturation in real time, or open in Editor.",
              false);
}

// Replaces the cache and its list of live panels together. The two are matched by position in
// TakeTrimSnapshot, so a cache set without this method would get the trims of the wrong panels.
void MosaicViewModel::SetPreviewCache(std::shared_ptr<MosaicStitcher::BinnedMosaicPreviewCache> cache) {
    m_previewCache = std::move(cache);
    m_cacheSources.clear();
    if (m_previewCache) {
        for (const auto& warped : m_previewCache->Panels)
            m_cacheSources.push_back(warped->Panel);
    }
}

// Forgets the mosaic once the set of panels no longer matches it. Jobs hold a pointer into
// m_result, so this may only be called when the window is idle; both callers check that first. The
// layout is left for the caller to clear or plan again.
void MosaicViewModel::DropResult() {
    if (!m_result)
        return;
    m_result.reset();
    m_previewCache.reset();
    m_warpedSources.clear();
    m_cacheSources.clear();
    m_fullResolutionStale = false;
    // An empty picture also clears the crop and releases the crop pipeline.
    SetPreview({});
    emit ResultChanged();
    emit ViewChanged();
    emit AbilitiesChanged();
}

void MosaicViewModel::RemovePanel(int index) {
    if (m_busy || IsWorkflowReviewMode() || index < 0 || index >= PanelCount())
        return;
    if (index == m_selected) {
        // Deselected before the row is erased, while m_selected still names an existing row.
        SelectPanel(-1);
    } else if (index < m_selected) {
        // Rows behind the removed one move up. With row 3 selected, removing row 1 makes the
        // selection 2, so the same panel stays selected.
        --m_selected;
        emit SelectionChanged();
    }
    m_panels.erase(m_panels.begin() + index);
    DropResult();
    UpdateNotes();
    RefreshTargetChoices();
    emit PanelsChanged();
    emit AbilitiesChanged();
    if (m_panels.empty()) {
        m_layout.reset();
        m_layoutSummary = QString::fromUtf8(NoPanelsSummary);
        emit LayoutChanged();
    } else {
        // The canvas is planned anew because the remaining panels may need a smaller one or a
        // different centre.
        PlanLayout();
    }
}

void MosaicViewModel::ClearPanels() {
    if (m_busy || IsWorkflowReviewMode())
        return;
    SelectPanel(-1);
    m_panels.clear();
    m_layout.reset();
    DropResult();
    m_layoutSummary = QString::fromUtf8(NoPanelsSummary);
    // What the status said was of the panels now gone ("Mosaic complete: 2 panels").
    SetStatus(std::string(), false);
    RefreshTargetChoices();
    emit PanelsChanged();
    emit AbilitiesChanged();
    emit LayoutChanged();
}

// Builds the rows for the view from scratch on each call. Numbers start at 1, so index 0 is shown
// as "1.", the same count SelectedPanelLabel uses.
QVariantList MosaicViewModel::PanelRows() const {
    QVariantList rows;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const MosaicPanelItem& row = m_panels[i];
        QVariantMap map;
        map[QStringLiteral("Number")] = QStringLiteral("%1.").arg(i + 1);
        map[QStringLiteral("Title")] = Text(row.Title());
        map[QStringLiteral("FileName")] = Text(row.FileName());
        map[QStringLiteral("SizeText")] = PanelSizeText(static_cast<int>(i));
        map[QStringLiteral("SolveBadge")] = PanelSolveBadge(static_cast<int>(i));
        map[QStringLiteral("NoiseNote")] = Text(row.NoiseNote);
        map[QStringLiteral("DistanceNote")] = Text(row.DistanceNote);
        map[QStringLiteral("Pending")] = row.PendingSource.has_value();
        rows.push_back(map);
    }
    return rows;
}

// An index outside the rows makes at() throw std::out_of_range instead of reading past the end.
QString MosaicViewModel::PanelSizeText(int index) const {
    return Text(MosaicPanelNotes::SizeText(*m_panels.at(static_cast<std::size_t>(index)).Panel, m_services.Culture));
}

QString MosaicViewModel::PanelSolveBadge(int index) const {
    return Text(MosaicPanelNotes::SolveBadge(*m_panels.at(static_cast<std::size_t>(index)).Panel, m_services.Culture));
}

// The path and format are fixed now, but the file is written after any pending trims have gone
// into the full-size planes. If that recompose fails or is cancelled, nothing is saved.
void MosaicViewModel::SaveResult(const QString& qpath, bool linearTiff) {
    if (!m_result || m_busy)
        return;
    const fs::path path = qpath.toStdString();
    EnsureFullResolutionTrimApplied([this, path, linearTiff] { SaveNow(path, linearTiff); });
}

void MosaicViewModel::SaveNow(const fs::path& path, bool linearTiff) {
    if (!m_result)
        return;
    // The job writes the window's own mosaic, not a copy made here: nothing changes the mosaic while a job runs
    // (every change waits for the window to be idle), so a file is never half written from two mosaics.
    const MosaicResult* result = &*m_result;
    const std::size_t panelCount = m_panels.size();
    RunJob("Saving mosaic", [this, path, linearTiff, result, panelCount](const JobContext& job) {
        // System errors are turned into a sentence that ends the job with an error status. Other
        // exceptions pass on to RunJob, which puts the job's title in front of their text.
        try {
            WriteResult(path, linearTiff, *result, panelCount, job);
        } catch (const std::system_error& error) {
            // A full disk or a folder that may not be written to, in the user's words.
            return std::function<void()>(
                [this, text = SaveFailure::Sentence("the mosaic", path.filename().string(), path, error)] {
                    SetStatus(text, true);
                });
        }
        return std::function<void()>(
            [this, name = path.filename().string()] { SetStatus("Saved mosaic to " + name + ".", false); });
    });
    // Trims may have been made since the stitch saved the recipe; this brings the recipe up to
    // date with them.
    SaveRecipe();
}

// Counts distinct target names, not rows. Two panels of M31 give "M31 (2 panels)", M31 and M33
// give "M31 + M33", and M31, M33 and M42 give "M31 + 2 more". A row without a target name counts
// under its own title.
std::string MosaicViewModel::RecipeTitle() const {
    std::vector<std::string> names;
    for (const MosaicPanelItem& row : m_panels) {
        AddDistinct(names, row.TargetName ? row.TargetName : std::optional<std::string>(row.Title()));
    }
    const std::size_t n = m_panels.size();
    switch (names.size()) {
    case 0:
        return fmt::format("Mosaic ({} panels)", n);
    case 1:
        return fmt::format("{} ({} panels)", names[0], n);
    case 2:
        return names[0] + " + " + names[1];
    default:
        return fmt::format("{} + {} more", names[0], names.size() - 1);
    }
}

void MosaicViewModel::SaveRecipe() {
    if (IsWorkflowReviewMode() || !m_result || m_panels.size() < 2 || !m_recipeWriter)
        return;
    const auto now = std::chrono::system_clock::now();
    // The Id is made at the first save and kept, so saving again updates one recipe rather than
    // adding another.
    if (!m_recipeId) {
        m_recipeId = MosaicRecipes::NewId(now);
    }
    MosaicRecipe recipe;
    recipe.Id = *m_recipeId;
    recipe.Title = RecipeTitle();
    recipe.Saved = now;
    for (const MosaicPanelItem& row : m_panels) {
        recipe.Panels.push_back(row.Panel->Path);
    }
    recipe.Options = m_stitch->Options();
    // The trims are exported from the panels as they stand now, not from the options, which carry
    // none.
    const std::vector<std::shared_ptr<MosaicPanel>> panels = m_result->Layout ? m_result->Layout->Panels : PanelList();
    const std::vector<MosaicPanelTrim> trims = MosaicPanel::ExportPanelTrims(panels);
    recipe.Options.PanelTrims = trims;
    recipe.Summary = m_result->Summary;
    recipe.Width = m_result->Width;
    recipe.Height = m_result->Height;
    // The card's picture is the preview shown; it is scaled, encoded and written off the UI thread.
    m_recipeWriter->Write(std::move(recipe), m_previewBitmap);
}

// Loads the recipe's panels and then either stitches them or says which files are gone. With files
// missing it does not stitch by itself, since the picture would differ from the saved one.
void MosaicViewModel::StitchRecipe(const MosaicRecipe& recipe) {
    const std::vector<std::string> missing = recipe.MissingPanels();
    std::vector<std::string> present;
    for (const std::string& panel : recipe.Panels) {
        if (std::find(missing.begin(), missing.end(), panel) == missing.end())
            present.push_back(panel);
    }
    std::function<void()> next;
    if (missing.empty()) {
        next = [this] {
            if (m_panels.size() >= 2)
                Stitch();
        };
    } else {
        std::string names;
        for (const std::string& path : missing) {
            names += (names.empty() ? "" : ", ") + fs::path(path).filename().string();
        }
        const std::string text = fmt::format("{} of the {} panels are not there any more ({}): add them again, or "
                                             "stitch the ones that are left.",
                                             missing.size(), recipe.Panels.size(), names);
        next = [this, text] { SetStatus(text, false); };
    }
    if (!present.empty()) {
        AddFiles(present);
    }
    // If AddFiles has started a load, the next step waits for that job's success; a failed load or
    // plan keeps its own message and no stitch follows. With nothing to load, the step runs right
    // away.
    if (m_busy) {
        m_afterJob = std::move(next);
    } else {
        next();
    }
}

std::optional<EditorSource> MosaicViewModel::CreateEditorSource() {
    std::optional<EditorSource> source = EditorSourceWithoutPicture();
    if (source)
        source->Picture = LinearPicture{m_result->Planes, m_result->Width, m_result->Height};
    return source;
}

// Fills in everything but the planes, so the costly copy can be made elsewhere: CreateEditorSource
// makes it on the spot, OpenEditor on the job's thread. It saves the recipe as well, so the trims
// are kept before the editor takes over.
std::optional<EditorSource> MosaicViewModel::EditorSourceWithoutPicture() {
    if (!m_result)
        return std::nullopt;
    SaveRecipe();
    const std::size_t count = m_panels.size();
    EditorSource source;
    source.Title = fmt::format("Mosaic ({} panels)", count);
    source.Detail = m_result->Summary;
    source.FileStem = fmt::format("Mosaic_{}panels", count);
    source.TemporaryDirectory = m_setup.ScratchFolder.string();
    source.InitialLook = LayerLook::Default(LayerKind::Sky);
    source.FitFullResolution = true;
    if (m_result->Plate.HasWcs())
        source.Plate = m_result->Plate;
    for (const MosaicPanelItem& row : m_panels)
        source.Inputs.push_back(row.Panel->Path);
    source.Kind = "mosaic";
    return source;
}

void MosaicViewModel::OpenEditor() {
    if (!m_result || m_busy)
        return;
    // Once the copy is handed over, the status line says again what it said when the editor was asked for.
    EnsureFullResolutionTrimApplied([this, before = m_status.toStdString(), beforeError = m_statusIsError] {
        std::optional<EditorSource> source = EditorSourceWithoutPicture();
        if (!source)
            return;
        // The planes are copied on the job's thread: nothing changes the mosaic while a job runs.
        auto held = std::make_shared<EditorSource>(std::move(*source));
        RunJob("Opening the editor", [this, held, result = &*m_result, before, beforeError](const JobContext&) {
            held->Picture = LinearPicture{result->Planes, result->Width, result->Height};
            return std::function<void()>([this, held, before, beforeError] {
                SetStatus(before, beforeError);
                // The function handed over moves the source out, so it gives the picture on its
                // first call only.
                emit EditorRequested([held] { return std::move(*held); });
            });
        });
    });
}

// Names come in row order without repeats. Rows opened from plain files have no target name and
// add nothing.
std::vector<std::string> MosaicViewModel::WorkflowTargetNames() const {
    std::vector<std::string> names;
    for (const MosaicPanelItem& row : m_panels) {
        AddDistinct(names, row.TargetName);
    }
    return names;
}

void MosaicViewModel::OpenMosaicWorkflow() {
    if (m_setup.OpenWorkflow) {
        m_setup.OpenWorkflow(WorkflowTargetNames());
    }
}

// Hands the planes and trims back to the workflow once. Without a callback or a mosaic there is
// nothing to do, and stale planes are recomposed first so that the step gets the picture the user
// saw.
void MosaicViewModel::ApplyToWorkflow() {
    if (m_applied || !m_setup.Apply || !m_result)
        return;
    EnsureFullResolutionTrimApplied([this] {
        // Asked again: an apply, a close and the workflow's continue may all have waited for the same recompose.
        if (m_applied || !m_result)
            return;
        // Set before the callback, so a close or a second apply arriving during it does not hand
        // the mosaic over twice.
        m_applied = true;
        const std::vector<std::shared_ptr<MosaicPanel>> panels =
            m_result->Layout ? m_result->Layout->Panels : PanelList();
        try {
            m_setup.Apply(m_result->Planes, MosaicPanel::ExportPanelTrims(panels));
        } catch (const std::exception& error) {
            // The step keeps its earlier picture; the user may apply again.
            m_applied = false;
            SetStatus(std::string("Applying the mosaic to the workflow failed: ") + error.what(), true);
        }
    });
}

// An index outside the rows means no selection, kept as -1. The outline flag is set directly here
// because SelectionChanged is sent below in any case.
void MosaicViewModel::SelectPanel(int index) {
    if (index < 0 || index >= PanelCount())
        index = -1;
    if (index == m_selected)
        return;
    m_selected = index;
    if (index >= 0)
        m_showOutline = true;
    LoadSelectedPanelTrim();
    emit SelectionChanged();
    emit LayoutChanged();
}

// A click on another panel selects it and shows its outline, a click on the selected one switches
// the outline on or off, and a click beside all panels hides the outline but keeps the selection.
void MosaicViewModel::PanelClicked(int index) {
    if (index >= 0 && index < PanelCount() && index != m_selected) {
        SelectPanel(index);
        SetShowPanelOutline(true);
    } else if (index >= 0 && index == m_selected) {
        SetShowPanelOutline(!m_showOutline);
    } else {
        SetShowPanelOutline(false);
    }
}

void MosaicViewModel::SelectPanelAtImagePoint(double x, double y) {
    if (!m_layout)
        return;
    // The index found is a position in the layout. Footprints drawn after the rows' own lie beyond
    // PanelCount, so a click on one ends in the last branch of PanelClicked.
    PanelClicked(MosaicLayoutPainter::PanelAtCanvasPoint(LayoutFootprints(), QPointF(x, y)));
}

QString MosaicViewModel::SelectedPanelLabel() const {
    if (m_selected < 0)
        return {};
    return Text(fmt::format("#{}  {}", m_selected + 1, m_panels[static_cast<std::size_t>(m_selected)].Title()));
}

bool MosaicViewModel::IsSelectedPanelColour() const {
    return m_selected >= 0 && m_panels[static_cast<std::size_t>(m_selected)].Panel->PlaneCount == 3;
}

bool MosaicViewModel::SelectedPanelHasTrim() const {
    return m_selected >= 0 && m_panels[static_cast<std::size_t>(m_selected)].Panel->HasManualTrim();
}

void MosaicViewModel::SetShowPanelOutline(bool show) {
    if (show == m_showOutline)
        return;
    m_showOutline = show;
    emit SelectionChanged();
}

void MosaicViewModel::LoadSelectedPanelTrim() {
    m_loadingTrim = true;
    TrimValues values;
    if (m_selected >= 0) {
        const MosaicPanel& panel = *m_panels[static_cast<std::size_t>(m_selected)].Panel;
        // The panel holds fractions, the controls show percent with one decimal: 0.1234 becomes
        // 123 after rounding and is shown as 12.3.
        const auto tenth = [](double fraction) { return std::nearbyint(fraction * 1000) / 10; };
        // The values are positional and must follow the field order of TrimValues; note that TiltY
        // stands before TiltX. Saturation is a factor, so 1.05 is shown as 105.
        values = TrimValues{tenth(panel.Brightness), tenth(panel.Contrast),
                            tenth(panel.Background), tenth(panel.TiltY),
                            tenth(panel.TiltX),      tenth(panel.RedCyan),
                            tenth(panel.BlueYellow), std::nearbyint(panel.Saturation * 100)};
    }
    m_trimValues = values;
    m_loadingTrim = false;
    emit TrimsChanged();
}

// field has to be a member of m_trimValues, because the panel is filled from that whole struct and
// not from value.
void MosaicViewModel::SetTrim(double& field, double value) {
    // NaN never equals itself, so without the second test an emptied field would be announced
    // again on each call.
    if (field == value || (std::isnan(field) && std::isnan(value)))
        return;
    field = value;
    // While trims are being loaded, with no panel selected or with a value that is not a number,
    // only the shown value changes; the panel and the preview are left alone.
    if (m_loadingTrim || m_selected < 0 || !std::isfinite(value)) {
        emit TrimsChanged();
        return;
    }
    SetShowPanelOutline(false);
    MosaicPanel& panel = *m_panels[static_cast<std::size_t>(m_selected)].Panel;
    // Percent becomes a fraction within limits: 25 gives 0.25, while 200 would give 2 and is held
    // at 1.5. The colour trims have the narrower limit of 0.8, and saturation stays between 0.1
    // and 2.5.
    const auto wide = [](double percent) { return std::clamp(percent / 100, -1.5, 1.5); };
    const auto colour = [](double percent) { return std::clamp(percent / 100, -0.8, 0.8); };
    panel.Brightness = wide(m_trimValues.Brightness);
    panel.Contrast = wide(m_trimValues.Contrast);
    panel.Background = wide(m_trimValues.Background);
    panel.TiltY = wide(m_trimValues.TiltY);
    panel.TiltX = wide(m_trimValues.TiltX);
    panel.RedCyan = colour(m_trimValues.RedCyan);
    panel.BlueYellow = colour(m_trimValues.BlueYellow);
    panel.Saturation = std::clamp(m_trimValues.Saturation / 100, 0.1, 2.5);
    // Announced once the panel holds the trim, so SelectedPanelHasTrim reads it.
    emit TrimsChanged();
    ScheduleRealtimePreview();
}

void MosaicViewModel::ResetSelectedPanelTrim() {
    if (m_selected < 0)
        return;
    // The panel is reset first, since LoadSelectedPanelTrim reads the shown values back from it.
    m_panels[static_cast<std::size_t>(m_selected)].Panel->ResetTrim();
    LoadSelectedPanelTrim();
    ScheduleRealtimePreview();
}

void MosaicViewModel::ScheduleRealtimePreview() {
    if (!m_result)
        return;
    // Set even when no preview can be drawn yet: from here on the full-size planes lag behind the
    // trims until they are recomposed.
    m_fullResolutionStale = true;
    // A preview still being made shows the trims once made.
    if (m_previewCache)
        RenderRealtimePreview();
}

// Keeps at most one preview render going. Trims made meanwhile set a single flag, so five slider
// moves during one render cause one more render with the latest values, not five.
void MosaicViewModel::RenderRealtimePreview() {
    if (m_realtimeRendering) {
        m_realtimePending = true;
        return;
    }
    if (!m_previewCache)
        return;
    m_realtimeRendering = true;
    m_realtimePending = false;
    // The render reads this copy of the trims; the sliders go on writing the live panels meanwhile.
    MosaicPreview::TakeTrimSnapshot(m_previewCache->Panels, m_cacheSources);
    // The job holds the cache by shared pointer, so dropping or replacing the mosaic does not pull
    // it away during the render. The cached curve is used again, which keeps the stretch the same
    // from one trim to the next.
    m_runner.Start<PreviewImage>(
        [cache = m_previewCache, multiBand = m_stitch->Options().MultiBandBlend](std::stop_token) {
            const auto planes = MosaicStitcher::ComposeBinnedPreviewPlanes(*cache, multiBand);
            return MosaicPreview::Render(planes, cache->BinnedWidth, cache->BinnedHeight, cache->BinnedWidth,
                                         cache->Fit);
        },
        [this](Outcome<PreviewImage> outcome) {
            // Cleared before the retry, because RenderRealtimePreview would otherwise only mark
            // itself pending again.
            m_realtimeRendering = false;
            if (m_realtimePending) {
                // A newer trim came while this one rendered: it is never shown.
                ++m_counters.RealtimeDropped;
                RenderRealtimePreview();
                return;
            }
            // A failed render leaves the earlier preview on screen and changes no status.
            if (outcome.HasValue()) {
                ++m_counters.RealtimeRenders;
                SetPreview(std::move(outcome.Value()));
                SetViewingLayout(false);
            }
        });
}

void MosaicViewModel::SetPreview(PreviewImage image) {
    m_preview = std::move(image);
    // A QImage built on a buffer does not own it, so the copy is needed: the bitmap must outlive
    // the next change of m_preview. A line is width times 4 bytes, one 32-bit value per pixel.
    m_previewBitmap = m_preview.Width > 0 ? QImage(m_preview.Pixels.data(), m_preview.Width, m_preview.Height,
                                                   m_preview.Width * 4, QImage::Format_ARGB32)
                                                .copy()
                                          : QImage();
    if (m_previewBitmap.isNull())
        m_cropPipeline.reset();
    // A crop shown so far was cut from the previous picture and would lie over the new one with
    // old trims.
    ClearCrop();
    emit PreviewChanged();
}

void MosaicViewModel::ClearCrop() {
    if (m_previewCrop.isNull() && m_previewCropRect.isNull())
        return;
    m_cropPicture = {};
    m_previewCrop = QImage();
    m_previewCropRect = QRectF();
    emit CropChanged();
}

// A crop is wanted only when there is a pipeline to render it, a preview to lay it over and a
// mosaic to measure by, and the zoom asks for more detail than the binned preview has.
bool MosaicViewModel::NeedsCrop() const {
    return m_cropPipeline && !m_previewBitmap.isNull() && m_result &&
           MosaicPreview::NeedsCrop(m_previewZoom, m_result->Width, m_previewBitmap.width(), m_previewView.width());
}

void MosaicViewModel::PreviewViewChanged(const QRectF& view, double zoom) {
    // A crop shown makes the canvas report its view again: the same view asks for nothing new.
    if (view == m_previewView && zoom == m_previewZoom && (m_cropTimer.isActive() || m_cropRendering ||
                                                           !m_previewCrop.isNull()))
        return;
    m_previewView = view;
    m_previewZoom = zoom;
    if (!NeedsCrop()) {
        m_cropTimer.stop();
        ClearCrop();
        return;
    }
    // A later move restarts the wait, so only the view the user rests on is rendered.
    m_cropTimer.start();
}

// Works like the live preview: one render at a time, and a request made meanwhile is remembered as
// a flag, not queued.
void MosaicViewModel::RenderCrop() {
    if (m_cropRendering) {
        m_cropPending = true;
        return;
    }
    m_cropPending = false;
    // Asked again because the mosaic may have been dropped or the zoom changed between the timer's
    // start and now; m_result is read just below.
    if (!NeedsCrop())
        return;
    m_cropRendering = true;
    // This copy keeps the pipeline alive for the render and lets the completion see whether the
    // mosaic has been replaced since.
    const std::shared_ptr<EditPipeline> pipeline = m_cropPipeline;
    const QRect window = MosaicPreview::CropWindow(m_previewView, m_result->Width, m_result->Height);
    m_runner.Start<PreviewImage>(
        [pipeline, window](std::stop_token) {
            return pipeline->RenderCrop(window.x(), window.y(), window.width(), window.height());
        },
        [this, pipeline, window](Outcome<PreviewImage> outcome) {
            m_cropRendering = false;
            if (m_cropPending) {
                // The view moved while this one rendered: the newer view is rendered instead.
                RenderCrop();
                return;
            }
            // The picture has changed under the render, so this crop would show the old one; it is
            // dropped without a message.
            if (pipeline != m_cropPipeline)
                return;
            if (!outcome.HasValue()) {
                if (!outcome.IsCancelled())
                    SetStatus("No full-size view: " + outcome.Error(), false);
                return;
            }
            m_cropPicture = std::move(outcome.Value());
            m_previewCrop = QImage(m_cropPicture.Pixels.data(), m_cropPicture.Width, m_cropPicture.Height,
                                   m_cropPicture.Width * 4, QImage::Format_ARGB32)
                                .copy();
            // The place comes from the window asked for but the size from the picture that came
            // back, so the crop is not stretched if the two differ.
            m_previewCropRect = QRectF(window.x(), window.y(), m_cropPicture.Width, m_cropPicture.Height);
            ++m_counters.Crops;
            emit CropChanged();
        });
}

QVariantList MosaicViewModel::PanelOutline() const {
    if (!m_showOutline || m_selected < 0 || !m_layout)
        return {};
    return CornersFromTop(*m_panels[static_cast<std::size_t>(m_selected)].Panel);
}

// Describes each planned panel for the layout painter and for hit testing. The canvas values are
// the same in each entry; with no layout the list is empty. Angles held in radians are turned into
// degrees, and the scale into arcseconds per pixel.
QVariantList MosaicViewModel::LayoutFootprints() const {
    QVariantList footprints;
    if (!m_layout)
        return footprints;
    constexpr double degrees = 180.0 / std::numbers::pi;
    // The planned panels: the rows' and, on a footprint preview, the ticked targets' after them.
    for (const std::shared_ptr<MosaicPanel>& planned : m_layout->Panels) {
        const MosaicPanel& panel = *planned;
        // The plate is read only for placeable panels. For others the coordinates are 0, which is
        // also a real position, so readers must look at HasWcs first.
        const bool solved = panel.IsPlaceable();
        footprints.push_back(QVariantMap{
            {QStringLiteral("Corners"), CornersFromTop(panel)},
            {QStringLiteral("Title"), QString::fromStdString(panel.Label)},
            {QStringLiteral("HasWcs"), solved},
            {QStringLiteral("RaDeg"), solved ? panel.Plate->RaDeg : 0.0},
            {QStringLiteral("DecDeg"), solved ? panel.Plate->DecDeg : 0.0},
            {QStringLiteral("CanvasWidth"), m_layout->Width},
            {QStringLiteral("CanvasHeight"), m_layout->Height},
            {QStringLiteral("PixelScaleArcsec"), m_layout->Scale * degrees * 3600},
            {QStringLiteral("CenterRaDeg"), m_layout->CenterRa * degrees},
            {QStringLiteral("CenterDecDeg"), m_layout->CenterDec * degrees},
            {QStringLiteral("FovWidthDeg"), m_layout->FovWidthDeg()},
            {QStringLiteral("FovHeightDeg"), m_layout->FovHeightDeg()}});
    }
    return footprints;
}

// Runs then with full-size planes that match the trims: at once if nothing is stale or there are
// no warped panels to recompose, otherwise after a job. If another job is running while the planes
// are stale, the request is dropped and then is not called.
void MosaicViewModel::EnsureFullResolutionTrimApplied(std::function<void()> then) {
    if (!m_fullResolutionStale || !m_result || m_result->WarpedPanels.empty()) {
        then();
        return;
    }
    if (m_busy)
        return;
    // Taken on the UI thread before the job starts, so the recompose works with one fixed set of
    // trims while the sliders go on changing the live panels.
    MosaicPreview::TakeTrimSnapshot(m_result->WarpedPanels, m_warpedSources);
    RunJob("Applying panel adjustments to full-resolution mosaic",
           [this, warped = m_result->WarpedPanels, width = m_result->Width, height = m_result->Height,
            multiBand = m_stitch->Options().MultiBandBlend, flatten = m_stitch->Options().FlattenPanelsFirst,
            fit = m_previewCache ? m_previewCache->Fit : std::optional<Stretch::Curve>()](const JobContext& job) {
               job.Status("Recomposing full-resolution mosaic with your panel adjustments…");
               auto planes = std::make_shared<std::vector<std::vector<float>>>(
                   MosaicStitcher::RecomposeFromWarped(warped, width, height, multiBand, flatten, job.Stop));
               auto rendered = std::make_shared<MosaicPreview::RenderedPicture>(
                   MosaicPreview::RenderWithPipeline(*planes, width, height, PreviewSide, fit));
               return std::function<void()>([this, planes, rendered] {
                   if (!m_result)
                       return;
                   // The planes are replaced here on the UI thread, not in the job, so whatever
                   // reads them there never meets a half-written mosaic.
                   m_result->Planes = std::move(*planes);
                   m_fullResolutionStale = false;
                   ++m_counters.Recomposes;
                   SetPreview(std::move(rendered->Preview));
                   m_cropPipeline = rendered->Pipeline;
               });
           });
    // Set after RunJob has started the job; its completion picks this up and calls it only on
    // success. A failed or cancelled recompose therefore neither saves, opens nor applies old
    // planes.
    m_afterJob = std::move(then);
}

} // namespace halvorn::app
