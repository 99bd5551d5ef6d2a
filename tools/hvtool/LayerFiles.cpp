/*
 * Carries pictures between FITS files and the float planes an EditLayer is built from, copying on
 * the way in and only viewing the caller's planes on the way out.
 */
#include "LayerFiles.h"

#include "common/PartFile.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"

#include <filesystem>
#include <span>
#include <vector>

namespace halvorn::hvtool {

LayerPlanes ReadLayerPlanes(const std::string& path) {
    const FitsImage image = FitsReader::Read(path);
    LayerPlanes result{{}, image.Width, image.Height};
    if (!image.Planes.empty()) {
        for (const FloatBuffer& plane : image.Planes) {
            result.Planes.emplace_back(plane.begin(), plane.end());
        }
    } else {
        // An image with no separate planes has its pixels taken from Data, which becomes the
        // single plane.
        result.Planes.emplace_back(image.Data.begin(), image.Data.end());
    }
    return result;
}

void WriteLayerPlanes(const std::string& path, const EditLayer::PlaneList& planes, int width, int height) {
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    WriteThroughPart(path,
                     [&](const std::filesystem::path& part) { FitsWriter::WritePlanes(part, spans, width, height); });
}

} // namespace halvorn::hvtool
