#pragma once

#include <utility>
#include <vector>

namespace halvorn {

class EditLayer;

// The editor's picture layer and stars layer joined for a tool that works on the whole picture, and the tool's
// change shared back between them. A one-plane stars layer serves every plane of a colour picture. Each plane is
// worked in 64 fixed chunks, so the result is the same whatever the number of threads.
namespace StarLayers {

using PlaneList = std::vector<std::vector<float>>;

// One plane per picture plane: picture + stars, sample by sample.
PlaneList WithStars(const EditLayer& picture, const EditLayer& stars);

// The change from `before` to `after` (planes of the joined picture) shared by each sample's star fraction s / d
// (d the before sample; 0 where d is at most 1e-7): the sky gets (1 - f) of it, the stars f. A result below 0
// becomes 0 in its layer. Returns the new picture planes and the new stars planes, one per picture plane.
// std::invalid_argument when before or after do not have the picture's planes and sizes.
std::pair<PlaneList, PlaneList> SplitSharpened(const EditLayer& picture, const EditLayer& stars,
                                               const PlaneList& before, const PlaneList& after);

} // namespace StarLayers
} // namespace halvorn
