#pragma once

#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace halvorn {

class GaiaConeQuery;
class OutsideTools;
class PictureSolver;
struct NumberCulture;

// What the sessions work with, all the caller's and outliving the session: the outside tools (tool and gradient
// reviews), the user's number format (the blend's figures), the plate solver (none without a star database) and
// the sky catalogue (the colour calibration).
struct ReviewServices {
    const OutsideTools& Tools;
    const NumberCulture& Culture;
    const PictureSolver* Solver;
    const GaiaConeQuery& Catalogue;
};

// The review session of a step's kind of review ("crop", "gradient", "blend", "star-stretch", "tool", "nb-hoo",
// "nb-sho", "color") prepared over its inputs; a tool review runs the step's tool with the arguments of its
// BlurOptions or DenoiseOptions. std::invalid_argument for a kind there is no session for.
std::unique_ptr<ReviewSession> OpenReview(const std::string& kind, const std::optional<std::string>& tool,
                                          const PictureMap& inputs, const ReviewServices& services,
                                          std::stop_token token);

} // namespace halvorn
