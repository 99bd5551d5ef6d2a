/*
 * Builds the workflows for pictures that need no stitching: a picture already combined for its
 * palette, LRGB with its separate L stack, and a color camera's stack. Each function creates a
 * workflow and appends steps up to a star removal and the shared ending, with edges that name
 * earlier steps by id. Plain is the entry for every palette and passes LRGB on to a chain of its
 * own. The steps only describe the work; providers are asked and pixels change when the workflow
 * runs.
 */
#include "workflow/recipes/InputSteps.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/RecipeAssembly.h"
#include "workflow/recipes/WorkflowRecipes.h"

namespace halvorn::WorkflowRecipes {
namespace {

using namespace RecipeAssembly;

// RGB and L go through gradient removal and sharpening as separate branches (grad and blur,
// grad_lum and blur_lum) and become one picture at fold_lum; calibration and star removal then see
// only the folded result.
Workflow PlainLrgb(const WorkflowInputs& inputs, const std::filesystem::path& folder, const RecipeServices& services) {
    const std::string name = Palettes::Name(ColourPalette::Lrgb);
    Workflow workflow = NewWorkflow(
        services, "plain-lrgb", name,
        "The " + name + " picture, its gradient removed, sharpened, denoised and ready to stretch with its stars apart.",
        Palettes::Describe(ColourPalette::Lrgb), folder);
    auto& nodes = workflow.Nodes;
    nodes.push_back(ColourInput("pic", "RGB picture", ColourPalette::Rgb, inputs));
    nodes.push_back(StackInput("lum", 'L', "L stack", inputs));
    // Has to come before the crop: CropBody applies its cut only to pictures of the same size as
    // its main input, and the fold needs an L that matches the RGB size.
    nodes.push_back(AlignToPicture(services, "align_lum", "Line up L", "lum", "pic", AlignLuminanceText, false));
    nodes.push_back(Crop(services, "crop", "Crop the stack", EdgeOf("pic"), {{"lum", EdgeOf("align_lum")}}));
    nodes.push_back(Gradient(services, "grad", "Remove the gradient of RGB", EdgeOf("crop"), std::nullopt));
    nodes.push_back(Gradient(services, "grad_lum", "Remove the gradient of L", EdgeOf("crop:lum"), std::nullopt));
    nodes.push_back(Blur(services, "blur", "Sharpen RGB", SharpenText, EdgeOf("grad")));
    nodes.push_back(Blur(services, "blur_lum", "Sharpen L", SharpenLuminanceText, EdgeOf("grad_lum")));
    nodes.push_back(FoldLuminance(services, "fold_lum", EdgeOf("blur"), EdgeOf("blur_lum")));
    nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate colors", EdgeOf("fold_lum"), false));
    nodes.push_back(
        RemoveStars(services, "stars_rgb", "Remove the stars of LRGB", EdgeOf("color_cal"), true, SeparateStarsText, true));
    AddEnding(workflow, services, "stars_rgb", "stars_rgb:stars", DenoiseText, "The LRGB picture's own stars");
    return workflow;
}

} // namespace

// Wires two shapes from one flag. HOO and SHO go pic, tune, crop, grad, blur, stars; the others go
// pic, crop, grad, blur, color_cal, stars.
Workflow Plain(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
               const RecipeServices& services) {
    if (palette == ColourPalette::Lrgb) {
        return PlainLrgb(inputs, folder, services);
    }
    const std::string name = Palettes::Name(palette);
    const bool narrowband = palette == ColourPalette::Hoo || palette == ColourPalette::Sho;
    Workflow workflow = NewWorkflow(
        services, "plain-" + Lower(palette), name,
        "The " + name + " picture, its gradient removed, sharpened, denoised and ready to stretch with its stars apart.",
        Palettes::Describe(palette), folder);
    auto& nodes = workflow.Nodes;
    nodes.push_back(ColourInput("pic", name + " picture", palette, inputs));
    if (narrowband) {
        nodes.push_back(TuneNarrowband(services, "tune", palette, EdgeOf("pic")));
    }
    // Reads the same flag as the if above, because the tune step exists only for narrowband
    // palettes; otherwise the edge would name no step.
    nodes.push_back(Crop(services, "crop", "Crop the stack", EdgeOf(narrowband ? "tune" : "pic"), {}));
    nodes.push_back(Gradient(services, "grad", "Remove the gradient of " + name, EdgeOf("crop"), std::nullopt));
    nodes.push_back(Blur(services, "blur", "Sharpen " + name, SharpenText, EdgeOf("grad")));
    if (!narrowband) {
        nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate colors", EdgeOf("blur"), false));
    }
    // The mirror case: color_cal exists only when the palette is not narrowband, so for HOO and
    // SHO the star removal reads blur.
    nodes.push_back(RemoveStars(services, "stars", "Remove the stars of " + name,
                                EdgeOf(narrowband ? "blur" : "color_cal"), true, SeparateStarsText, true));
    AddEnding(workflow, services, "stars", "stars:stars", DenoiseText, "The " + name + " picture's own stars");
    return workflow;
}

Workflow ColourCamera(const WorkflowInputs& inputs, const std::filesystem::path& folder,
                      const RecipeServices& services) {
    Workflow workflow = NewWorkflow(
        services, "osc", "Color camera",
        "The color camera's stack: gradient and green cast out, sharpened, denoised, and ready to stretch with its "
        "stars apart.",
        "A color camera's frames (no filter, or a broadband one)", folder);
    auto& nodes = workflow.Nodes;
    nodes.push_back(CameraInput("pic", "Color camera stack", inputs));
    nodes.push_back(Crop(services, "crop", "Crop the stack", EdgeOf("pic"), {}));
    // This text replaces the default description as a whole, and Gradient still appends
    // GradientSwitchSentence to it, so it must end as a complete sentence without a trailing
    // space.
    nodes.push_back(Gradient(
        services, "grad", "Remove the gradient", EdgeOf("crop"),
        std::string("Takes out the smooth gradient of light pollution or vignetting: Veldrin fits a smooth surface to "
                    "the sky between the objects, or GraXpert does it. It works on linear data, so it comes first, "
                    "before any sharpening or stretch. A color camera's gradient is colored too (light pollution is "
                    "orange or green), so this also evens out the sky's color.")));
    // GreenBody measures the sky level and spread of the blue plane in the picture it is given, so
    // moving this step changes its threshold as well as its place in the chain.
    nodes.push_back(Green(services, "green", EdgeOf("grad")));
    nodes.push_back(Blur(services, "blur", "Sharpen", SharpenText, EdgeOf("green")));
    nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate colors", EdgeOf("blur"), true));
    nodes.push_back(
        RemoveStars(services, "stars", "Remove the stars", EdgeOf("color_cal"), true, SeparateStarsText, true));
    AddEnding(workflow, services, "stars", "stars:stars",
              "Smooths the noise. It works best on the linear starless picture, where there are no stars to soften. A "
              "color camera's noise is mostly color blotches, which this smooths too.",
              "The picture's own stars");
    return workflow;
}

} // namespace halvorn::WorkflowRecipes
