/*
 * Puts together two workflows for dual-band stacks from a color camera. Nothing is processed here:
 * steps are appended to a node list, and each names its sources by id, with a port after a colon,
 * so "dual:oiii" is the OIII picture of the "dual" step. Pictures are lined up first, then cropped
 * together, freed of gradients, sharpened and parted from their stars, and a shared ending takes
 * the starless picture and the star layer. The ids are plain strings repeated between steps, so
 * renaming one means changing the edges that name it.
 */
#include "workflow/recipes/InputSteps.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/RecipeAssembly.h"
#include "workflow/recipes/WorkflowRecipes.h"

namespace halvorn::WorkflowRecipes {

using namespace RecipeAssembly;

Workflow DualBandNarrowband(ColourPalette palette, bool withRgbStars, const WorkflowInputs& inputs,
                            const std::filesystem::path& folder, const RecipeServices& services) {
    // Sho brings in the second filter. Any other palette is built with the HOO id, title and
    // channels, while name and code still follow the palette passed in, so callers should pass Hoo
    // or Sho.
    const bool sho = palette == ColourPalette::Sho;
    const std::string name = Palettes::Name(palette);
    const std::string code = Palettes::Code(palette);
    // The suffix keeps the variant with the camera's stars apart from the plain one of the same
    // palette.
    const std::string id = "osc-" + Lower(sho ? ColourPalette::Sho : ColourPalette::Hoo) +
                           (withRgbStars ? "-rgbstars" : "");
    const std::string title =
        std::string(sho ? "Dual-band SHO (Ha+OIII & SII+OIII)" : "Dual-band HOO") + (withRgbStars ? " + RGB stars" : "");
    const std::string summary =
        std::string(sho ? "The Hubble palette from a color camera: Ha and OIII from the Ha + OIII filter, SII and more "
                          "OIII from the SII + OIII filter"
                        : "Ha on red and OIII on green and blue from the dual-band filter") +
        (withRgbStars ? ", with the color camera's stars over it" : "") + ".";
    const std::string needs = std::string(sho ? "A color camera's Ha + OIII and SII + OIII dual-band stacks"
                                              : "A color camera's Ha + OIII dual-band stack") +
                              (withRgbStars ? " and a broadband stack" : "");
    Workflow workflow = NewWorkflow(services, id, title, summary, needs, folder);
    auto& nodes = workflow.Nodes;
    // With RGB stars the Ha and OIII are read after they were moved onto the camera's stack,
    // otherwise straight from the input. The steps below use these two edges, so the choice is
    // made in one place.
    const Edge haSource = EdgeOf(withRgbStars ? "align" : "dual");
    const Edge oiiiSource = EdgeOf(withRgbStars ? "align:oiii" : "dual:oiii");
    nodes.push_back(DualInput("dual", "Ha + OIII stack", "Ha", inputs.DualBand));
    if (sho) {
        nodes.push_back(DualInput("dual_e", "SII + OIII stack", "SII", inputs.DualBandSii));
    }
    // The broadband stack is the reference here, so its stars need no move of their own before
    // they go over the narrowband picture.
    if (withRgbStars) {
        nodes.push_back(CameraInput("rgb", "Color camera stack", inputs));
        nodes.push_back(AlignDualBand(services, "align", "Line up Ha + OIII", EdgeOf("dual"), EdgeOf("dual:oiii"),
                                      EdgeOf("rgb"), "Moves the Ha and OIII onto the pixels of the color camera's stack."));
    }
    // The order counts: the first channel sets the size the others must have, and stands in when
    // the palette's anchor channel is missing.
    std::vector<std::pair<char, Edge>> channels{{'H', haSource}, {'O', oiiiSource}};
    if (sho) {
        // The reference is the first filter's OIII, already moved when there are RGB stars. The
        // second filter then reaches the broadband pixels in two links: "dual" onto "rgb", and
        // "dual_e" onto the moved OIII.
        nodes.push_back(AlignDualBand(services, "align_e", "Line up SII + OIII", EdgeOf("dual_e"),
                                      EdgeOf("dual_e:oiii"), oiiiSource,
                                      "Moves the SII and the second OIII onto the pixels of the Ha + OIII stack, found "
                                      "from the stars of the two OIII."));
        // Joining works pixel by pixel on two planes of one size, so it takes the second OIII from
        // "align_e" and not from the raw "dual_e" input.
        nodes.push_back(CombineOiii(services, "oiii", "Join the OIII of both filters", oiiiSource, EdgeOf("align_e:oiii")));
        // Replaces the two-channel list: S comes from the moved second filter, H stays as it was,
        // and O becomes the joined OIII.
        channels = {{'S', EdgeOf("align_e")}, {'H', haSource}, {'O', EdgeOf("oiii")}};
    }
    // Description and label are given because the step's own defaults speak of stitched mosaics,
    // which these pictures are not.
    nodes.push_back(CombineMosaicChannels(
        services, "combine", "Combine " + code, palette, channels,
        "Combines the Ha, " + std::string(sho ? "SII and the OIII of both filters" : "and the OIII") +
            " into a linear, sky-balanced " + name + " picture.",
        name + " picture"));
    nodes.push_back(TuneNarrowband(services, "tune", palette, EdgeOf("combine")));
    // The broadband picture goes through the same crop step on its own port, "crop:rgb", so that
    // its star layer can still lie over the narrowband picture.
    std::vector<std::pair<std::string, Edge>> further;
    if (withRgbStars) {
        further.emplace_back("rgb", EdgeOf("rgb"));
    }
    nodes.push_back(Crop(services, "crop", "Crop the stack", EdgeOf("tune"), further));
    nodes.push_back(Gradient(services, "grad_nb", "Remove the gradient of " + code, EdgeOf("crop"), std::nullopt));
    nodes.push_back(Blur(services, "blur_nb", "Sharpen " + code, SharpenText, EdgeOf("grad_nb")));
    // The broadband picture is prepared just for its stars. Color calibration comes before the
    // stars are taken out, so the star layer carries the calibrated colors.
    if (withRgbStars) {
        nodes.push_back(Gradient(services, "grad_rgb", "Remove the gradient of RGB", EdgeOf("crop:rgb"), std::nullopt));
        nodes.push_back(Green(services, "green", EdgeOf("grad_rgb")));
        nodes.push_back(Blur(services, "blur_rgb", "Sharpen RGB", SharpenForStarsText, EdgeOf("green")));
        nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate RGB star colors", EdgeOf("blur_rgb"), true));
    }
    // The narrowband stars are kept exactly when no RGB stars replace them. The ending below reads
    // "stars_nb:stars" under the same condition, so the two choices must change together.
    nodes.push_back(RemoveStars(services, "stars_nb", "Remove the stars of " + code, EdgeOf("blur_nb"), !withRgbStars,
                                withRgbStars ? NarrowbandStarsUnwantedText : SeparateStarsText, true));
    if (withRgbStars) {
        nodes.push_back(RemoveStars(services, "stars_rgb", "Take the stars from RGB", EdgeOf("color_cal"), true,
                                    "Only the color camera's stars are kept: they have the true colors.", true));
    }
    // The starless narrowband picture is the base in both variants; just the source of the star
    // layer and its wording differ.
    AddEnding(workflow, services, "stars_nb", withRgbStars ? "stars_rgb:stars" : "stars_nb:stars", DenoiseText,
              withRgbStars ? "The color camera's stars" : "The " + code + " picture's own stars");
    return workflow;
}

// Keeps the broadband picture as the base and lays both emission lines into it. The three pictures
// take separate branches after the crop and meet again in the "blend" step.
Workflow OscRgbWithDualBand(const WorkflowInputs& inputs, const std::filesystem::path& folder,
                            const RecipeServices& services) {
    Workflow workflow = NewWorkflow(
        services, "osc-rgb-dual", "Color camera + Dual-band (Ha + OIII)",
        "The color camera's broadband picture with the Ha and OIII emission of the dual-band filter laid into its "
        "nebulosity, its own stars kept as a separate layer.",
        "A color camera's broadband stack and its Ha + OIII dual-band stack", folder);
    auto& nodes = workflow.Nodes;
    nodes.push_back(CameraInput("rgb", "Color camera stack", inputs));
    nodes.push_back(DualInput("dual", "Ha + OIII stack", "Ha", inputs.DualBand));
    // Lining up comes before the crop, so the one crop step gets three pictures on the same
    // pixels. The camera stack is the reference and is not resampled here.
    nodes.push_back(AlignDualBand(services, "align_dual", "Line up Ha + OIII", EdgeOf("dual"), EdgeOf("dual:oiii"),
                                  EdgeOf("rgb"),
                                  "Moves the Ha and the OIII onto the pixels of the color camera's stack in one move, "
                                  "and measures how bright the stars are in each against the red, and against green "
                                  "and blue."));
    // The aligned pictures leave the crop as "crop:ha" and "crop:oiii", while plain "crop" is the
    // broadband picture. The names in this list are the ports the branches below read.
    nodes.push_back(Crop(services, "crop", "Crop the stack", EdgeOf("rgb"),
                         {{"ha", EdgeOf("align_dual")}, {"oiii", EdgeOf("align_dual:oiii")}}));
    nodes.push_back(Gradient(services, "grad_rgb", "Remove the gradient of RGB", EdgeOf("crop"), std::nullopt));
    // Green removal and color calibration belong to the RGB branch; the Ha and OIII go from
    // gradient to sharpening to star removal.
    nodes.push_back(Green(services, "green", EdgeOf("grad_rgb")));
    nodes.push_back(Gradient(services, "grad_ha", "Remove the gradient of Ha", EdgeOf("crop:ha"), std::nullopt));
    nodes.push_back(Gradient(services, "grad_oiii", "Remove the gradient of OIII", EdgeOf("crop:oiii"), std::nullopt));
    nodes.push_back(Blur(services, "blur_rgb", "Sharpen RGB", SharpenText, EdgeOf("green")));
    nodes.push_back(Blur(services, "blur_ha", "Sharpen Ha", SharpenText, EdgeOf("grad_ha")));
    nodes.push_back(Blur(services, "blur_oiii", "Sharpen OIII", SharpenText, EdgeOf("grad_oiii")));
    nodes.push_back(ColorCalibrate(services, "color_cal", "Calibrate colors", EdgeOf("blur_rgb"), true));
    // Star removal follows the calibration, so the nebulosity and the star layer, which are joined
    // again at the end, have had the same color treatment.
    nodes.push_back(RemoveStars(services, "stars_rgb", "Remove the stars of RGB", EdgeOf("color_cal"), true,
                                "The nebulosity of the color camera's picture on its own; its stars are kept, to go "
                                "over the finished picture.",
                                true));
    // The Ha and OIII lose their stars before the blend, as stars left in them would be laid into
    // a picture whose own stars were just taken out.
    nodes.push_back(RemoveStars(services, "stars_ha", "Remove the stars of Ha", EdgeOf("blur_ha"), false,
                                HaStarsUnwantedText, true));
    nodes.push_back(RemoveStars(services, "stars_oiii", "Remove the stars of OIII", EdgeOf("blur_oiii"), false,
                                "The OIII's stars are not wanted: the color picture's stars have the true colors.", true));
    nodes.push_back(
        BlendHa(services, "blend", EdgeOf("stars_rgb"), EdgeOf("stars_ha"), EdgeOf("stars_oiii")));
    AddEnding(workflow, services, "blend", "stars_rgb:stars", DenoiseText, "The color camera's own stars");
    return workflow;
}

} // namespace halvorn::WorkflowRecipes
