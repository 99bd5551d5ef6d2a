#pragma once

#include "colour/ColourPalette.h"
#include "workflow/graph/WorkNode.h"
#include "workflow/recipes/WorkflowInputs.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

struct NumberCulture;
struct RecipeServices;

// The steps that bring a target's pictures into a workflow and make them combinable: the inputs that ask the
// providers, the combination of mono mosaics lying on one canvas, the join of two OIII pictures, and the two
// alignments that move pictures onto a reference's pixels and measure how bright its stars are against the
// reference's red (and green and blue) as the number "k". Each factory returns a new step; the steps copy the
// providers they call and keep references to the services.
namespace WorkflowRecipes {

// The texts of the input steps, shared with the recipe that builds its own camera input.
extern const char* const CameraStackDescription;

WorkNode CameraInput(std::string id, std::string title, const WorkflowInputs& inputs);
// lineName is "Ha" or "SII"; the provider is the inputs' DualBand or DualBandSii.
WorkNode DualInput(std::string id, std::string title, const std::string& lineName,
                   std::function<WorkflowInputs::LinePair(const StatusReceiver&, std::stop_token)> provider);
WorkNode ColourInput(std::string id, std::string title, ColourPalette palette, const WorkflowInputs& inputs);
WorkNode StackInput(std::string id, char role, std::string title, const WorkflowInputs& inputs);
WorkNode MosaicFilterInput(std::string id, char role, std::string title, int panelCount, const WorkflowInputs& inputs,
                           const NumberCulture& culture);

// The default options of a mosaic stitch step.
MosaicOptions StitchDefaults();

// One port per channel, named by its role letter.
WorkNode CombineMosaicChannels(const RecipeServices& services, std::string id, std::string title,
                               ColourPalette palette, const std::vector<std::pair<char, Edge>>& channels,
                               std::optional<std::string> description, std::optional<std::string> label);
WorkNode AlignDualBand(const RecipeServices& services, std::string id, std::string title, Edge line, Edge oiii,
                       Edge reference, std::string description);
WorkNode CombineOiii(const RecipeServices& services, std::string id, std::string title, Edge a, Edge b);
// The input is a step-colon-port text; the reference is a step's "main".
WorkNode AlignToPicture(const RecipeServices& services, std::string id, std::string title, const std::string& input,
                        const std::string& referenceId, std::string description, bool optional);

} // namespace WorkflowRecipes
} // namespace halvorn
