#pragma once

#include "pictures/BayerLayout.h"
#include "stacking/buildup/RegionFrame.h"
#include "stackrecords/StackResult.h"
#include "viewmodels/records/MasterSet.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

// The detail crops of a finished stack made again for another area: every frame's running crop from the frames
// themselves, and the final crop cut from the stack file. Runs on the pool; touches nothing of the window.
class BuildUpRemake {
public:
    // What the last run left for it.
    struct Inputs {
        std::vector<RegionFrame> Frames{}; // the frames used, in the order they were added
        std::vector<double> Skies{};       // the stack's sky per plane
        std::optional<BayerLayout> Layout{};
        bool Bilinear = false;
        std::string StackFile{};
        MasterSet Masters{};
        int StackWidth = 0;
        int StackHeight = 0;
    };

    struct Remade {
        bool Fits = false; // the area lies on the stack; when not, nothing was made
        std::vector<std::vector<std::uint16_t>> Crops{};
        std::optional<std::vector<std::uint16_t>> Final{}; // none when the stack file is gone or of another size
    };

    BuildUpRemake() = delete;

    // Throws StackCancelled when stopped, and what reading or calibrating a frame throws.
    static Remade Run(const Inputs& inputs, const StackResult::Region& area, std::stop_token stop);

    // The area's pixels of the stack file in a step's crop encoding (a quarter of the value as half floats, plane
    // after plane, rows from the top), a value of exactly 0 taken as the plane's sky; none when the file is missing
    // or the area leaves it.
    static std::optional<std::vector<std::uint16_t>> FinalCrop(const std::string& path, const StackResult::Region& area,
                                                               const std::vector<double>& skies);
};

} // namespace halvorn::app
