#pragma once

#include "measure/IssueClass.h"

#include <string_view>

namespace halvorn {

// The user's choice of the kinds of problem that reject a frame (RuleSettings::RejectFor), as it is written in a
// command line or a note: "All", "None", or kind names joined by commas ("Roundness,Soft"). Names are Roundness,
// Soft, Clouds and BrightSky, in any letter case, with blanks around them allowed. Throws std::invalid_argument,
// with a message for the user, for an empty text or a name that is not one of these.
IssueClass ParseRejectFor(std::string_view text);

} // namespace halvorn
