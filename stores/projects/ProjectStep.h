#pragma once

#include "edit/LayerLook.h"

#include <optional>
#include <string>

namespace halvorn::app {

// What one history step keeps in a project so that it can be gone back to once the project is opened again: its
// looks, and where its pixels are. A tool's step names the files of its layers (its own in "history", or the
// project's layer files when its layers are the picture saved); a change of looks names none and shows the layers
// of the step before; a stamp stroke keeps only its rectangle before and after. A step whose pixels were let go
// during the session names no files and stays out of reach, as it was.
struct ProjectStep {
    // A stamp stroke: its rectangle of the layer's planes in stored coordinates (rows bottom-up) and the files of
    // that rectangle's pixels before and after the stroke.
    struct Stamp {
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;
        bool OnStars = false; // the stroke painted the stars layer
        std::string Before{};
        std::string After{};

        bool operator==(const Stamp&) const = default;
    };

    // The picture layer's file and the stars layer's, relative to the project folder; none when the step keeps
    // none (stars: none also for a step without a stars layer).
    std::optional<std::string> Picture{};
    std::optional<std::string> Stars{};
    bool SameLayers = false; // the very layers of the step before
    // The layers' planes were already evened out (as ProjectData's).
    bool PictureCorrected = false;
    bool StarsCorrected = false;
    std::string StarsFrom{};
    bool StarsFromThis = false;
    LayerLook SkyLook = LayerLook::Default(LayerKind::Sky);
    LayerLook StarsLook = LayerLook::Default(LayerKind::Stars);
    std::optional<Stamp> Stroke{};

    bool operator==(const ProjectStep&) const = default;
};

} // namespace halvorn::app
