/*
 * Supplies the default for sessions without a full-size window: no picture, whatever the
 * arguments.
 */
#include "workflow/reviews/ReviewSession.h"

namespace halvorn {

std::optional<PreviewImage> ReviewSession::RenderWindow(const StepOptions&, bool, int, int, int, int,
                                                        std::stop_token) {
    return std::nullopt;
}

} // namespace halvorn
