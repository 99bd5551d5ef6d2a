#pragma once

#include "colour/ColourPalette.h"
#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandCombineOptions.h"
#include "edit/CropOptions.h"
#include "edit/StarStretchOptions.h"
#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "process/GradientOptions.h"
#include "process/SpccOptions.h"
#include "process/StarRemovalOptions.h"
#include "workflow/graph/WorkNode.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

struct RecipeServices;

// The steps that work on a workflow's pictures once they are in: tuning a narrowband picture, cropping, gradient
// and green-cast removal, the outside tools (sharpening, noise reduction, star removal), the luminance fold, colour
// calibration, the Ha (and OIII) blend, the star stretch and the result handed to the editor. Each factory returns
// a new step with its defaults, switches, pauses and review; the bodies keep references to the services.
namespace WorkflowRecipes {

// The default options of the steps.
NarrowbandCombineOptions TuneDefaults();
CropOptions CropDefaults();
GradientOptions GradientDefaults();
BlurOptions BlurDefaults();
DenoiseOptions DenoiseDefaults();
SpccOptions CalibrationDefaults(bool colourCamera);
HaBlendOptions BlendDefaults();
StarStretchOptions StarStretchDefaults();

// The sentence the gradient step adds to its description.
extern const char* const GradientSwitchSentence;

WorkNode TuneNarrowband(const RecipeServices& services, std::string id, ColourPalette palette, Edge input);
// The further inputs are cropped with "in" and passed on under their own ports.
WorkNode Crop(const RecipeServices& services, std::string id, std::string title, Edge input,
              const std::vector<std::pair<std::string, Edge>>& further);
WorkNode Gradient(const RecipeServices& services, std::string id, std::string title, Edge input,
                  const std::optional<std::string>& description);
WorkNode Green(const RecipeServices& services, std::string id, Edge input);
WorkNode Blur(const RecipeServices& services, std::string id, std::string title, std::string description, Edge input);
WorkNode Denoise(const RecipeServices& services, std::string id, std::string description, Edge input);
WorkNode RemoveStars(const RecipeServices& services, std::string id, std::string title, Edge input, bool keepStars,
                     std::string description, bool optional);
WorkNode FoldLuminance(const RecipeServices& services, std::string id, Edge rgb, Edge luminance);
WorkNode ColorCalibrate(const RecipeServices& services, std::string id, std::string title, Edge input,
                        bool colourCamera);
WorkNode BlendHa(const RecipeServices& services, std::string id, Edge rgb, Edge ha, std::optional<Edge> oiii);
// The wording names the stars in the description ("The RGB picture's own stars").
WorkNode StretchStars(const RecipeServices& services, std::string id, Edge stars, Edge sky,
                      const std::string& starsWording);
WorkNode Result(std::string id, Edge sky, std::optional<Edge> stars);

} // namespace WorkflowRecipes
} // namespace halvorn
