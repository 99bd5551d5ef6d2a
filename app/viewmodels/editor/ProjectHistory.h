#pragma once

#include "edit/StampPatch.h"
#include "pictures/FitsWriter.h"
#include "stores/projects/ProjectStep.h"
#include "viewmodels/editor/HistorySpill.h"
#include "viewmodels/editor/ProjectStepLayers.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {
class EditLayer;
class PartFile;
}

namespace halvorn::app {

// The history a project save keeps so that its steps can be gone back to once the project is opened again: the
// layers of each tool step and the rectangles of each stamp stroke, as 32-bit float FITS files in the project's
// "history" folder, named "<n>-picture.fits", "<n>-stars.fits", "<n>-before.fits" and "<n>-after.fits". A change
// of looks keeps only its looks (the description holds them), and the layers saved as the project's picture are
// not written twice: steps that show them name the project's own layer files.
class ProjectHistory {
public:
    static constexpr std::string_view Folder = "history";

    // One step as the save found it on the UI thread; where its layers are, the first of these that holds them.
    struct Step {
        ProjectStep Data{};   // its looks and labels; Write fills in the files
        bool Current = false; // its layers are the ones saved as the project's picture
        std::shared_ptr<EditLayer> Picture{};
        std::shared_ptr<EditLayer> Stars{};
        std::shared_ptr<HistorySpill::Spilled> Spilled{};
        std::shared_ptr<ProjectStepLayers> Kept{};
        // A stamp stroke, kept instead of its layers: written unless Data names its files already.
        std::optional<StampPatch> Patch{};
    };

    // Writes the part files of what the steps need and the project folder does not hold yet, under numbers that
    // no file of its "history" uses (so the description saved before names none of them), and gives each step's
    // data with its files; a step whose layers cannot be had any more names none. `pictureFile` and `starsFile`
    // are the names the project's own layers are saved under (stars none without a stars layer). The caller
    // commits the parts before the description. Throws the file system's errors.
    static std::vector<ProjectStep> Write(const std::filesystem::path& folder, const std::string& pictureFile,
                                          const std::optional<std::string>& starsFile, const std::vector<Step>& steps,
                                          std::vector<std::unique_ptr<PartFile>>& parts, int previewSize);

    // Removes the files of the folder's "history" that none of the steps names and the editor may still read
    // (`held`), once the description that names the others is in place. Never fails: a file that cannot go is left.
    static void RemoveUnnamed(const std::filesystem::path& folder, const std::vector<ProjectStep>& steps,
                              const std::set<std::string>& held) noexcept;

    // A stamp stroke's rectangle before and after, read back; none when a file cannot be read or does not match.
    static std::optional<StampPatch> ReadStroke(const std::filesystem::path& folder, const ProjectStep::Stamp& stamp);

    // One layer's planes written to a part file, with extra cards or none.
    static void WriteLayer(const PartFile& part, const EditLayer& layer, const FitsWriter::Cards* cards);
};

} // namespace halvorn::app
