#pragma once

#include <memory>
#include <string>
#include <vector>

namespace halvorn {

// One float plane of a result, shared: planes that were duplicates of an earlier input plane share its arrays.
using SharedPlane = std::shared_ptr<const std::vector<float>>;

// What a gradient removal gives back, whichever remover ran: the corrected picture and the background it took
// out, one plane per input plane, in data units. Equality compares the planes by identity.
struct GradientResult {
    std::vector<SharedPlane> Planes;
    std::vector<SharedPlane> Model;

    bool operator==(const GradientResult&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
