#include "process/tools/ToolExchange.h"

#include "common/InvariantNumber.h"
#include "pictures/FitsReader.h"
#include "process/tools/RcAstroException.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

// The plane count a header declares: NAXIS3 for a cube, else 1.
std::size_t DeclaredPlanes(const FitsImage& header) {
    const std::optional<int> axes = ParseInvariantInt(header.Get({"NAXIS"}).value_or("2"));
    const std::optional<int> depth = ParseInvariantInt(header.Get({"NAXIS3"}).value_or("1"));
    if (axes.value_or(2) < 3) {
        return 1;
    }
    return static_cast<std::size_t>(std::max(0, depth.value_or(0)));
}

} // namespace

ToolExchange ToolExchange::Of(std::span<const std::span<const float>> planes, double referencePeak) {
    double smallest = 0;
    double largest = referencePeak;
    for (const std::span<const float> plane : planes) {
        for (const float value : plane) {
            if (std::isfinite(value)) {
                smallest = std::min(smallest, static_cast<double>(value));
                largest = std::max(largest, static_cast<double>(value));
            }
        }
    }
    ToolExchange exchange;
    exchange.Offset = smallest < 0 ? -smallest : 0.0;
    exchange.Range = largest + exchange.Offset;
    if (!(exchange.Range > 0)) {
        exchange.Range = 1;
    }
    exchange.Scale = static_cast<float>(1 / exchange.Range);
    return exchange;
}

float ToolExchange::Scaled(double value) const {
    return static_cast<float>(std::clamp((value + Offset) * static_cast<double>(Scale), 0.0, 1.0));
}

FitsImage ToolExchange::ReadResult(const std::filesystem::path& path, int width, int height, std::size_t planeCount,
                                   const std::string& wrongSize) {
    const FitsImage header = FitsReader::ReadHeaderOnly(path);
    if (header.Width != width || header.Height != height || DeclaredPlanes(header) != planeCount) {
        throw RcAstroException(wrongSize);
    }
    FitsImage image = FitsReader::Read(path);
    const std::size_t planes = image.Planes.empty() ? 1 : image.Planes.size();
    if (image.Width != width || image.Height != height || planes != planeCount) {
        throw RcAstroException(wrongSize);
    }
    return image;
}

std::vector<std::span<float>> ToolExchange::PlanesOf(FitsImage& image) {
    std::vector<std::span<float>> planes;
    if (image.Planes.size() == 3) {
        planes.assign(image.Planes.begin(), image.Planes.end());
    } else {
        planes.emplace_back(image.Data);
    }
    return planes;
}

} // namespace halvorn
