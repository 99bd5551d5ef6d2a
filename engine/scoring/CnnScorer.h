#pragma once

#include "measure/FrameScorer.h"
#include "measure/Star.h"
#include "scoring/CnnModelSettings.h"
#include "scoring/PatchClassifier.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// Judges a frame with a trained classifier of star patches: the frame is normalised, square patches are cut
// around its brightest stars, each patch is scored "good" or "bad", and the share of bad patches gives the frame's
// network verdict (the Cnn members of its record). Grading does not read them; the frame list shows them apart.
//
// One scorer serves every worker of a scan at once: scoring keeps its data local and the classifier runs
// concurrent batches. Its settings do not change after construction.
class CnnScorer final : public FrameScorer {
public:
    // The normalisation scheme ScoreFrame uses, stored in the record's CnnStretch.
    static constexpr int StretchScheme = 2;
    static constexpr double FrameStretch = 0.1;
    static constexpr int BatchSize = 64;

    // Loads the ONNX model file and the "model.json" beside it (CnnModelSettings). Throws what OnnxClassifier and
    // CnnModelSettings::ReadBeside throw: the file system's error for a missing file, InvalidDataException for a
    // model the runtime rejects or bad settings, NotSupportedException in a build without the runtime.
    explicit CnnScorer(const std::filesystem::path& modelPath);
    // A scorer around a given classifier, under a model name and with the given settings.
    CnnScorer(std::unique_ptr<PatchClassifier> classifier, std::string modelName, const CnnModelSettings& settings);
    ~CnnScorer() override;
    CnnScorer(CnnScorer&&) noexcept;
    CnnScorer& operator=(CnnScorer&&) noexcept;

    const std::string& InputName() const { return m_classifier->InputName(); }
    // The name of the folder that holds the model file; empty when it has none.
    const std::string& ModelName() const { return m_modelName; }
    int PatchSize() const { return m_settings.PatchSize; }
    int MaxPatches() const { return m_settings.MaxPatches; }
    double BadPatchThreshold() const { return m_settings.BadPatchThreshold; }

    // The data plane brought to 0 ... 1 for the network: values held between the 0.5th percentile (lo) and
    // top = max(99.9th percentile, lo + (median - lo) / stretch), then asinh(3 (v - lo) / range) / asinh(3). The
    // percentiles are taken over the finite samples only, and a sample that is not a number gives 0, so a frame
    // with empty (NaN) borders normalises like the rest. Throws std::invalid_argument for a stretch not above 0 or
    // a picture whose plane does not match its size.
    static std::vector<float> NormalizeFrame(const FitsImage& image, double stretch);

    // Square patches of patchSize pixels (row-major, rows in stored order) centred on the stars taken brightest
    // first, saturated ones included, skipping stars too near an edge for a whole patch, at most maxPatches.
    // Throws std::invalid_argument when the plane does not hold width x height values or a size is below 1.
    static std::vector<std::vector<float>> ExtractPatches(std::span<const float> plane, int width, int height,
                                                          std::span<const Star> stars, int patchSize, int maxPatches);

    // The probability of "bad" for each patch (softmax of the two class scores), in patch order, running the
    // classifier on batches of up to batchSize patches, each patch copied into the three channels. Throws
    // std::invalid_argument for a patch of another size or a batch size below 1, and what the classifier throws.
    std::vector<float> Score(std::span<const std::vector<float>> patches, int batchSize) const;

    // Scores the frame's stars and fills the record's CnnPatches, CnnModel, CnnStretch, CnnBadFraction (0.001),
    // CnnMeanBadProb (0.001) and CnnVerdict ("bad" when the bad share, patches with p above 0.5, is above the
    // threshold, else "good"; "unknown" without patches, when the two numbers keep their values).
    void ScoreFrame(const FitsImage& image, FrameResult& record) const override;

private:
    std::unique_ptr<PatchClassifier> m_classifier;
    std::string m_modelName;
    CnnModelSettings m_settings;
};

} // namespace halvorn
