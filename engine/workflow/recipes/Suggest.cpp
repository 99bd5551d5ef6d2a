/*
 * Turns the filter letters and the available inputs into a ranked list of workflows. The letters
 * are first reduced to a few flags, then each test appends the recipes its inputs allow, so the
 * order of the tests is the ranking. The list may be empty.
 */
#include "workflow/recipes/WorkflowRecipes.h"

namespace halvorn::WorkflowRecipes {

// The order is the recommendation: mosaics first (the target was shot as one), then what uses the most of the
// filters, then the plain pictures, then the colour camera's workflows.
std::vector<Workflow> Suggest(std::string_view filters, const WorkflowInputs& inputs,
                              const std::filesystem::path& folder, const RecipeServices& services) {
    // Letters are matched exactly, so a lowercase "h" does not count as Ha.
    const auto has = [filters](char role) { return filters.find(role) != std::string_view::npos; };
    const bool l = has('L');
    const bool h = has('H');
    const bool s = has('S');
    const bool rgb = has('R') && has('G') && has('B');
    // OIII counts only together with Ha; SII alone adds no workflow and merely turns a Hoo choice
    // into Sho.
    const bool ho = h && has('O');
    const ColourPalette lrgbOrRgb = l ? ColourPalette::Lrgb : ColourPalette::Rgb;
    std::vector<Workflow> workflows;
    // A single panel gets no mosaic recipes. The plain recipes below are still offered beside the
    // mosaic ones.
    if (inputs.MosaicFilter && inputs.PanelCount >= 2) {
        if (ho) {
            workflows.push_back(MosaicPalette(s ? ColourPalette::Sho : ColourPalette::Hoo, inputs, folder, services));
        }
        if (h && rgb) {
            workflows.push_back(MosaicHaRgb(lrgbOrRgb, inputs, folder, services));
        }
        if (rgb) {
            workflows.push_back(MosaicPalette(lrgbOrRgb, inputs, folder, services));
        }
    }
    // For example "LRGBHO" without a mosaic, dual-band or camera input gives HaRgb with Lrgb,
    // NarrowbandWithRgbStars with Hoo, Plain with Lrgb, then Plain with Hoo.
    if (h && rgb) {
        workflows.push_back(HaRgb(lrgbOrRgb, inputs, folder, services));
    }
    if (rgb && ho) {
        workflows.push_back(NarrowbandWithRgbStars(s ? ColourPalette::Sho : ColourPalette::Hoo, inputs, folder, services));
    }
    if (rgb) {
        workflows.push_back(Plain(lrgbOrRgb, inputs, folder, services));
    }
    if (ho) {
        workflows.push_back(Plain(s ? ColourPalette::Sho : ColourPalette::Hoo, inputs, folder, services));
    }
    // Sho from dual-band data needs both dual-band inputs. The variant passed true also needs the
    // camera stack and ranks ahead of the one passed false.
    if (inputs.DualBandSii && inputs.DualBand) {
        if (inputs.CameraStack) {
            workflows.push_back(DualBandNarrowband(ColourPalette::Sho, true, inputs, folder, services));
        }
        workflows.push_back(DualBandNarrowband(ColourPalette::Sho, false, inputs, folder, services));
    }
    if (inputs.CameraStack && inputs.DualBand) {
        workflows.push_back(OscRgbWithDualBand(inputs, folder, services));
        workflows.push_back(DualBandNarrowband(ColourPalette::Hoo, true, inputs, folder, services));
    }
    if (inputs.DualBand) {
        workflows.push_back(DualBandNarrowband(ColourPalette::Hoo, false, inputs, folder, services));
    }
    if (inputs.CameraStack) {
        workflows.push_back(ColourCamera(inputs, folder, services));
    }
    // Only the first entry is marked, so inserting a recipe ahead of the others moves the
    // recommendation to it.
    if (!workflows.empty()) {
        workflows.front().Recommended = true;
    }
    return workflows;
}

} // namespace halvorn::WorkflowRecipes
