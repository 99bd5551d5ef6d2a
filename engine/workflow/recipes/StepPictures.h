#pragma once

#include "common/OperationErrors.h"
#include "process/GradientResult.h"
#include "workflow/graph/NodeRun.h"
#include "workflow/graph/StepOptions.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn::StepPictures {

// What the step bodies of the recipes share to read their inputs and make their outputs.

// The picture on a port; InvalidOperation "The step was given no '<port>' picture." when there is none.
const std::shared_ptr<WorkPicture>& Required(const NodeRun& run, const std::string& port);
// The picture on a port, or null.
std::shared_ptr<WorkPicture> Optional(const NodeRun& run, const std::string& port);

// The picture's planes; InvalidOperation "The picture '<label>' has no planes." when it has none.
WorkPicture::PlaneList PlanesOf(const WorkPicture& picture);
std::vector<std::span<const float>> Spans(const WorkPicture::PlaneList& planes);
std::vector<std::vector<float>> Copies(const std::vector<SharedPlane>& planes);

// "W×H", the size as notes and messages write it.
std::string SizeText(int width, int height);
// "<label> is W×H, <other label> W×H: pictures of another size cannot be combined." when the sizes differ.
void RequireSameSize(const WorkPicture& picture, const WorkPicture& reference);

// A new picture of the same size as `like`, labelled with its label and the suffix.
std::shared_ptr<WorkPicture> Derived(const WorkPicture& like, const std::string& suffix, WorkPicture::PlaneList planes,
                                     bool isStars, const WorkPicture::NumberMap& numbers);

// The step's settings record; InvalidOperation "The step's settings are not <what> settings." for another kind,
// which only a caller that built the step wrongly can cause.
template <typename Record>
const Record& RequiredOptions(const StepOptions& options, const char* what) {
    const Record* record = options.As<Record>();
    if (record == nullptr) {
        throw InvalidOperation(std::string("The step's settings are not ") + what + " settings.");
    }
    return *record;
}

} // namespace halvorn::StepPictures
