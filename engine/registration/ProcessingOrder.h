#pragma once

#include <vector>

namespace halvorn {

// The order in which a stack measures and registers its frames: the reference first, then the frames after it
// ascending, then those before it descending, so that each frame follows a neighbour registered just before it
// (a drifting sequence is carried through its recent frames). A reference outside the list is held to its ends;
// no frames give an empty order. The processor stacker and the GPU library both take their order from here.
std::vector<int> ProcessingOrder(int count, int reference);

} // namespace halvorn
