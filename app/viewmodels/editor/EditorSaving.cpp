/*
 * Saves the editor's picture, copies it to the clipboard, and writes out its layers and the stacks
 * behind it. Each method gathers what it needs at the call, hands the slow work to RunAsync as a
 * job, and lets the job return a closing step that sets the status line. The jobs look at the stop
 * token between their stages. File work goes through SaveExplained together with a name for the
 * thing being saved and its path.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/OperationErrors.h"
#include "common/SaveFailure.h"
#include "decoders/ClipboardPictures.h"
#include "decorations/PictureFrame.h"
#include "export/PictureFile.h"
#include "viewmodels/editor/LayerFiles.h"
#include "viewmodels/editor/StackCopies.h"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The rendered picture with the frame look drawn on it, when there is one.
StretchedImage Framed(StretchedImage picture, const std::optional<FrameLook>& look, const std::stop_token& stop) {
    // A null look means no frame. The picture is a by-value parameter, so returning it moves the
    // pixels instead of copying them.
    if (!look) {
        return picture;
    }
    return PictureFrame::Apply(picture, *look, nullptr, stop);
}

// A bare file name such as "m31.fits" has no parent path. The current folder stands in for it, so
// the status text has a folder to name.
fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::current_path();
}

} // namespace

void EditorViewModel::SavePictureAsync(const QString& path) {
    const fs::path target = path.toStdString();
    // The pipeline and the frame look are captured at the call, so a frame changed while the job
    // runs does not reach this file.
    RunAsync(QStringLiteral("Saving"), [this, pipeline = m_pipeline, target, look = m_frame->FrameLookNow()](
                                           const ProgressReporter& progress, const MessageReporter&,
                                           std::stop_token stop) -> UiStep {
        const StretchedImage picture = Framed(pipeline->RenderFull(progress, stop), look, stop);
        // Checked after rendering and framing but before the file is opened, so a stop asked for
        // by then leaves an existing target as it was.
        StopIfAsked(stop);
        try {
            SaveExplained("the picture", target, [&] { PictureFile::Save(picture, target, {.Stop = stop}); });
        } catch (const Cancelled&) {
            // The writer gets the stop token too. Its Cancelled is turned into the editor's own
            // OperationCancelled, which keeps a stopped save apart from a failed one.
            throw OperationCancelled();
        }
        return [this, name = target.filename().string()] { SetStatus(Q(fmt::format("Saved {}.", name)), false); };
    });
}

void EditorViewModel::CopyPictureAsync(PictureCopier copier) {
    RunAsync(QStringLiteral("Copying"), [this, pipeline = m_pipeline, copier = std::move(copier),
                                         look = m_frame->FrameLookNow()](const ProgressReporter& progress,
                                                                          const MessageReporter&,
                                                                          std::stop_token stop) -> UiStep {
        const StretchedImage picture = Framed(pipeline->RenderFull(progress, stop), look, stop);
        // The conversion is done in the job, so the closing step has nothing slow left but the
        // copier. The shared pointer lets that step be copied without a second bitmap.
        auto bitmap = std::make_shared<const QImage>(ClipboardPictures::ToBitmap(picture));
        StopIfAsked(stop);
        return [this, bitmap, copier] {
            // The copier answers with the size it put on the clipboard, or nothing when it could
            // not. The status reports that size and not the rendered picture's, as the two may
            // differ.
            const std::optional<QSize> size = copier(*bitmap);
            if (!size) {
                SetStatus(QStringLiteral("The clipboard is not available."), false);
                return;
            }
            SetStatus(Q(fmt::format("Picture copied ({} \u00d7 {}) - paste it into a post or a message.", size->width(),
                                    size->height())),
                      false);
        };
    });
}

void EditorViewModel::SaveLayersAsync(const QString& path) {
    // One chosen path yields the paths of both layers and the format flag used for both.
    const LayerFiles::Paths paths = LayerFiles::For(path.toStdString());
    RunAsync(QStringLiteral("Saving the layers"),
             [this, picture = m_pipeline->Layer(), stars = m_pipeline->Stars(),
              paths](const ProgressReporter&, const MessageReporter&, std::stop_token stop) -> UiStep {
                 // A single scale is worked out over both layers and used for both files. With a
                 // scale for each, the brightness of the stars against the picture would be lost.
                 const double scale = LayerFiles::ScaleOf(*picture, stars.get());
                 SaveExplained("the picture", paths.Picture,
                               [&] { LayerFiles::Write(paths.Picture, *picture, scale, paths.Tiff); });
                 std::string text = fmt::format("Saved the linear picture as {}.", paths.Picture.string());
                 if (stars) {
                     // A stop here comes after the picture's file is complete; that file stays on
                     // the disk and the stars are not written.
                     StopIfAsked(stop);
                     SaveExplained("the stars", paths.Stars,
                                   [&] { LayerFiles::Write(paths.Stars, *stars, scale, paths.Tiff); });
                     text = fmt::format("Saved the starless picture as {} and the stars as {}, in {}.",
                                        paths.Picture.filename().string(), paths.Stars.filename().string(),
                                        FolderOf(paths.Picture).string());
                 }
                 return [this, text = Q(text)] { SetStatus(text, false); };
             });
}

void EditorViewModel::SaveStacksAsync(const QString& folder) {
    // Left before the disk is looked at, and before the message about missing stacks could replace
    // the status of the running job.
    if (m_busy) {
        return;
    }
    std::vector<fs::path> present;
    for (const fs::path& file : StackCopies::Distinct(m_source.Inputs)) {
        // With the error code, a file that cannot be examined counts as absent instead of raising
        // an exception on the caller.
        std::error_code error;
        if (fs::exists(file, error)) {
            present.push_back(file);
        }
    }
    // Stacks that are gone are left out without a message as long as one remains; the counts in
    // the progress texts cover the present ones.
    if (present.empty()) {
        SetStatus(QStringLiteral("The stacks the picture is made from are not there any more."), true);
        return;
    }
    RunAsync(QStringLiteral("Saving the stacks"),
             [this, present = std::move(present), target = fs::path(folder.toStdString())](
                 const ProgressReporter& progress, const MessageReporter& message,
                 std::stop_token stop) -> UiStep {
                 // Creates missing parent folders as well, and does nothing when the folder
                 // exists.
                 SaveExplained("the stacks", target, [&] { fs::create_directories(target); });
                 std::vector<std::string> names;
                 const std::size_t count = present.size();
                 for (std::size_t i = 0; i < count; ++i) {
                     StopIfAsked(stop);
                     const fs::path& source = present[i];
                     fs::path copied = target / source.filename();
                     // A stack that already lies in the target folder is not copied onto itself,
                     // yet it is still counted and named in the closing text.
                     if (!StackCopies::AlreadyIn(source, target)) {
                         message(fmt::format("Copying {} ({} of {})\u2026", source.filename().string(), i + 1, count));
                         copied = SaveExplained("the stack", target / source.filename(),
                                                [&] { return StackCopies::CopyInto(source, target); });
                     }
                     // Taken from the path CopyInto returns, so the status names the file as it
                     // was written even if that differs from the source's name.
                     names.push_back(copied.filename().string());
                     // Counted by files and not by bytes: after the second of four stacks the bar
                     // stands at 0.5.
                     progress(static_cast<double>(i + 1) / static_cast<double>(count));
                 }
                 const std::string text =
                     names.size() == 1
                         ? fmt::format("Saved {} in {}.", names[0], target.string())
                         : fmt::format("Saved {} stacks in {}: {}.", names.size(), target.string(),
                                       fmt::join(names, ", "));
                 return [this, text = Q(text)] { SetStatus(text, false); };
             });
}

} // namespace halvorn::app
