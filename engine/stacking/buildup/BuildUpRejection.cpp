/*
 * Writes a rejection record as one line of text; the two maps appear only as present or "none", so
 * the line stays short however large the stack is.
 */
#include "stacking/buildup/BuildUpRejection.h"

#include <fmt/format.h>

namespace halvorn {

std::string BuildUpRejection::ToString() const {
    return fmt::format("BuildUpRejection {{ Done = {}, Total = {}, FramePath = {}, Rejected = {}, Width = {}, "
                       "Height = {}, Bin = {}, Map = {}, CropX = {}, CropY = {}, CropWidth = {}, CropHeight = {}, "
                       "CropMap = {} }}",
                       Done, Total, FramePath, Rejected, Width, Height, Bin, Map ? "counts" : "none", CropX, CropY,
                       CropWidth, CropHeight, CropMap ? "flags" : "none");
}

} // namespace halvorn
