#pragma once

#include "viewmodels/editor/HistorySpill.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace halvorn {
class EditLayer;
}

namespace halvorn::app {

// A history step's layers kept in its project's files (a reopened project's past steps), read back when the step is
// gone back to: the same objects for as long as anything holds them. The files are the project's: nothing here
// writes or removes them.
class ProjectStepLayers {
public:
    // The files as the project names them, relative to its folder; stars none for a step without a stars layer.
    // Corrected: the planes were already evened out when they were saved (EditLayer::ClaimCorrection).
    ProjectStepLayers(std::filesystem::path folder, std::string picture, std::optional<std::string> stars,
                      bool pictureCorrected, bool starsCorrected);

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::string& Picture() const { return m_picture; }
    const std::optional<std::string>& Stars() const { return m_stars; }
    bool PictureCorrected() const { return m_pictureCorrected; }
    bool StarsCorrected() const { return m_starsCorrected; }

    // Whether the files are there.
    bool Whole() const;
    // The layers (previews binned for previewSize); none when a file cannot be read, or the two do not match. Any
    // thread: a step read back and a project save may ask at once.
    std::optional<HistorySpill::Layers> Restore(int previewSize);

private:
    std::filesystem::path m_folder;
    std::string m_picture;
    std::optional<std::string> m_stars;
    bool m_pictureCorrected = false;
    bool m_starsCorrected = false;
    std::mutex m_lock; // guards the layers read last
    std::weak_ptr<EditLayer> m_pictureLayer;
    std::weak_ptr<EditLayer> m_starsLayer;
};

} // namespace halvorn::app
