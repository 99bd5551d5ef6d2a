#pragma once

#include "pictures/FitsHeader.h"

#include <nlohmann/json.hpp>

#include <span>

namespace halvorn {
class FitsImage;
}

namespace halvorn::tools {

// How the drivers print a picture: its header as an object, and per plane the count, the NaN count and the min,
// max, mean and median of the samples that are numbers (null when there are none).
class PictureJson {
public:
    PictureJson() = delete;

    static nlohmann::ordered_json Header(const FitsHeader& header);
    static nlohmann::ordered_json PlaneStats(std::span<const float> samples);
    // "Data": the statistics of the data plane, and "Planes": those of each colour plane, when there are any.
    static nlohmann::ordered_json Statistics(const FitsImage& picture);
};

} // namespace halvorn::tools
