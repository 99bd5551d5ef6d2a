/*
 * Builds the workflows that stitch each filter's panels into mosaics and process the result as one
 * picture. Both builders follow one pattern: add a stitch step per filter, combine the color
 * channels, then append steps whose edges refer to earlier steps by id. Only the node list is
 * filled here; pixels move when the steps run. The ids are plain strings shared between calls, so
 * a renamed step must also be renamed in each edge that reads it.
 */
#include "common/AsciiCase.h"
#include "workflow/recipes/InputSteps.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/RecipeAssembly.h"
#include "workflow/recipes/WorkflowRecipes.h"

namespace halvorn::WorkflowRecipes {
namespace {

using namespace RecipeAssembly;

// Some edges below spell these ids out: 'L' gives "stitch_l" and 'H' gives "stitch_h", so a change
// of the pattern has to reach those literals too.
std::string StitchId(char role) {
    return std::string("stitch_") + AsciiLower(role);
}

void AddStitch(Workflow& workflow, char role, int panels, const WorkflowInputs& inputs,
               const RecipeServices& services) {
    workflow.Nodes.push_back(MosaicFilterInput(StitchId(role), role, "Stitch " + RoleDisplayName(role) + " mosaic",
                                               panels, inputs, services.Culture));
}

// Pairs each letter with the main output of its stitch step, in the order given: "RGB" yields
// stitch_r, stitch_g, stitch_b. It does not look at the workflow, so AddStitch must be called for
// the same letters.
std::vector<std::pair<char, Edge>> StitchedChannels(const std::string& roles) {
    std::vector<std::pair<char, Edge>> channels;
    for (const char role : roles) {
        channels.emplace_back(role, EdgeOf(StitchId(role)));
    }
    return channels;
}

} // namespace

// Chooses between two chains. LRGB keeps L apart through crop, gradient and sharpening and folds
// it in before the color calibration; the other palettes run as one combined picture from the crop
// on.
Workflow MosaicPalette(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
                       const RecipeServices& services) {
    const int panels = PanelsOf(inputs.PanelCount);
    const std::string name = Palettes::Name(palette);
    const std::string code = Palettes::Code(palette);
    const std::string roles = Palettes::Roles(palette);
    std::string roleNames;
    for (const char role : roles) {
        roleNames += (roleNames.empty() ? "" : ", ") + RoleDisplayName(role);
    }
    const std::string count = std::to_string(panels);
    Workflow workflow = NewWorkflow(services, "mosaic-" + Lower(palette), "Mosaic " + code + " (" + count + " panels)",
                                    "Stacks each filter across all " + count +
                                        " panels, stitches each filter into a seamless mono mosaic, combines into " +
                                        name + ", and processes with stars apart.",
                                    roleNames + " across " + count + " mosaic panels", folder);
    auto& nodes = workflow.Nodes;
    for (const char role : roles) {
        AddStitch(workflow, role, panels, inputs, services);
    }
    // Must agree with the branches below: it is true exactly when a color_cal step is added, and
    // the star removal picks its input by this flag.
    const bool calibrated = palette == ColourPalette::Rgb || palette == ColourPalette::Lrgb;
    if (palette == ColourPalette::Lrgb) {
        nodes.push_back(CombineMosaicChannels(services, "combine_rgb", "Combine RGB mosaic", ColourPalette::Rgb,
                                              StitchedChannels("RGB"), std::nullopt, std::nullopt));
        // L is cropped in the same step as RGB, so both get one cut and stay the same size, which
        // FoldLuminance requires. The cut L comes out on the port "lum", read below as crop:lum.
        nodes.push_back(
            Crop(services, "crop", "Crop the mosaic", EdgeOf("combine_rgb"), {{"lum", EdgeOf("stitch_l")}}));
        nodes.push_back(Gradient(services, "grad_rgb", "Remove the gradient of RGB", EdgeOf("crop"), std::nullopt));
        nodes.push_back(Gradient(services, "grad_lum", "Remove the gradient of L", EdgeOf("crop:lum"), std::nullopt));
        nodes.push_back(Blur(services, "blur_rgb", "Sharpen RGB", SharpenText, EdgeOf("grad_rgb")));
        nodes.push_back(Blur(services, "blur_lum", "Sharpen L", SharpenMosaicLuminanceText, EdgeOf("grad_lum")));
        nodes.push_back(FoldLuminance(services, "fold_lum", EdgeOf("blur_rgb"), EdgeOf("blur_lum")));
        nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate colors", EdgeOf("fold_lum"), false));
    } else {
        nodes.push_back(CombineMosaicChannels(services, "combine", "Combine " + code + " mosaic", palette,
                                              StitchedChannels(roles), std::nullopt, std::nullopt));
        nodes.push_back(Crop(services, "crop", "Crop " + code + " mosaic", EdgeOf("combine"), {}));
        nodes.push_back(Gradient(services, "grad", "Remove the gradient of " + code, EdgeOf("crop"), std::nullopt));
        nodes.push_back(Blur(services, "blur", "Sharpen " + code, SharpenText, EdgeOf("grad")));
        if (calibrated) {
            nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate colors", EdgeOf("blur"), false));
        }
    }
    // Without a calibration step the star removal reads blur directly. The LRGB branch has no step
    // called blur, but there the flag is true, so color_cal is read.
    nodes.push_back(RemoveStars(services, "stars", "Remove the stars of " + code,
                                EdgeOf(calibrated ? "color_cal" : "blur"), true, SeparateMosaicStarsText, true));
    AddEnding(workflow, services, "stars", "stars:stars", DenoiseText, "The " + code + " mosaic's own stars");
    return workflow;
}

// Any palette other than LRGB is wired as RGB. Only R, G and B are combined; Ha, and L when
// present, stay mono and are handed by step id to AddHaBlendSteps, which appends the rest of the
// chain.
Workflow MosaicHaRgb(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
                     const RecipeServices& services) {
    const bool lrgb = palette == ColourPalette::Lrgb;
    const int panels = PanelsOf(inputs.PanelCount);
    const std::string count = std::to_string(panels);
    const std::string name = Palettes::Name(palette);
    const std::string lrgbLetters = lrgb ? "L, R, G, B" : "R, G, B";
    Workflow workflow = NewWorkflow(services, "mosaic-harbg", "Mosaic " + name + " + Ha (" + count + " panels)",
                                    "Stitches " + lrgbLetters + " and Ha across all " + count +
                                        " panels, blends Ha emission into the " + name + " mosaic, and keeps the " +
                                        name + " stars as a separate layer.",
                                    lrgbLetters + " and Ha across " + count + " mosaic panels", folder);
    auto& nodes = workflow.Nodes;
    for (const char role : std::string(lrgb ? "RGBHL" : "RGBH")) {
        AddStitch(workflow, role, panels, inputs, services);
    }
    nodes.push_back(CombineMosaicChannels(services, "combine_rgb", "Combine RGB mosaic", ColourPalette::Rgb,
                                          StitchedChannels("RGB"), std::nullopt, std::nullopt));
    // The L id is passed only when the loop above stitched L; otherwise the optional stays empty,
    // so no edge names a step that was never added.
    AddHaBlendSteps(workflow, services,
                    {.PaletteName = name,
                     .Noun = "mosaic",
                     .CropTitle = "Crop the mosaic",
                     .LuminanceSharpenText = SharpenMosaicLuminanceText,
                     .HaStarsText = HaStarsUnwantedText},
                    "combine_rgb", "stitch_h", lrgb ? std::optional<std::string>("stitch_l") : std::nullopt);
    return workflow;
}

} // namespace halvorn::WorkflowRecipes
