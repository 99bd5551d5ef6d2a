/*
 * Sums up a finished picture in one line, without any of its pixels, stars or statistics.
 */
#include "workflow/ColourPicture.h"

#include <fmt/format.h>

namespace halvorn {

std::string ColourPicture::ToString() const {
    return fmt::format("ColourPicture{{{}, {}, {} x {}, {} frames, {}}}", Palettes::Name(Palette), Target,
                       Image.Width, Image.Height, Frames, Caption);
}

} // namespace halvorn
