/*
 * Turns a project folder into an EditorSource: the description is loaded first, since it says
 * which picture file to read and whether stars belong to it, then the layers are read and checked,
 * and the looks and labels are copied over. Open wraps that work and rewrites its failures into
 * messages that end with advice for the user.
 */
#include "viewmodels/editor/ProjectOpener.h"

#include "common/FailureReason.h"
#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/editor/EditorFileSource.h"

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <string_view>
#include <limits>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

// Passes the picture through when it has one plane or three and throws otherwise, so it can wrap a
// read in a single expression.
LinearPicture Checked(LinearPicture picture) {
    if (picture.Planes.size() != 1 && picture.Planes.size() != 3) {
        throw InvalidData("The project's picture has neither one plane nor three.");
    }
    return picture;
}

// What the user can do about a project that does not open; the project's files are never touched by the attempt.
constexpr std::string_view WhatToDo =
    "Its files are left as they are: open it again once they are whole, or remove the project in Projects.";
// Room for the reason, a path it names and the advice.
constexpr std::size_t MostMessageCharacters = 900;

EditorSource OpenWhole(const fs::path& folder, const std::string& temporaryDirectory) {
    ProjectData project = ProjectStore::Load(folder);
    const fs::path pictureFile = folder / project.PictureFile();
    std::error_code error;
    // With the error-code form, a path that cannot be queried counts as missing too and gets the
    // clearer message below.
    if (!fs::is_regular_file(pictureFile, error)) {
        throw ProjectFileMissing("The project has no " + project.PictureFile() + ".");
    }
    // The whole FITS image is read, not just its planes, because the plate solution is taken from
    // its header.
    const FitsImage image = FitsReader::Read(pictureFile);
    EditorSource source;
    source.Picture = Checked(LinearPictureOf(image));
    source.Plate = PlateSolution::FromFitsHeader(image.Header, image.Width, image.Height);
    const fs::path starsFile = folder / "stars.fits";
    // Stars that the description promises but the folder lacks are no failure: the project opens
    // without a stars layer.
    if (project.HasStars && fs::is_regular_file(starsFile, error)) {
        LinearPicture stars = Checked(ReadLinearPicture(starsFile));
        // Sizes must agree exactly: a 3000 x 2000 stars layer is refused for a 3000 x 1999
        // picture.
        if (stars.Width != source.Picture.Width || stars.Height != source.Picture.Height) {
            throw InvalidData("The project's stars layer is not the picture's size.");
        }
        source.Stars = std::move(stars);
    }
    source.Title = project.Title;
    source.Detail = project.Detail;
    source.FileStem = project.FileStem;
    source.TemporaryDirectory = temporaryDirectory;
    source.InitialLook = project.SkyLook;
    source.FitFullResolution = project.FitFullResolution;
    source.StarsLabel = project.StarsFrom;
    source.InitialStarsLook = project.StarsLook;
    source.Inputs = ProjectStore::InputPaths(folder, project);
    source.Kind = project.Kind;
    source.ProjectFolder = folder.string();
    source.SkyNoiseReference = std::numeric_limits<double>::quiet_NaN();
    source.SkyNoiseReferencePeak = std::numeric_limits<double>::quiet_NaN();
    // Moved last, because the lines above still read from the project.
    source.Project = std::move(project);
    return source;
}

} // namespace

EditorSource ProjectOpener::Open(const fs::path& folder, const std::string& temporaryDirectory) {
    // A missing file keeps its own exception type, so callers can tell it from other failures.
    // Other runtime errors, file system errors among them, leave as InvalidData; exceptions
    // outside std::runtime_error, such as std::bad_alloc, pass through unchanged.
    try {
        return OpenWhole(folder, temporaryDirectory);
    } catch (const ProjectFileMissing& missing) {
        throw ProjectFileMissing(fmt::format("{} {}", missing.what(), WhatToDo));
    } catch (const std::runtime_error& error) {
        // The reason in the user's words (a file system error names its file, not the library's text).
        throw InvalidData(fmt::format("{} {}", FailureSentence(error, MostMessageCharacters), WhatToDo));
    }
}

} // namespace halvorn::app
