/*
 * Writes the layers and stroke rectangles that a project's steps need as numbered FITS files,
 * reads strokes back, and clears out files that nothing names. Write settles each step by the
 * first case that fits: a stroke, the current layers, files already in this folder, then layers
 * held in memory, spilled or kept in another folder. New files go into part files collected for
 * the caller. RemoveUnnamed must come after the new description is in place, or a failed save
 * would leave the old one naming deleted files.
 */
#include "viewmodels/editor/ProjectHistory.h"

#include "common/PartFile.h"
#include "edit/EditLayer.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/editor/EditorFileSource.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <set>
#include <span>
#include <system_error>
#include <utility>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

void WritePlanes(const PartFile& part, const std::vector<std::vector<float>>& values, int width, int height,
                 const FitsWriter::Cards* cards) {
    // The spans only view the planes, so no samples are copied and the vectors must outlive the
    // write.
    std::vector<std::span<const float>> planes;
    for (const std::vector<float>& plane : values) {
        planes.emplace_back(plane);
    }
    FitsWriter::WritePlanes(part.Part(), planes, width, height, cards);
}

// The first number no file of the history folder starts with.
int FirstFreeNumber(const fs::path& history) {
    // Starting from 0 makes a missing, unreadable or empty folder give 1.
    int highest = 0;
    std::error_code error;
    for (fs::directory_iterator entries(history, error), end; !error && entries != end; entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        int number = 0;
        // Parsing stops at the first character that is no digit: "12-stars.fits" counts as 12, so
        // with "3-before.fits" beside it the result is 13. Names without a leading number, or with
        // one too large for an int, are passed over.
        const auto [stop, failed] = std::from_chars(name.data(), name.data() + name.size(), number);
        if (failed == std::errc() && stop != name.data()) {
            highest = std::max(highest, number);
        }
    }
    return highest + 1;
}

// The files a step names, as the project names them.
void AddNames(const ProjectStep& step, std::set<std::string>& names) {
    for (const std::optional<std::string>& name : {step.Picture, step.Stars}) {
        if (name) {
            names.insert(*name);
        }
    }
    if (step.Stroke) {
        names.insert(step.Stroke->Before);
        names.insert(step.Stroke->After);
    }
}

} // namespace

void ProjectHistory::WriteLayer(const PartFile& part, const EditLayer& layer, const FitsWriter::Cards* cards) {
    WritePlanes(part, layer.Planes(), layer.Width(), layer.Height(), cards);
}

std::vector<ProjectStep> ProjectHistory::Write(const fs::path& folder, const std::string& pictureFile,
                                               const std::optional<std::string>& starsFile,
                                               const std::vector<Step>& steps,
                                               std::vector<std::unique_ptr<PartFile>>& parts, int previewSize) {
    const fs::path history = folder / Folder;
    // The folder is scanned once; after that this counter alone keeps new names apart, so a branch
    // that writes must raise it after its last file.
    int number = FirstFreeNumber(history);
    // The number is captured by reference: two calls before the next increment give a pair one
    // number, such as "history/8-picture.fits" and "history/8-stars.fits".
    const auto name = [&](std::string_view what) { return fmt::format("{}/{}-{}.fits", Folder, number, what); };
    // The folder is created only when something is to be written. The returned reference stays
    // valid as the vector grows, because each PartFile is held by its own pointer.
    const auto part = [&](const std::string& relative) -> const PartFile& {
        fs::create_directories(history);
        parts.push_back(std::make_unique<PartFile>(folder / relative));
        return *parts.back();
    };
    // Layers several steps share are written once, whatever holds them.
    struct Names {
        std::optional<std::string> Picture;
        std::optional<std::string> Stars;
        bool PictureCorrected = false;
        bool StarsCorrected = false;
    };
    // Keyed by the addresses of the holders. The steps keep those objects alive throughout the
    // loop, so an address cannot come to stand for another object.
    std::map<std::pair<const void*, const void*>, Names> written;
    std::vector<ProjectStep> kept;
    for (const Step& step : steps) {
        ProjectStep data = step.Data;
        if (data.Stroke && !data.Stroke->Before.empty()) {
            // Already in the project.
        } else if (step.Patch) {
            const StampPatch& patch = *step.Patch;
            data.Stroke->Before = name("before");
            data.Stroke->After = name("after");
            WritePlanes(part(data.Stroke->Before), *patch.Before, patch.Width, patch.Height, nullptr);
            WritePlanes(part(data.Stroke->After), *patch.After, patch.Width, patch.Height, nullptr);
            ++number;
        } else if (step.Current) {
            // No file is written here: the step takes the names of the project's own layers, and
            // the correction flags come from the live layers.
            data.Picture = pictureFile;
            data.Stars = starsFile;
            data.PictureCorrected = step.Picture->SkyNeutralized();
            data.StarsCorrected = step.Stars && step.Stars->SkyNeutralized();
        } else if (step.Kept && step.Kept->Folder() == folder && step.Kept->Whole()) {
            // Already in the project, under names the description saved before gives it.
            data.Picture = step.Kept->Picture();
            // The flags travel with the names, since a later Restore can learn only from them that
            // the planes were already corrected.
            data.Stars = step.Kept->Stars();
            data.PictureCorrected = step.Kept->PictureCorrected();
            data.StarsCorrected = step.Kept->StarsCorrected();
        } else if (step.Picture || step.Spilled || (step.Kept && step.Kept->Whole())) {
            // Layers in memory are known by both pointers, so the same picture with other stars is
            // written again; a spill or a kept pair is one object and needs only its own address.
            const std::pair<const void*, const void*> key =
                step.Picture ? std::pair<const void*, const void*>{step.Picture.get(), step.Stars.get()}
                : step.Spilled ? std::pair<const void*, const void*>{step.Spilled.get(), nullptr}
                               : std::pair<const void*, const void*>{step.Kept.get(), nullptr};
            if (const auto found = written.find(key); found != written.end()) {
                data.Picture = found->second.Picture;
                data.Stars = found->second.Stars;
                data.PictureCorrected = found->second.PictureCorrected;
                data.StarsCorrected = found->second.StarsCorrected;
            } else {
                std::shared_ptr<EditLayer> picture = step.Picture;
                std::shared_ptr<EditLayer> stars = step.Stars;
                // Only steps without live layers are read back, and only once per key, as this can
                // mean loading two full-size layers.
                if (!picture) {
                    const std::optional<HistorySpill::Layers> restored =
                        step.Spilled ? HistorySpill::Restore(*step.Spilled, previewSize)
                                     : step.Kept->Restore(previewSize);
                    if (restored) {
                        std::tie(picture, stars) = *restored;
                    }
                }
                // When the restore gave nothing, no name is set and no number is used; the step is
                // still kept, with its looks and labels.
                if (picture) {
                    data.Picture = name("picture");
                    data.PictureCorrected = picture->SkyNeutralized();
                    WriteLayer(part(*data.Picture), *picture, nullptr);
                    if (stars) {
                        data.Stars = name("stars");
                        data.StarsCorrected = stars->SkyNeutralized();
                        WriteLayer(part(*data.Stars), *stars, nullptr);
                    }
                    // Raised after both layers, so that picture and stars share a number, and also
                    // when there are no stars.
                    ++number;
                }
                // A failed restore is recorded too, with empty names, so that later steps with the
                // same source do not try the read again.
                written.emplace(key, Names{data.Picture, data.Stars, data.PictureCorrected, data.StarsCorrected});
            }
        }
        kept.push_back(std::move(data));
    }
    return kept;
}

void ProjectHistory::RemoveUnnamed(const fs::path& folder, const std::vector<ProjectStep>& steps,
                                   const std::set<std::string>& held) noexcept {
    // Starts from what the editor still holds, then adds the names of the steps; a file survives
    // if either set has it.
    std::set<std::string> named = held;
    for (const ProjectStep& step : steps) {
        AddNames(step, named);
    }
    std::error_code error;
    // The error-code forms end the loop quietly when the folder is missing or cannot be read
    // further, as nothing may throw out of here.
    for (fs::directory_iterator entries(folder / Folder, error), end; !error && entries != end;
         entries.increment(error)) {
        std::error_code kind;
        const std::string relative = fmt::format("{}/{}", Folder, entries->path().filename().string());
        if (!named.contains(relative) && entries->is_regular_file(kind) && !entries->is_symlink(kind)) {
            fs::remove(entries->path(), kind);
        }
    }
}

std::optional<StampPatch> ProjectHistory::ReadStroke(const fs::path& folder, const ProjectStep::Stamp& stamp) {
    // Both names come from the project's description, so neither file is opened unless both lie
    // inside the folder.
    if (!ProjectStore::StaysInside(folder, stamp.Before) || !ProjectStore::StaysInside(folder, stamp.After)) {
        return std::nullopt;
    }
    try {
        LinearPicture before = ReadLinearPicture(folder / stamp.Before);
        LinearPicture after = ReadLinearPicture(folder / stamp.After);
        // Each side is widened before multiplying, so a large rectangle does not overflow an int.
        // A 100 x 50 stroke needs 5,000 samples in every plane.
        const std::size_t samples = static_cast<std::size_t>(stamp.Width) * static_cast<std::size_t>(stamp.Height);
        const auto matches = [&](const LinearPicture& picture) {
            return picture.Width == stamp.Width && picture.Height == stamp.Height && !picture.Planes.empty() &&
                   std::ranges::all_of(picture.Planes, [&](const auto& plane) { return plane.size() == samples; });
        };
        // Both pictures must fit the recorded rectangle and have equally many planes, so that a
        // patch never pairs mismatched data.
        if (!matches(before) || !matches(after) || before.Planes.size() != after.Planes.size()) {
            return std::nullopt;
        }
        return StampPatch{.X = stamp.X,
                          .Y = stamp.Y,
                          .Width = stamp.Width,
                          .Height = stamp.Height,
                          .Before = std::make_shared<const StampPatch::Planes>(std::move(before.Planes)),
                          .After = std::make_shared<const StampPatch::Planes>(std::move(after.Planes))};
    } catch (const std::exception&) {
        // A missing or damaged file ends here as well, so callers have one failure to handle: no
        // patch.
        return std::nullopt;
    }
}

} // namespace halvorn::app
