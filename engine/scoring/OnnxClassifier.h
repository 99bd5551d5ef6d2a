#pragma once

#include "scoring/PatchClassifier.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// A patch classifier run from an ONNX model file. Each call runs on a network of its own, taken from a pool that
// grows to the number of callers at once (one inference network must not run two batches at the same time), so
// every scan worker can score frames in parallel.
class OnnxClassifier final : public PatchClassifier {
public:
    // Loads the model. A file that cannot be read throws std::filesystem::filesystem_error naming it; a model the
    // runtime rejects, or one without inputs or outputs, throws InvalidDataException with the runtime's reason;
    // a build without the inference runtime throws NotSupportedException.
    explicit OnnxClassifier(const std::filesystem::path& modelPath);
    ~OnnxClassifier() override;
    OnnxClassifier(const OnnxClassifier&) = delete;
    OnnxClassifier& operator=(const OnnxClassifier&) = delete;

    const std::string& InputName() const override;

    // Checks the model's declared input (32-bit floats shaped [batch, 3, patchSize, patchSize]) and first output
    // (32-bit floats shaped [batch, 2]) before running; a mismatch throws NotSupportedException, a failure of the
    // runtime std::runtime_error, each with a message for the user.
    std::vector<float> Classify(std::span<const float> batch, int count, int patchSize) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace halvorn
