#pragma once

#include <filesystem>
#include <string>

namespace halvorn {

// The settings a scoring model carries beside it in "model.json": how large its patches are, how many a frame
// gives at most and which share of bad patches makes the frame bad.
struct CnnModelSettings {
    int PatchSize = 128;            // side of a patch, pixels ("patch_size", 1 to 1024)
    int MaxPatches = 200;           // most patches per frame ("max_patches", 1 to 10000)
    double BadPatchThreshold = 0.5; // share of bad patches above which the frame is bad ("bad_patch_threshold")

    // Reads "model.json" in the model file's folder; the defaults when there is none, and for each key it lacks
    // (other keys are ignored). Throws InvalidDataException when the file is not a JSON object, or a key holds a
    // value of the wrong kind or outside its range; an unreadable file throws std::filesystem::filesystem_error.
    static CnnModelSettings ReadBeside(const std::filesystem::path& modelPath);

    bool operator==(const CnnModelSettings&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
