#pragma once

#include "colour/ColourPalette.h"
#include "workflow/graph/Workflow.h"
#include "workflow/recipes/RecipeServices.h"

#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::RecipeAssembly {

// What the recipe builders share: the texts several recipes use, the palettes' short names, and a new workflow
// with its identity filled.

extern const char* const SharpenText;                 // sharpening
extern const char* const SharpenLuminanceText;        // sharpening a luminance stack
extern const char* const SharpenMosaicLuminanceText;  // sharpening a stitched luminance mosaic
extern const char* const SharpenForStarsText;         // sharpening a broadband picture for its stars
extern const char* const SeparateStarsText;           // star removal that keeps the stars
extern const char* const SeparateMosaicStarsText;     // the same for a mosaic
extern const char* const DenoiseText;                 // noise reduction
extern const char* const HaStarsUnwantedText;         // Ha star removal
extern const char* const NarrowbandStarsUnwantedText; // narrowband star removal
extern const char* const AlignLuminanceText;          // lining the luminance up

// "rgb", "lrgb", "hoo", "sho".
std::string Lower(ColourPalette palette);
// The larger of 2 and the panel count.
int PanelsOf(int panelCount);

// A workflow with no steps yet, its identity set, ResultId "result" and Folder the folder joined with the id.
Workflow NewWorkflow(const RecipeServices& services, const std::string& id, std::string title, std::string summary,
                     std::string needs, const std::filesystem::path& folder);

// The ending every recipe shares: "denoise" on the denoise input's picture, "stretch_stars" on the stars edge (a
// "step:port" text) over the denoised sky, and "result" with both.
void AddEnding(Workflow& workflow, const RecipeServices& services, const std::string& denoiseInput,
               const std::string& starsEdge, const std::string& denoiseDescription, const std::string& starsWording);

// How an Ha-into-colour recipe names its own steps: a picture and a mosaic differ only in these.
struct HaBlendWording {
    std::string PaletteName;          // "RGB" or "LRGB"
    std::string Noun;                 // "picture" or "mosaic"
    std::string CropTitle;            // the crop step's title
    const char* LuminanceSharpenText; // sharpening the luminance
    std::string HaStarsText;          // removing the Ha's stars
};

// The steps of an Ha-into-colour recipe after its inputs: one crop of the colour edge carrying the Ha (and the
// luminance) along, their gradients and sharpening, the luminance fold, colour calibration, both star removals, the
// blend and the common ending.
void AddHaBlendSteps(Workflow& workflow, const RecipeServices& services, const HaBlendWording& wording,
                     const std::string& colourEdge, const std::string& haEdge,
                     const std::optional<std::string>& luminanceEdge);

} // namespace halvorn::RecipeAssembly
