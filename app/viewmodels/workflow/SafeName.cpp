/*
 * Replaces refused bytes one for one, so the length stays the same: "M 94: a/b" becomes
 * "M_94__a_b".
 */
#include "viewmodels/workflow/SafeName.h"

namespace halvorn::app {

std::string SafeName(std::string_view text) {
    constexpr std::string_view Refused = "\"<>|:*?\\/ ";
    std::string name(text);
    for (char& c : name) {
        // Without the cast, UTF-8 bytes above 127 could be negative and count as control
        // characters.
        if (static_cast<unsigned char>(c) < 32 || Refused.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return name;
}

} // namespace halvorn::app
