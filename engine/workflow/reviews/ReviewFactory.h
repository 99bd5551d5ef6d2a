#pragma once

#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace halvorn {

class OutsideTools;
struct NumberCulture;

// The review session of a step's kind of review ("crop", "gradient", "blend", "star-stretch", "tool") prepared over
// its inputs; a tool review runs the step's tool with the arguments of its BlurOptions or DenoiseOptions. The tools
// stay the caller's and must outlive the session. std::invalid_argument for a kind there is no session for.
std::unique_ptr<ReviewSession> OpenReview(const std::string& kind, const std::optional<std::string>& tool,
                                          const PictureMap& inputs, const OutsideTools& tools,
                                          const NumberCulture& culture, std::stop_token token);

} // namespace halvorn
