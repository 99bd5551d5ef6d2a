#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvorn {

// Where the rejection pass threw out pixels of one frame, handed out after each frame of that pass: a binned count
// map of the whole stack and a full-resolution flag map of the detail window, both in display rows from the top.
// Immutable once made.
struct BuildUpRejection {
    int Done = 0;                                  // frames of the rejection pass processed, this one included
    int Total = 0;                                 // frames in the pass
    std::string FramePath{};                       // the frame
    std::int64_t Rejected = 0;                     // pixels of this frame rejected
    int Width = 0;                                 // binned map width (stack width / Bin)
    int Height = 0;                                // binned map height (stack height / Bin)
    int Bin = 1;                                   // stack pixels per map cell along each side (the preview's bin)
    std::shared_ptr<const std::vector<int>> Map{}; // rejected pixels per cell, Width x Height
    int CropX = 0;                                 // detail window, full-resolution display coordinates
    int CropY = 0;
    int CropWidth = 0;
    int CropHeight = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> CropMap{}; // 1 where a window pixel was rejected, else 0

    // The maps compare as the same objects.
    bool operator==(const BuildUpRejection&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
