/*
 * Gives the step bodies their common path from input to output: fetch a picture from a port, take
 * its planes, view or copy them, and wrap the new planes as a picture derived from the input.
 * Missing input, empty planes and unequal sizes end in InvalidOperation, whose message names the
 * port or the pictures.
 */
#include "workflow/recipes/StepPictures.h"

#include "common/OperationErrors.h"

#include <string>

namespace halvorn::StepPictures {

// A port that holds a null picture counts as missing. The result refers into run.Inputs, so it is
// valid only while that entry stays in place.
const std::shared_ptr<WorkPicture>& Required(const NodeRun& run, const std::string& port) {
    const auto found = run.Inputs.find(port);
    if (found == run.Inputs.end() || !found->second) {
        throw InvalidOperation("The step was given no '" + port + "' picture.");
    }
    return found->second;
}

std::shared_ptr<WorkPicture> Optional(const NodeRun& run, const std::string& port) {
    const auto found = run.Inputs.find(port);
    return found == run.Inputs.end() ? nullptr : found->second;
}

WorkPicture::PlaneList PlanesOf(const WorkPicture& picture) {
    WorkPicture::PlaneList planes = picture.GetPlanes();
    // Only the first plane is checked for being empty.
    if (planes.empty() || planes.front().empty()) {
        throw InvalidOperation("The picture '" + picture.Label() + "' has no planes.");
    }
    return planes;
}

// The spans own nothing: the list must outlive them, so callers keep it in a local variable.
std::vector<std::span<const float>> Spans(const WorkPicture::PlaneList& planes) {
    return std::vector<std::span<const float>>(planes.begin(), planes.end());
}

// Copies the samples themselves, so the new picture shares no memory with the source planes. Every
// entry must point to a plane.
std::vector<std::vector<float>> Copies(const std::vector<SharedPlane>& planes) {
    std::vector<std::vector<float>> copies;
    copies.reserve(planes.size());
    for (const SharedPlane& plane : planes) {
        copies.push_back(*plane);
    }
    return copies;
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "×" + std::to_string(height);
}

void RequireSameSize(const WorkPicture& picture, const WorkPicture& reference) {
    if (picture.Width() != reference.Width() || picture.Height() != reference.Height()) {
        throw InvalidOperation(picture.Label() + " is " + SizeText(picture.Width(), picture.Height()) + ", " +
                               reference.Label() + " " + SizeText(reference.Width(), reference.Height()) +
                               ": pictures of another size cannot be combined.");
    }
}

// Width and height come from "like", so the planes must have its dimensions.
std::shared_ptr<WorkPicture> Derived(const WorkPicture& like, const std::string& suffix, WorkPicture::PlaneList planes,
                                     bool isStars, const WorkPicture::NumberMap& numbers) {
    return WorkPicture::Of(like.Label() + suffix, std::move(planes), like.Width(), like.Height(), isStars, numbers);
}

} // namespace halvorn::StepPictures
