/*
 * Puts together two workflows from filter stacks: one lays Ha into an RGB or LRGB picture, the
 * other puts RGB stars over a narrowband picture. The functions only append steps and connect them
 * by id and port; the processing comes when the steps are run. In the first, Ha and luminance are
 * lined up before the crop, since their pixels are mixed with the RGB picture. In the second, just
 * the finished star layer is moved, near the end.
 */
#include "workflow/recipes/InputSteps.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/RecipeAssembly.h"
#include "workflow/recipes/WorkflowRecipes.h"

namespace halvorn::WorkflowRecipes {

using namespace RecipeAssembly;

Workflow HaRgb(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
               const RecipeServices& services) {
    // Any palette other than Lrgb builds the graph without luminance steps, while the texts still
    // use that palette's name.
    const bool lrgb = palette == ColourPalette::Lrgb;
    const std::string name = Palettes::Name(palette);
    const std::string lrgbLetters = lrgb ? "L, R, G, B" : "R, G, B";
    Workflow workflow = NewWorkflow(services, "harbg", name + " + Ha",
                                    "Ha laid into the red of the " + name + " picture, the " + name +
                                        " stars kept as a separate layer for the editor.",
                                    lrgbLetters + " and Ha stacks", folder);
    auto& nodes = workflow.Nodes;
    // The input is Rgb even for an LRGB workflow, because the luminance comes in as a stack of its
    // own and is folded in further down.
    nodes.push_back(ColourInput("rgb", "RGB picture", ColourPalette::Rgb, inputs));
    nodes.push_back(StackInput("ha", 'H', "Ha stack", inputs));
    nodes.push_back(AlignToPicture(services, "align", "Line up Ha", "ha", "rgb",
                                   "Moves the Ha stack onto the pixels of the RGB picture, and measures how bright the "
                                   "stars are in the Ha against the red.",
                                   false));
    // These names become the crop's extra ports, "crop:ha" and "crop:lum". The luminance is added
    // just for LRGB, as are the steps that read its port.
    std::vector<std::pair<std::string, Edge>> further{{"ha", EdgeOf("align")}};
    if (lrgb) {
        nodes.push_back(StackInput("lum", 'L', "L stack", inputs));
        nodes.push_back(AlignToPicture(services, "align_lum", "Line up L", "lum", "rgb", AlignLuminanceText, false));
        further.emplace_back("lum", EdgeOf("align_lum"));
    }
    nodes.push_back(Crop(services, "crop", "Crop the stack", EdgeOf("rgb"), further));
    nodes.push_back(Gradient(services, "grad_rgb", "Remove the gradient of RGB", EdgeOf("crop"), std::nullopt));
    nodes.push_back(Gradient(services, "grad_ha", "Remove the gradient of Ha", EdgeOf("crop:ha"), std::nullopt));
    nodes.push_back(Blur(services, "blur_rgb", "Sharpen RGB", SharpenText, EdgeOf("grad_rgb")));
    nodes.push_back(Blur(services, "blur_ha", "Sharpen Ha", SharpenText, EdgeOf("grad_ha")));
    // The luminance gets its own gradient removal and sharpening before it is folded in, so it
    // meets an RGB picture that has had the same two treatments.
    if (lrgb) {
        nodes.push_back(Gradient(services, "grad_lum", "Remove the gradient of L", EdgeOf("crop:lum"), std::nullopt));
        nodes.push_back(Blur(services, "blur_lum", "Sharpen L", SharpenLuminanceText, EdgeOf("grad_lum")));
        nodes.push_back(FoldLuminance(services, "fold_lum", EdgeOf("blur_rgb"), EdgeOf("blur_lum")));
    }
    // Calibration takes the last picture of the color branch: the folded one for LRGB, the
    // sharpened RGB otherwise, as "fold_lum" does not exist there.
    nodes.push_back(
        ColorCalibrate(services, "color_cal", "Calibrate colors", EdgeOf(lrgb ? "fold_lum" : "blur_rgb"), false));
    nodes.push_back(RemoveStars(services, "stars_rgb", "Remove the stars of " + name, EdgeOf("color_cal"), true,
                                "The nebulosity of the " + name +
                                    " picture on its own; its stars are kept, to go over the finished picture.",
                                true));
    nodes.push_back(RemoveStars(services, "stars_ha", "Remove the stars of Ha", EdgeOf("blur_ha"), false,
                                std::string(HaStarsUnwantedText) +
                                    " Without a star remover the blend still works, as the Ha's stars are mostly "
                                    "taken away with the red's light.",
                                true));
    // The Ha comes from the lined-up, cropped branch, so it already sits on the RGB picture's
    // pixels. There is no OIII in this workflow, so that input is left empty.
    nodes.push_back(BlendHa(services, "blend", EdgeOf("stars_rgb"), EdgeOf("stars_ha"), std::nullopt));
    AddEnding(workflow, services, "blend", "stars_rgb:stars", DenoiseText, "The " + name + " picture's own stars");
    return workflow;
}

Workflow NarrowbandWithRgbStars(ColourPalette palette, const WorkflowInputs& inputs,
                                const std::filesystem::path& folder, const RecipeServices& services) {
    const std::string name = Palettes::Name(palette);
    // For Sho the needed stacks read "S, H, O and R, G, B stacks"; for another palette they start
    // at H.
    Workflow workflow =
        NewWorkflow(services, "nbrgb", name + " + RGB stars",
                    "The " + name + " nebulosity with the stars of the RGB picture over it.",
                    std::string(palette == ColourPalette::Sho ? "S, " : "") + "H, O and R, G, B stacks", folder);
    auto& nodes = workflow.Nodes;
    // Two separate color pictures are made, and nothing here puts them on the same pixels until
    // the "align" step.
    nodes.push_back(ColourInput("nb", name + " picture", palette, inputs));
    nodes.push_back(ColourInput("rgb", "RGB picture", ColourPalette::Rgb, inputs));
    nodes.push_back(TuneNarrowband(services, "tune", palette, EdgeOf("nb")));
    // Plain "crop" is the tuned narrowband picture and "crop:rgb" the broadband one.
    nodes.push_back(Crop(services, "crop", "Crop the stack", EdgeOf("tune"), {{"rgb", EdgeOf("rgb")}}));
    nodes.push_back(Gradient(services, "grad_nb", "Remove the gradient of " + name, EdgeOf("crop"), std::nullopt));
    nodes.push_back(Gradient(services, "grad_rgb", "Remove the gradient of RGB", EdgeOf("crop:rgb"), std::nullopt));
    nodes.push_back(Blur(services, "blur_nb", "Sharpen " + name, SharpenText, EdgeOf("grad_nb")));
    nodes.push_back(Blur(services, "blur_rgb", "Sharpen RGB", SharpenForStarsText, EdgeOf("grad_rgb")));
    nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate RGB star colors", EdgeOf("blur_rgb"), false));
    nodes.push_back(RemoveStars(services, "stars_nb", "Remove the stars of " + name, EdgeOf("blur_nb"), false,
                                NarrowbandStarsUnwantedText, true));
    nodes.push_back(RemoveStars(services, "stars_rgb", "Take the stars from RGB", EdgeOf("color_cal"), true,
                                "Only the RGB picture's stars are kept: they have the true colors.", true));
    // The reference is the cropped narrowband picture from before star removal, because matching
    // needs its stars and "stars_nb" has had them taken out. The step is optional: with no star
    // layer coming in, it gives an empty result instead of failing.
    nodes.push_back(AlignToPicture(services, "align", "Line up the stars", "stars_rgb:stars", "crop",
                                   "Moves the RGB stars onto the pixels of the narrowband picture, found from the "
                                   "stars of both.",
                                   true));
    // The star layer is read from "align" and not from "stars_rgb:stars", which is still on the
    // RGB picture's own pixels.
    AddEnding(workflow, services, "stars_nb", "align", DenoiseText, "The RGB picture's stars");
    return workflow;
}

} // namespace halvorn::WorkflowRecipes
