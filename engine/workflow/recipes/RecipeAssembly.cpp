#include "workflow/recipes/RecipeAssembly.h"

#include "common/AsciiCase.h"
#include "workflow/recipes/ColourInputOptions.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <algorithm>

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

std::string Code(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Rgb: return "RGB";
    case ColourPalette::Lrgb: return "LRGB";
    case ColourPalette::Hoo: return "HOO";
    case ColourPalette::Sho: return "SHO";
    }
    return PaletteMemberName(palette);
}

std::string Lower(ColourPalette palette) {
    return ToAsciiLower(PaletteMemberName(palette));
}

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
    workflow.ResultId = "result";
    workflow.Folder = folder / id;
    return workflow;
}

void AddEnding(Workflow& workflow, const RecipeServices& services, const std::string& denoiseInput,
               const std::string& starsEdge, const std::string& denoiseDescription, const std::string& starsWording) {
    using namespace WorkflowRecipes;
    workflow.Nodes.push_back(Denoise(services, "denoise", denoiseDescription, EdgeOf(denoiseInput)));
    workflow.Nodes.push_back(
        StretchStars(services, "stretch_stars", EdgeOf(starsEdge), EdgeOf("denoise"), starsWording));
    workflow.Nodes.push_back(Result("result", EdgeOf("denoise"), EdgeOf("stretch_stars")));
}

} // namespace halvorn::RecipeAssembly
