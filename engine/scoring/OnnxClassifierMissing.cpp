#include "scoring/OnnxClassifier.h"

#include "common/ReaderErrors.h"

// Built in place of the ONNX classifier when the program is made without OpenCV's dnn module: every model is
// refused, so frame scoring stays off.
namespace halvorn {

namespace {

[[noreturn]] void Refuse() {
    throw NotSupportedException("Frame scoring is not supported: this build of the program has no ONNX runtime.");
}

} // namespace

struct OnnxClassifier::Impl {};

OnnxClassifier::OnnxClassifier(const std::filesystem::path&) {
    Refuse();
}

OnnxClassifier::~OnnxClassifier() = default;

const std::string& OnnxClassifier::InputName() const {
    Refuse();
}

std::vector<float> OnnxClassifier::Classify(std::span<const float>, int, int) const {
    Refuse();
}

} // namespace halvorn
