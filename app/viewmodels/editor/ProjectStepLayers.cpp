/*
 * Reads a past step's layers from the project's files on demand and remembers them through weak
 * pointers, so repeated requests share the same objects without keeping their memory in use. Whole
 * is a cheap look at the disk; Restore does the reading and can still fail after Whole has said
 * yes.
 */
#include "viewmodels/editor/ProjectStepLayers.h"

#include "edit/EditLayer.h"
#include "viewmodels/editor/EditorFileSource.h"

#include <exception>
#include <system_error>
#include <utility>

namespace halvorn::app {

namespace {

std::shared_ptr<EditLayer> ReadLayer(const std::filesystem::path& path, int previewSize, bool isStars,
                                     bool corrected) {
    LinearPicture picture = ReadLinearPicture(path);
    if (picture.Planes.size() != 1 && picture.Planes.size() != 3) {
        // An unusable plane count gives null, while a failed read throws; Restore turns both into
        // no layers.
        return nullptr;
    }
    auto layer = std::make_shared<EditLayer>(std::move(picture.Planes), picture.Width, picture.Height, previewSize,
                                             isStars);
    if (corrected) {
        layer->ClaimCorrection();
    }
    return layer;
}

} // namespace

ProjectStepLayers::ProjectStepLayers(std::filesystem::path folder, std::string picture,
                                     std::optional<std::string> stars, bool pictureCorrected, bool starsCorrected)
    : m_folder(std::move(folder)), m_picture(std::move(picture)), m_stars(std::move(stars)),
      m_pictureCorrected(pictureCorrected), m_starsCorrected(starsCorrected) {}

bool ProjectStepLayers::Whole() const {
    std::error_code error;
    // Only the presence of the files is tested, not their contents. A query that fails counts as
    // absent.
    return std::filesystem::is_regular_file(m_folder / m_picture, error) &&
           (!m_stars || std::filesystem::is_regular_file(m_folder / *m_stars, error));
}

std::optional<HistorySpill::Layers> ProjectStepLayers::Restore(int previewSize) {
    // Held during the file reads as well: a second caller waits, then finds the first one's layers
    // instead of loading its own copies.
    const std::lock_guard held(m_lock);
    std::shared_ptr<EditLayer> picture = m_pictureLayer.lock();
    std::shared_ptr<EditLayer> stars = m_starsLayer.lock();
    // Both layers must still be alive. If only one is, the pair is read anew, and the surviving
    // object is not reused.
    if (picture && (stars || !m_stars)) {
        return HistorySpill::Layers{std::move(picture), std::move(stars)};
    }
    try {
        picture = ReadLayer(m_folder / m_picture, previewSize, false, m_pictureCorrected);
        if (m_stars) {
            stars = ReadLayer(m_folder / *m_stars, previewSize, true, m_starsCorrected);
        }
    } catch (const std::exception&) {
        // A file removed or damaged since the project was opened: the step cannot be gone back to.
        return std::nullopt;
    }
    if (!picture || (m_stars && (!stars || stars->Width() != picture->Width() ||
                                 stars->Height() != picture->Height()))) {
        return std::nullopt;
    }
    // Remembered only once the pair has passed every check, and before the moves below empty the
    // local pointers.
    m_pictureLayer = picture;
    m_starsLayer = stars;
    return HistorySpill::Layers{std::move(picture), std::move(stars)};
}

} // namespace halvorn::app
