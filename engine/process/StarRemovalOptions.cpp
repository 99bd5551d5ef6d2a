/*
 * Turns the star-removal settings into command-line arguments, where unscreening counts only
 * together with kept stars, and into a readable text of both flags.
 */
#include "process/StarRemovalOptions.h"

#include "process/OptionTexts.h"

#include <fmt/format.h>

namespace halvorn {

std::vector<std::string> StarRemovalOptions::Arguments() const {
    if (KeepStars && Unscreen) {
        return {"--unscreen"};
    }
    return {};
}

std::string StarRemovalOptions::ToString() const {
    return fmt::format("StarRemovalOptions {{ KeepStars = {}, Unscreen = {} }}", RecordFlag(KeepStars),
                       RecordFlag(Unscreen));
}

} // namespace halvorn
