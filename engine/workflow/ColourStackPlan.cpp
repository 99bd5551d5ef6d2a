/*
 * Gives a stack plan as one line of text, with its frame count instead of the frames.
 */
#include "workflow/ColourStackPlan.h"

#include <fmt/format.h>

namespace halvorn {

std::string ColourStackPlan::ToString() const {
    return fmt::format("ColourStackPlan{{{}, {}, {} frames, reference {}, {}}}", Role, Key, Frames.size(), Reference,
                       Destination);
}

} // namespace halvorn
