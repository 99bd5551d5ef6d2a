/*
 * Builds what several recipes have in common: shared step descriptions, an empty workflow with its
 * identity set, the steps that blend Ha into a color picture, and the closing steps. Steps are
 * joined by text: every step added here has a fixed id, and later steps name it in an edge that
 * EdgeOf splits into step and port. NewWorkflow comes first, then a recipe's own input steps, then
 * AddHaBlendSteps, which finishes by calling AddEnding itself. Because the ids are fixed, calling
 * either of the two on the same workflow twice would give it duplicate ids.
 */
#include "workflow/recipes/RecipeAssembly.h"

#include "common/AsciiCase.h"
#include "workflow/recipes/ColourInputOptions.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace halvorn::RecipeAssembly {

const char* const SharpenText = "Sharpens the stars and the nebulosity. It works on linear data, so it comes before "
                                "the stars are taken out and before any stretch.";
const char* const SharpenLuminanceText =
    "Sharpens the stars and the nebulosity. It works on linear data, so it comes before the stars are taken out and "
    "before any stretch. The luminance carries the finest detail.";
const char* const SharpenMosaicLuminanceText =
    "Sharpens the stars and the nebulosity. It works on linear data, so it comes before the stars are taken out and "
    "before any stretch. The stitched luminance mosaic carries the finest detail.";
const char* const SharpenForStarsText =
    "Sharpens the stars and the nebulosity. It works on linear data, so it comes before the stars are taken out and "
    "before any stretch. The stars come out tighter.";
const char* const SeparateStarsText =
    "Separates the stars so the nebulosity can be denoised and stretched hard without bloating the stars.";
const char* const SeparateMosaicStarsText = "Separates the stars from the stitched mosaic so the nebulosity can be "
                                            "denoised and stretched hard without bloating the stars.";
const char* const DenoiseText =
    "Smooths the noise. It works best on the linear starless picture, where there are no stars to soften.";
const char* const HaStarsUnwantedText =
    "The Ha's stars are not wanted: the color picture's stars have the true colors.";
const char* const NarrowbandStarsUnwantedText =
    "The narrowband nebulosity on its own. Its stars are not wanted: narrowband stars have false colors.";
const char* const AlignLuminanceText = "Moves the luminance stack onto the pixels of the RGB picture.";

std::string Lower(ColourPalette palette) {
    return ToAsciiLower(PaletteMemberName(palette));
}

// A count of 0 or 1 becomes 2, while 5 stays 5.
int PanelsOf(int panelCount) {
    return std::max(2, panelCount);
}

Workflow NewWorkflow(const RecipeServices& services, const std::string& id, std::string title, std::string summary,
                     std::string needs, const std::filesystem::path& folder) {
    Workflow workflow(services.Steps, services.InternalErrors);
    workflow.Id = id;
    workflow.Title = std::move(title);
    workflow.Summary = std::move(summary);
    workflow.Needs = std::move(needs);
    // Has to match the id AddEnding gives its last step.
    workflow.ResultId = "result";
    // The id is also the folder's last part, so two workflows with the same id and parent folder
    // would share one folder. That is why the id is copied above and not moved.
    workflow.Folder = folder / id;
    return workflow;
}

void AddEnding(Workflow& workflow, const RecipeServices& services, const std::string& denoiseInput,
               const std::string& starsEdge, const std::string& denoiseDescription, const std::string& starsWording) {
    using namespace WorkflowRecipes;
    // The id "denoise" is what the two steps below name in their edges, so renaming it means
    // changing those edges too.
    workflow.Nodes.push_back(Denoise(services, "denoise", denoiseDescription, EdgeOf(denoiseInput)));
    workflow.Nodes.push_back(
        StretchStars(services, "stretch_stars", EdgeOf(starsEdge), EdgeOf("denoise"), starsWording));
    workflow.Nodes.push_back(Result("result", EdgeOf("denoise"), EdgeOf("stretch_stars")));
}

// Two branches leave the crop, color and Ha, and a third for the luminance when there is an edge
// for it. The luminance joins the color before calibration, and the Ha joins only at the blend,
// once both are starless. Each step is added after the steps its edges name.
void AddHaBlendSteps(Workflow& workflow, const RecipeServices& services, const HaBlendWording& wording,
                     const std::string& colourEdge, const std::string& haEdge,
                     const std::optional<std::string>& luminanceEdge) {
    using namespace WorkflowRecipes;
    auto& nodes = workflow.Nodes;
    // The names "ha" and "lum" become output ports of the crop step; the edges "crop:ha" and
    // "crop:lum" below depend on them.
    std::vector<std::pair<std::string, Edge>> further{{"ha", EdgeOf(haEdge)}};
    if (luminanceEdge) {
        further.emplace_back("lum", EdgeOf(*luminanceEdge));
    }
    nodes.push_back(Crop(services, "crop", wording.CropTitle, EdgeOf(colourEdge), further));
    nodes.push_back(Gradient(services, "grad_rgb", "Remove the gradient of RGB", EdgeOf("crop"), std::nullopt));
    nodes.push_back(Gradient(services, "grad_ha", "Remove the gradient of Ha", EdgeOf("crop:ha"), std::nullopt));
    nodes.push_back(Blur(services, "blur_rgb", "Sharpen RGB", SharpenText, EdgeOf("grad_rgb")));
    nodes.push_back(Blur(services, "blur_ha", "Sharpen Ha", SharpenText, EdgeOf("grad_ha")));
    if (luminanceEdge) {
        nodes.push_back(Gradient(services, "grad_lum", "Remove the gradient of L", EdgeOf("crop:lum"), std::nullopt));
        nodes.push_back(Blur(services, "blur_lum", "Sharpen L", wording.LuminanceSharpenText, EdgeOf("grad_lum")));
        nodes.push_back(FoldLuminance(services, "fold_lum", EdgeOf("blur_rgb"), EdgeOf("blur_lum")));
    }
    // The calibration reads whichever step ends the color branch: "fold_lum" exists only when a
    // luminance edge was given. The false selects the broadband filter profile and not the color
    // camera's.
    nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate colors",
                                   EdgeOf(luminanceEdge ? "fold_lum" : "blur_rgb"), false));
    const std::string& name = wording.PaletteName;
    // The true keeps the stars, which gives this step the "stars" port that the ending reads as
    // "stars_rgb:stars". The Ha step below passes false and so has only its starless "main".
    nodes.push_back(RemoveStars(services, "stars_rgb", "Remove the stars of " + name, EdgeOf("color_cal"), true,
                                "The nebulosity of the " + name + " " + wording.Noun +
                                    " on its own; its stars are kept, to go over the finished picture.",
                                true));
    nodes.push_back(RemoveStars(services, "stars_ha", "Remove the stars of Ha", EdgeOf("blur_ha"), false,
                                wording.HaStarsText, true));
    nodes.push_back(BlendHa(services, "blend", EdgeOf("stars_rgb"), EdgeOf("stars_ha"), std::nullopt));
    AddEnding(workflow, services, "blend", "stars_rgb:stars", DenoiseText,
              "The " + name + " " + wording.Noun + "'s own stars");
}

} // namespace halvorn::RecipeAssembly
