#pragma once

#include <span>
#include <string>
#include <vector>

namespace halvorn {

// A trained classifier of star patches: square grey patches in, two class scores out ("good" and "bad", before
// any softmax). The frame scorer sees the model only through this, so the inference library stays behind one file.
class PatchClassifier {
public:
    virtual ~PatchClassifier() = default;

    // The name of the model's first input.
    virtual const std::string& InputName() const = 0;

    // Scores count patches of patchSize x patchSize pixels given as one tensor of count x 3 x patchSize x patchSize
    // values (patch, channel, row, column). Returns count x 2 scores: for each patch, "good" then "bad". Safe to
    // call from several threads at once. Throws, with a message for the user, when the model does not take such
    // patches or does not give two float scores per patch.
    virtual std::vector<float> Classify(std::span<const float> batch, int count, int patchSize) const = 0;
};

} // namespace halvorn
