#pragma once

#include "edit/LayerLook.h"
#include "stores/projects/ProjectStep.h"

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// A moment kept in a project file; none is the zero date, which the file writes as "0001-01-01T00:00:00.0000000"
// and the cards show as no date at all.
using ProjectDate = std::optional<std::chrono::system_clock::time_point>;

// What "project.json" holds: an edited picture's looks, history labels, frame and stacks, as plain fields that the
// reader fills member by member and the editor's save fills from its state.
struct ProjectData {
    std::string Name{};
    std::string Kind = "picture"; // "picture", or "mosaic" for a stitched picture
    std::string Title{};          // the editor's title, its parts joined by " · "
    std::string Detail{};
    std::string FileStem = "picture";
    ProjectDate Created = std::chrono::system_clock::now(); // when the editor opened on the picture
    ProjectDate Saved = std::chrono::system_clock::now();
    bool FitFullResolution = false;
    double SkyNoise = std::numeric_limits<double>::quiet_NaN();     // none: NaN
    double SkyNoisePeak = std::numeric_limits<double>::quiet_NaN(); // none: NaN
    bool HasStars = false;
    bool StarsFromThis = false; // the stars were taken out of this picture, not laid over from another
    std::string StarsFrom{};
    // The layers' planes were already evened out by the editor (the sky's colour, the stars' background): opened
    // again, they are taken as they are. A file without them has them evened out again.
    bool PictureCorrected = false;
    bool StarsCorrected = false;
    LayerLook SkyLook = LayerLook::Default(LayerKind::Sky);
    LayerLook StarsLook = LayerLook::Default(LayerKind::Stars);
    LayerLook BaseSkyLook = LayerLook::Default(LayerKind::Sky); // what a reset of a setting returns to
    LayerLook BaseStarsLook = LayerLook::Default(LayerKind::Stars);
    std::vector<std::string> Steps{}; // the history labels up to the current step
    // When each of the steps was made, in their order; a file written before they were kept has none, and its
    // steps take the save's time.
    std::vector<ProjectDate> StepTimes{};
    // What each of the steps needs to be gone back to, in their order; a file written before they were kept has
    // none, and its steps are shown but cannot be gone back to.
    std::vector<ProjectStep> StepData{};
    bool FrameOn = false;
    int FrameStyle = 0;
    std::string FrameTitle{};
    std::string FrameSubtitle{};
    std::vector<std::string> Inputs{}; // the copied stacks, relative to the project folder

    // The picture layer's file: "starless.fits" beside "stars.fits" with a stars layer, else "picture.fits".
    std::string PictureFile() const;

    // NaN equals NaN.
    bool operator==(const ProjectData& other) const;
    std::string ToString() const;
};

} // namespace halvorn::app
