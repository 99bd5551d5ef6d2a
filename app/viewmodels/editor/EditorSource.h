#pragma once

#include "edit/LayerLook.h"
#include "sky/PlateSolution.h"
#include "stores/projects/ProjectData.h"
#include "workflow/EditorPlanes.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

// Linear, unstretched picture data handed to the editor: one plane (mono) or three (red, green, blue), each
// Width x Height samples stored bottom row first, as the editing engine keeps layers.
struct LinearPicture {
    std::vector<std::vector<float>> Planes{};
    int Width = 0;  // pixels
    int Height = 0; // pixels

    bool operator==(const LinearPicture&) const = default;
    std::string ToString() const;
};

// Another picture whose stars can be laid over this one. Make produces it, reporting status texts, and stops
// when its token asks. Equality would need comparable actions, which nothing needs.
struct StarsChoice {
    using Reporter = std::function<void(const std::string&)>;
    std::string Label{};  // a colour combination's name and " picture", or a file name
    std::string Detail{}; // the option's description, or the file's full path
    std::function<LinearPicture(const Reporter&, std::stop_token)> Make{};

    std::string ToString() const;
};

// A stack file not read yet, with the shape its header gives. Read reads it (on the pool), throwing the text the
// user is shown when it cannot.
struct StackToRead {
    std::function<StackRead()> Read{};
    StackShape Shape{};
};

// Everything that opens the editor, in the order the windows that open it fill it in.
struct EditorSource {
    std::string Title{};                         // the window title and the opening step's text
    std::string Detail{};                        // a line describing the picture
    std::string FileStem{};                      // stem of the names proposed for saved files
    LinearPicture Picture{};                     // the picture layer's data
    std::vector<StarsChoice> StarsChoices{};     // other pictures that can give their stars
    std::string TemporaryDirectory{};            // the caller's folder for temporary files
    std::optional<LayerLook> InitialLook{};      // the picture layer's opening and base look; none: the default
    bool FitFullResolution = false;              // fit the stretch on the full-resolution data
    std::optional<LinearPicture> Stars{};        // a separate linear stars layer of the picture's size
    std::string StarsLabel{};                    // where that stars layer came from
    std::optional<LayerLook> InitialStarsLook{}; // the stars layer's opening and base look; none: the default
    std::optional<PlateSolution> Plate{};        // the picture's sky solution, when known
    std::vector<std::string> Inputs{};           // the stack files the picture is made from
    std::string Camera{};                        // the camera the frames' headers name (INSTRUME), or empty
    std::string FramesFolder{};                  // the folder of the frames it was made of, or empty
    std::string Kind = "picture";                // "picture", "mosaic" or a project's stored kind
    std::optional<std::string> ProjectFolder{};  // the folder of the project it was opened from
    std::optional<ProjectData> Project{};        // that project's description
    bool Recovered = false;                      // restored from a recovery project: its work is not saved
    double SkyNoiseReference = std::numeric_limits<double>::quiet_NaN();     // none: NaN
    double SkyNoiseReferencePeak = std::numeric_limits<double>::quiet_NaN(); // none: NaN
    // A stack read but not balanced yet, in place of Picture: the editor shows its preview first and balances
    // its planes on the pool.
    std::shared_ptr<StackRead> Unbalanced{};
    // A stack still to be read, in place of Unbalanced: the editor is made, and its window built, while it is read.
    std::optional<StackToRead> ToRead{};

    std::string ToString() const;
};

// Balanced planes as the editor's picture data.
LinearPicture LinearPictureOf(BalancedPlanes planes);

} // namespace halvorn::app
