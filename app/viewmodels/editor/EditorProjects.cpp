/*
 * Turns an opened project into the editor's state, and the editor's state back into a project
 * folder. On opening, the looks, noise reference, past steps and frame come from m_source.Project,
 * and without one those functions return at once. A save gathers its snapshot, layers and history
 * on the calling thread, then writes them in a run on the pool. That run commits its part files
 * near the end, so it can still be cancelled until then, and hands back a step that marks the
 * project saved. ProjectSnapshot and LayerWcs also feed the recovery writes, which name the inputs
 * instead of copying them.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/OperationErrors.h"
#include "common/PartFile.h"
#include "common/SaveFailure.h"
#include "export/PictureFile.h"
#include "pictures/FitsWriter.h"
#include "stores/projects/ProjectInputs.h"
#include "stores/projects/ProjectPartFolder.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/editor/ProjectHistory.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <system_error>
#include <utility>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// No date gives an invalid QDateTime, which DateOf turns back into no date. Anything finer than a
// millisecond is dropped on the way.
QDateTime LocalDateTime(const ProjectDate& date) {
    if (!date) {
        return {};
    }
    const auto since1970 = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(since1970.count());
}

// The way back from LocalDateTime. Milliseconds since 1970 do not depend on the time zone, so a
// date shown in local time is stored as the same instant.
ProjectDate DateOf(const QDateTime& time) {
    if (!time.isValid()) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// The preview as an opaque 16-bit picture for the JPEG writer (8-bit values times 257 come back unchanged).
StretchedImage OpaquePicture(const PreviewImage& preview) {
    StretchedImage picture;
    picture.Width = preview.Width;
    picture.Height = preview.Height;
    picture.Channels = 3;
    // The factors are widened before they are multiplied, so a large preview cannot overflow int.
    // The alpha value gets no room here.
    picture.Pixels.resize(static_cast<std::size_t>(preview.Width) * static_cast<std::size_t>(preview.Height) * 3);
    const std::size_t count = static_cast<std::size_t>(preview.Width) * static_cast<std::size_t>(preview.Height);
    // Four bytes in become three values out, with blue and red changing places: the bytes 10, 20,
    // 30, 255 become 7710, 5140, 2570.
    for (std::size_t i = 0; i < count; ++i) {
        // Blue, green, red, alpha.
        picture.Pixels[i * 3] = static_cast<std::uint16_t>(preview.Pixels[i * 4 + 2] * 257);
        picture.Pixels[i * 3 + 1] = static_cast<std::uint16_t>(preview.Pixels[i * 4 + 1] * 257);
        picture.Pixels[i * 3 + 2] = static_cast<std::uint16_t>(preview.Pixels[i * 4] * 257);
    }
    return picture;
}

// Reports nothing, whether the file was missing or could not be removed: it runs after the
// commits, when a leftover must not turn a finished save into a failed one.
void RemoveIfThere(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace

std::filesystem::path EditorViewModel::ProjectsRoot() const {
    return m_services.ProjectsRoot.value_or(ProjectStore::DefaultRoot());
}

// "ask" needs all three: the owner stays open, no run is going and there are unsaved changes. A
// busy editor answers "close" even with unsaved changes, which is why QuitDecision looks at a
// running save first.
QString EditorViewModel::ClosingDecision(bool ownerClosing) const {
    return ownerClosing || m_busy || !m_saving->HasUnsavedChanges() ? QStringLiteral("close") : QStringLiteral("ask");
}

QString EditorViewModel::QuitDecision() const {
    return m_savingProject ? QStringLiteral("wait") : ClosingDecision(false);
}

void EditorViewModel::OpenProject() {
    if (!m_source.Project) {
        return;
    }
    const ProjectData& project = *m_source.Project;
    m_baseLooks = {project.BaseSkyLook, project.BaseStarsLook};
    // The two values are used as a pair: if either is NaN or infinite, the pipeline keeps the
    // reference it has.
    if (std::isfinite(project.SkyNoise) && std::isfinite(project.SkyNoisePeak)) {
        m_pipeline->SetSkyNoiseReference(project.SkyNoise, project.SkyNoisePeak);
    }
    m_starsFromThis = project.StarsFromThis;
    m_created = LocalDateTime(project.Created);
    // Together with the folder in m_source this ties the next save to the same project. A restored
    // recovery has its folder reset, so no folder is passed for it.
    m_saving->SetProject(m_source.ProjectFolder, Q(project.Name));
}

void EditorViewModel::AddPastSteps() {
    if (!m_source.Project) {
        return;
    }
    const ProjectData& project = *m_source.Project;
    const QDateTime saved = LocalDateTime(project.Saved);
    // Each step keeps the time it was made at; a project saved before those were kept gives its steps the save's.
    // Steps of a project saved with what they need are gone back to from the project's files; those of an older
    // one, or of a recovery, hold no pictures: the history shows them but never offers them.
    std::map<std::pair<std::string, std::optional<std::string>>, std::shared_ptr<ProjectStepLayers>> files;
    for (std::size_t i = 0; i < project.Steps.size(); ++i) {
        // StepTimes may be shorter than Steps or have gaps; both cases fall back to the time of
        // the save.
        const bool timed = i < project.StepTimes.size() && project.StepTimes[i];
        // The step starts with the editor's present looks, which TakePastStep replaces where step
        // data was kept. The serial is counted up first, so each step gets a number of its own,
        // and a save uses it to say which step it holds.
        EditState step{.Text = project.Steps[i],
                       .Looks = m_looks,
                       .Time = timed ? LocalDateTime(project.StepTimes[i]) : saved,
                       .Serial = ++m_stepSerials};
        if (m_source.ProjectFolder && i < project.StepData.size()) {
            TakePastStep(step, project.StepData[i], files);
        }
        m_steps.push_back(std::move(step));
    }
}

// Fills one step from what the project kept for it, in one of three ways: a stroke's patch, the
// layers already open in the pipeline, or a ProjectStepLayers that stands for files in the folder.
// When none applies, the step keeps its looks and text but gets no picture.
void EditorViewModel::TakePastStep(
    EditState& step, const ProjectStep& kept,
    std::map<std::pair<std::string, std::optional<std::string>>, std::shared_ptr<ProjectStepLayers>>& files) {
    const fs::path folder(*m_source.ProjectFolder);
    const ProjectData& project = *m_source.Project;
    step.Looks = {kept.SkyLook, kept.StarsLook};
    step.StarsFrom = kept.StarsFrom;
    step.StarsFromThis = kept.StarsFromThis;
    step.SameLayers = kept.SameLayers;
    if (kept.Stroke) {
        step.Patch = ProjectHistory::ReadStroke(folder, *kept.Stroke);
        if (step.Patch) {
            // The file names are remembered only if the stroke could be read, so that a later save
            // into the same folder can name those files again.
            step.KeptStroke = kept.Stroke;
        }
        step.StampedStars = kept.Stroke->OnStars;
        step.SameLayers = false;
        return;
    }
    if (!kept.Picture) {
        return;
    }
    // Stars are compared as optionals, so a picture without stars matches a step without stars,
    // while a step that names a stars file does not match a pipeline that has none.
    const std::optional<std::string> ownStars =
        m_pipeline->Stars() ? std::optional<std::string>("stars.fits") : std::nullopt;
    if (*kept.Picture == project.PictureFile() && kept.Stars == ownStars) {
        // The layers saved as the project's picture: the ones just opened.
        step.Picture = m_pipeline->Layer();
        step.Stars = m_pipeline->Stars();
        return;
    }
    std::error_code error;
    // The names come from the project's description, so each must stay inside the folder and be a
    // regular file before it is used.
    const auto there = [&](const std::string& name) {
        return ProjectStore::StaysInside(folder, name) && fs::is_regular_file(folder / name, error);
    };
    if (!there(*kept.Picture) || (kept.Stars && !there(*kept.Stars))) {
        return;
    }
    // Steps that name the same picture and stars share one object through this map. If steps 2 and
    // 5 both name the same pair, step 5 gets the object made for step 2.
    std::shared_ptr<ProjectStepLayers>& layers = files[{*kept.Picture, kept.Stars}];
    if (!layers) {
        layers = std::make_shared<ProjectStepLayers>(folder, *kept.Picture, kept.Stars, kept.PictureCorrected,
                                                     kept.StarsCorrected);
    }
    step.Kept = layers;
}

// Goes through all steps, the redo tail included, unlike HistoryToKeep. The steps after the
// current one are not saved, but the open editor can still redo to them and needs their files on
// disk.
std::set<std::string> EditorViewModel::HeldProjectFiles() const {
    std::set<std::string> held;
    for (const EditState& step : m_steps) {
        if (step.Kept) {
            held.insert(step.Kept->Picture());
            if (step.Kept->Stars()) {
                held.insert(*step.Kept->Stars());
            }
        }
        if (step.KeptStroke) {
            held.insert({step.KeptStroke->Before, step.KeptStroke->After});
        }
    }
    return held;
}

std::vector<ProjectHistory::Step> EditorViewModel::HistoryToKeep() const {
    std::vector<ProjectHistory::Step> kept;
    const std::shared_ptr<EditLayer> picture = m_pipeline->Layer();
    const std::shared_ptr<EditLayer> stars = m_pipeline->Stars();
    // Files read from the project stay its own as long as the save goes into the same folder.
    const bool sameFolder = m_saving->ProjectFolder() && m_saving->ProjectFolder() == m_source.ProjectFolder;
    // Stops at the current step: with five steps and m_stepIndex at 2, steps 0, 1 and 2 are kept.
    // ProjectSnapshot uses the same bounds, so entry i here and Steps[i] there describe the same
    // step.
    for (int i = 0; i <= m_stepIndex && i < static_cast<int>(m_steps.size()); ++i) {
        const EditState& step = m_steps[i];
        ProjectHistory::Step keep{.Data = ProjectStep{.SameLayers = step.SameLayers,
                                                      .StarsFrom = step.StarsFrom,
                                                      .StarsFromThis = step.StarsFromThis,
                                                      .SkyLook = step.Looks[0],
                                                      .StarsLook = step.Looks[1]}};
        if (step.Patch) {
            keep.Patch = step.Patch;
            keep.Data.SameLayers = false;
            // A stroke read from this same folder keeps its record, file names included. Any other
            // gets a fresh record with the patch's place and size but no file names, since names
            // from another folder would mean nothing here.
            keep.Data.Stroke = sameFolder && step.KeptStroke ? *step.KeptStroke
                                                              : ProjectStep::Stamp{.X = step.Patch->X,
                                                                                   .Y = step.Patch->Y,
                                                                                   .Width = step.Patch->Width,
                                                                                   .Height = step.Patch->Height,
                                                                                   .OnStars = step.StampedStars};
        } else if (!step.SameLayers) {
            // Compares pointers, not pixels: the step is current when it holds the very layers the
            // pipeline holds now, which the save writes as the project's picture anyway.
            keep.Current = step.Picture && step.Picture == picture && step.Stars == stars;
            keep.Picture = step.Picture;
            keep.Stars = step.Stars;
            if (!keep.Current) {
                keep.Kept = step.Kept;
                // The spill is the last resort, taken when the step has neither layers in memory
                // nor files in the project, and only while the spill still holds them.
                if (!step.Picture && !step.Kept && step.Spilled && HistorySpill::Holds(*step.Spilled)) {
                    keep.Spilled = step.Spilled;
                }
            }
        }
        kept.push_back(std::move(keep));
    }
    return kept;
}

void EditorViewModel::RestoreProjectFrame() {
    if (!m_source.Project) {
        return;
    }
    const ProjectData& project = *m_source.Project;
    const int styles = static_cast<int>(EditorFrame::FrameStyleNames().size());
    // A style number outside the present list is pulled to its nearest end: with four styles, a
    // saved 7 becomes 3 and a saved -1 becomes 0. With no styles it is 0, since clamp needs an
    // upper bound that is not below the lower one.
    m_frame->SetFrameStyleIndex(styles > 0 ? std::clamp(project.FrameStyle, 0, styles - 1) : 0);
    // An empty title leaves the frame's present title standing, while an empty subtitle is set as
    // it is.
    if (!project.FrameTitle.empty()) {
        m_frame->SetFrameTitle(Q(project.FrameTitle));
    }
    m_frame->SetFrameSubtitle(Q(project.FrameSubtitle));
    m_frame->SetFrameOn(project.FrameOn);
}

// Needs a picture layer in the pipeline, as it is read without a check. Inputs and StepData stay
// unfilled: a save sets both while it writes, and a recovery sets the inputs itself.
ProjectData EditorViewModel::ProjectSnapshot(const std::string& name) const {
    ProjectData data;
    data.Name = name;
    data.Kind = m_source.Kind;
    data.FileStem = m_source.FileStem;
    data.FitFullResolution = m_source.FitFullResolution;
    data.Title = m_source.Title;
    data.Detail = m_source.Detail;
    data.Created = DateOf(m_created);
    data.Saved = std::chrono::system_clock::now();
    const EditPipeline::SkyBaselineState baseline = m_pipeline->SkyBaseline();
    data.SkyNoise = baseline.SkyNoiseReference;
    data.SkyNoisePeak = baseline.SkyNoiseReferencePeak;
    data.HasStars = m_pipeline->Stars() != nullptr;
    data.PictureCorrected = m_pipeline->Layer()->SkyNeutralized();
    data.StarsCorrected = data.HasStars && m_pipeline->Stars()->SkyNeutralized();
    data.StarsFromThis = m_starsFromThis;
    data.StarsFrom = m_starsFrom.toStdString();
    data.SkyLook = m_looks[0];
    data.StarsLook = m_looks[1];
    data.BaseSkyLook = m_baseLooks[0];
    data.BaseStarsLook = m_baseLooks[1];
    // The redo tail is not kept.
    for (int i = 0; i <= m_stepIndex && i < static_cast<int>(m_steps.size()); ++i) {
        data.Steps.push_back(m_steps[i].Text);
        data.StepTimes.push_back(DateOf(m_steps[i].Time));
    }
    data.FrameOn = m_frame->FrameOn();
    data.FrameStyle = m_frame->FrameStyleIndex();
    data.FrameTitle = m_frame->FrameTitle().toStdString();
    data.FrameSubtitle = m_frame->FrameSubtitle().toStdString();
    return data;
}

// Runs as the closing step of the save, before FinishRun, which reads and resets
// m_projectSaveSucceeded to tell listeners how the save ended. The serial is that of the step
// current when the save began.
void EditorViewModel::TakeSavedProject(const fs::path& folder, const QString& name, std::uint64_t step) {
    m_saving->SetProject(folder.string(), name);
    m_saving->SetSavedStep(step);
    m_projectSaveSucceeded = true;
    SetStatus(QStringLiteral("Saved the project %1.").arg(name), false);
}

// The plate's coordinates hold for the sensor's own pixel grid. A plate of 6000 by 4000 gives no
// cards for a layer of 3000 by 2000, where they would point to the wrong places.
std::optional<FitsWriter::Cards> EditorViewModel::LayerWcs() const {
    const std::shared_ptr<EditLayer> picture = m_pipeline->Layer();
    if (m_source.Plate && m_source.Plate->HasWcs() && m_source.Plate->SensorWidth == picture->Width() &&
        m_source.Plate->SensorHeight == picture->Height()) {
        return m_source.Plate->ToFitsWcsCards(1);
    }
    return std::nullopt;
}

bool EditorViewModel::SaveProjectAsync(const QString& name) {
    // The same condition RunAsync checks, tested here before any state is changed.
    if (m_busy || m_currentStroke) {
        return false;
    }
    const ProjectStore store(ProjectsRoot());
    const bool existing = m_saving->HasProject();
    const QString wanted = name.trimmed().isEmpty() ? m_saving->SuggestedProjectName() : name.trimmed();
    // A new project's folder is made on the pool (create_directory, so that no other save shares it); its name is
    // the folder's own, "M31 (2)" when "M31" was taken.
    ProjectData data = ProjectSnapshot(m_saving->ProjectName().toStdString());
    const std::shared_ptr<EditLayer> picture = m_pipeline->Layer();
    const std::shared_ptr<EditLayer> stars = m_pipeline->Stars();
    const std::optional<FitsWriter::Cards> wcs = LayerWcs();
    const std::uint64_t step = m_steps[m_stepIndex].Serial;
    std::vector<ProjectHistory::Step> history = HistoryToKeep();
    std::set<std::string> held = HeldProjectFiles();
    // Set before RunAsync announces that the editor is busy, so that a listener asking
    // QuitDecision at that moment already hears "wait".
    m_savingProject = true;
    m_projectSaveSucceeded = false;
    // What the work writes is captured by value or moved in, and the layers are held by shared
    // pointers, so it reads no members of the view model from the pool's thread. `this` is used
    // just in the returned steps, which run after the check that the editor is still alive.
    RunAsync(QStringLiteral("Saving the project"),
             [this, store, existing, folder = m_saving->ProjectFolder(), wanted = wanted.toStdString(),
              data = std::move(data), inputs = m_source.Inputs, picture, stars, wcs, step, history = std::move(history),
              held = std::move(held), pipeline = m_pipeline](
                 const ProgressReporter&, const MessageReporter& message, std::stop_token stop) mutable -> UiStep {
                 const std::string name = existing ? data.Name : wanted;
                 try {
                     // A new project is written into a hidden folder that takes its name only once complete; a later
                     // save of a project first clears what a stopped one left.
                     std::unique_ptr<ProjectPartFolder> part;
                     if (existing) {
                         ProjectStore::RemovePartFiles(*folder);
                     } else {
                         part = std::make_unique<ProjectPartFolder>(store);
                     }
                     const fs::path writing = existing ? fs::path(*folder) : part->Path();
                     try {
                         data.Inputs = ProjectInputs::Copy(writing, inputs, message, stop);
                     } catch (const Cancelled&) {
                         // FailureText knows OperationCancelled and shows it as "Cancelled.", not
                         // as a failure.
                         throw OperationCancelled();
                     }
                     StopIfAsked(stop);
                     message("Writing the layers\u2026");
                     const fs::path pictureFile = writing / data.PictureFile();
                     const fs::path starsFile = writing / "stars.fits";
                     const fs::path previewFile = writing / "preview.jpg";
                     {
                         // Parts not committed are removed when these go, however the save ends.
                         PartFile picturePart(pictureFile);
                         PartFile starsPart(starsFile);
                         ProjectHistory::WriteLayer(picturePart, *picture, wcs ? &*wcs : nullptr);
                         if (stars) {
                             ProjectHistory::WriteLayer(starsPart, *stars, nullptr);
                         }
                         std::vector<std::unique_ptr<PartFile>> historyParts;
                         // Must come before the description is written, because the step data it
                         // returns is part of that description.
                         data.StepData = ProjectHistory::Write(
                             writing, data.PictureFile(),
                             stars ? std::optional<std::string>("stars.fits") : std::nullopt, history, historyParts,
                             PreviewSize);
                         message("Writing the preview\u2026");
                         const StretchedImage preview = OpaquePicture(pipeline->RenderPreview());
                         // A new project's description is written as its folder takes its name.
                         std::optional<PartFile> descriptionPart;
                         if (existing) {
                             descriptionPart.emplace(writing / "project.json");
                             ProjectStore::WriteJsonPart(*descriptionPart, data);
                         }
                         // The last point where a cancel is heeded. The slow work, rendering the
                         // preview included, is done by now.
                         StopIfAsked(stop);
                         // From the first commit on the save runs to its end. The steps' files go first: the
                         // description saved before names none of them. Then the preview, and the layers and the
                         // description one right after the other, so that a save stopped anywhere leaves the
                         // project as it was or as it is now; only then the files that no longer belong.
                         for (const std::unique_ptr<PartFile>& kept : historyParts) {
                             kept->Commit();
                         }
                         PictureFile::Save(preview, previewFile, {.JpegQuality = StackImageWriter::PreviewQuality});
                         picturePart.Commit();
                         if (stars) {
                             starsPart.Commit();
                         }
                         if (descriptionPart) {
                             descriptionPart->Commit();
                         }
                     }
                     if (!existing) {
                         const fs::path target = part->Publish(wanted, data);
                         // The published folder's name may differ from the wanted one, so the
                         // project's name is taken from the folder.
                         data.Name = target.filename().string();
                         return [this, target, name = data.Name, step] { TakeSavedProject(target, Q(name), step); };
                     }
                     // The layers and the steps' files this save did not write or keep go.
                     const std::vector<fs::path> stale =
                         stars ? std::vector<fs::path>{writing / "picture.fits"}
                               : std::vector<fs::path>{writing / "starless.fits", starsFile};
                     for (const fs::path& file : stale) {
                         RemoveIfThere(file);
                     }
                     // The held names are passed along so that files the open editor's steps still
                     // read from are not treated as leftovers.
                     ProjectHistory::RemoveUnnamed(writing, data.StepData, held);
                     return [this, target = writing, name = data.Name, step] { TakeSavedProject(target, Q(name), step); };
                 } catch (const std::system_error& error) {
                     // A full disk or a folder that may not be written to, said in the user's words.
                     throw SaveFailure("the project", name, store.Root(), error);
                 }
             });
    // RunAsync returns nothing, so the busy flag tells whether it took the work. If it did not,
    // m_savingProject is cleared here, as no FinishRun will come to do it and QuitDecision would
    // go on answering "wait".
    if (!m_busy) {
        m_savingProject = false;
        return false;
    }
    return true;
}

} // namespace halvorn::app
