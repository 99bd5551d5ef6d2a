#pragma once

#include "pictures/FitsImage.h"
#include "stacking/FrameStacker.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace halvorn::processor {

// A frame as read ahead: the picture (none when reading failed, with the failure kept), the size it will have once
// prepared, and the RAW cache file written for it.
struct Opening {
    std::shared_ptr<FitsImage> Image{}; // null on failure
    int Width = 0;                      // half the mosaic for a raw colour mosaic, the picture's size otherwise
    int Height = 0;
    bool Mosaic = false;               // the picture is a raw colour mosaic
    std::optional<std::string> Kept{}; // the RAW cache file of this frame
    std::exception_ptr Error{};        // what reading raised; null when it did not fail

    // The picture and the failure compare as the same objects.
    bool operator==(const Opening&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::processor
