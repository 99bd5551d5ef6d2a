#pragma once

#include <string>
#include <vector>

namespace halvorn {

// The settings of the outside star-removal tool ("sxt").
struct StarRemovalOptions {
    bool KeepStars = false; // the stars taken out become a picture of their own
    bool Unscreen = false;  // remove the stars so that screening them back gives the picture as it was

    // "--unscreen" when both are on, else nothing.
    std::vector<std::string> Arguments() const;

    bool operator==(const StarRemovalOptions&) const = default;
    // "StarRemovalOptions { KeepStars = False, Unscreen = False }".
    std::string ToString() const;
};

} // namespace halvorn
