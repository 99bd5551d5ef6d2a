#pragma once

#include "pictures/PreviewImage.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace halvorn {

// The difference picture of two stacks and how it was scaled: b's brightness gain over a, and the spread of the
// difference that maps to full colour at four sigma. Equality compares the picture by reference.
struct StackDiffResult {
    std::shared_ptr<const PreviewImage> Preview{};
    double Gain = 1;
    double Sigma = 0;

    bool operator==(const StackDiffResult& other) const;
    std::string ToString() const;
};

// Where two aligned stacks of one target differ: orange where b holds more light than a, blue where it holds less,
// near black where they agree, on a grid binned to about `side` pixels across.
class StackDiff {
public:
    StackDiff() = delete;

    // The planes of both stacks (one or three, stored bottom-up, each width x height) must be aligned already.
    // None when the plane counts differ, the stacks bin to 7 pixels or fewer a side, or the difference has no
    // spread.
    static std::optional<StackDiffResult> Difference(std::span<const std::span<const float>> a,
                                                     std::span<const std::span<const float>> b, int width, int height,
                                                     int side);
};

} // namespace halvorn
