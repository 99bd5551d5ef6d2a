#pragma once

#include <filesystem>

namespace halvorn::testing {

// Small ONNX models made for the frame-scoring tests with Debian's python3-onnx.

// What the made model declares and computes.
enum class ScoringModelKind {
    // patches [batch, 3, side, side] -> scores [batch, classes]: class 0 scores 0 and every other class
    // Gain x (mean of the patch - Midpoint), so a patch brighter than the midpoint leans to "bad".
    MeanBrightness,
    // The same network written the old way, its weights listed among the graph's inputs before the patches.
    WeightsAsInputs,
    // No inputs: a constant pair of scores.
    NoInputs,
};

struct ScoringModel {
    ScoringModelKind Kind = ScoringModelKind::MeanBrightness;
    int DeclaredSide = 0; // declared patch side; 0 leaves it open
    int Classes = 2;      // scores per patch
    double Gain = 20;
    double Midpoint = 0.5;
};

// Writes the model to the file; a failure of the script fails the calling test (ADD_FAILURE) and leaves no file.
void WriteScoringModel(const std::filesystem::path& file, const ScoringModel& model);

} // namespace halvorn::testing
