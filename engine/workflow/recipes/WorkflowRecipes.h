#pragma once

#include "colour/ColourPalette.h"
#include "workflow/graph/Workflow.h"
#include "workflow/recipes/RecipeServices.h"
#include "workflow/recipes/WorkflowInputs.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// The workflows that take one target from its stacks to a finished picture. Each builder makes a new graph of new
// steps (nothing is shared between two workflows or two calls) with the texts, defaults, switches and pauses the
// recipe gives; Suggest chooses the ones that suit the target, the recommended one first. The workflows' steps keep
// references to the services, which must outlive them. No state is kept between calls.
namespace WorkflowRecipes {

// The workflows for a target whose frames have the filter roles given (letters of "LRGBHOS"; colour-camera and
// dual-band frames come only through the providers), the first one recommended; possibly empty. The folder is
// the cache root of the target's workflows: each workflow's Folder is it joined with its Id.
std::vector<Workflow> Suggest(std::string_view filters, const WorkflowInputs& inputs,
                              const std::filesystem::path& folder, const RecipeServices& services);

// One colour picture (or luminance and RGB) processed with its stars apart; any palette.
Workflow Plain(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
               const RecipeServices& services);
// The colour camera's broadband stack.
Workflow ColourCamera(const WorkflowInputs& inputs, const std::filesystem::path& folder,
                      const RecipeServices& services);
// Ha blended into an RGB or LRGB picture.
Workflow HaRgb(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
               const RecipeServices& services);
// A HOO or SHO picture with the RGB picture's stars.
Workflow NarrowbandWithRgbStars(ColourPalette palette, const WorkflowInputs& inputs,
                                const std::filesystem::path& folder, const RecipeServices& services);
// HOO or SHO from the colour camera's dual-band stacks, optionally with the stars of its broadband stack.
Workflow DualBandNarrowband(ColourPalette palette, bool withRgbStars, const WorkflowInputs& inputs,
                            const std::filesystem::path& folder, const RecipeServices& services);
// The colour camera's broadband picture with its Ha + OIII dual-band emission laid in.
Workflow OscRgbWithDualBand(const WorkflowInputs& inputs, const std::filesystem::path& folder,
                            const RecipeServices& services);
// A mosaic stitched per filter and combined by any palette.
Workflow MosaicPalette(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
                       const RecipeServices& services);
// An RGB or LRGB mosaic with Ha blended in.
Workflow MosaicHaRgb(ColourPalette palette, const WorkflowInputs& inputs, const std::filesystem::path& folder,
                     const RecipeServices& services);

// 'L' "L", 'R' "R", 'G' "G", 'B' "B", 'H' "Ha", 'O' "OIII", 'S' "SII"; any other character as itself.
std::string RoleDisplayName(char role);
// "step:port" as an edge, split at the first colon; a text without one is the step's "main".
Edge EdgeOf(std::string_view text);
// The outputs of a step with a single output: the picture under "main".
PictureMap One(std::shared_ptr<WorkPicture> picture);

} // namespace WorkflowRecipes
} // namespace halvorn
