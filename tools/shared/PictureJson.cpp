/*
 * Turns a picture's header and samples into ordered JSON, whose keys keep the order in which they
 * were inserted. Statistics runs PlaneStats over the data plane, then over each colour plane, and
 * nests the results. The picture is only read, and nothing is kept between calls.
 */
#include "shared/PictureJson.h"

#include "pictures/FitsImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn::tools {

nlohmann::ordered_json PictureJson::Header(const FitsHeader& header) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [keyword, value] : header) {
        object[keyword] = value;
    }
    return object;
}

nlohmann::ordered_json PictureJson::PlaneStats(std::span<const float> samples) {
    std::vector<float> numbers;
    numbers.reserve(samples.size());
    double sum = 0.0;
    // NaN is left out before any ordering, because minmax_element and nth_element need a
    // consistent order, which NaN breaks. Infinities pass this test and count as numbers.
    for (const float sample : samples) {
        if (!std::isnan(sample)) {
            numbers.push_back(sample);
            sum += sample;
        }
    }
    nlohmann::ordered_json stats;
    stats["Count"] = samples.size();
    stats["NanCount"] = samples.size() - numbers.size();
    if (numbers.empty()) {
        stats["Min"] = nullptr;
        stats["Max"] = nullptr;
        stats["Mean"] = nullptr;
        stats["Median"] = nullptr;
        return stats;
    }
    const auto [least, most] = std::minmax_element(numbers.begin(), numbers.end());
    stats["Min"] = *least;
    stats["Max"] = *most;
    stats["Mean"] = sum / static_cast<double>(numbers.size());
    // The general median: the mean of the two middle values for an even count.
    const auto middle = numbers.begin() + static_cast<std::ptrdiff_t>(numbers.size() / 2);
    // This reorders the copy, so least and most must be read before it. Afterwards nothing before
    // middle is larger than *middle, so the lower middle value is the maximum of that front part:
    // 4, 1, 3, 2 gives 3, then 2, and a median of 2.5.
    std::nth_element(numbers.begin(), middle, numbers.end());
    double median = *middle;
    if (numbers.size() % 2 == 0) {
        median = (median + static_cast<double>(*std::max_element(numbers.begin(), middle))) / 2.0;
    }
    stats["Median"] = median;
    return stats;
}

nlohmann::ordered_json PictureJson::Statistics(const FitsImage& picture) {
    nlohmann::ordered_json stats;
    stats["Data"] = PlaneStats(picture.Data);
    if (!picture.Planes.empty()) {
        nlohmann::ordered_json planes = nlohmann::ordered_json::array();
        for (const auto& plane : picture.Planes) {
            planes.push_back(PlaneStats(plane));
        }
        stats["Planes"] = std::move(planes);
    }
    return stats;
}

} // namespace halvorn::tools
