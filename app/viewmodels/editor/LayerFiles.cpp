/*
 * Names, scales and writes the files of a picture layer and its stars layer. For derives both
 * paths and the format from one chosen path, ScaleOf finds one divisor for the pair, and Write
 * stores one layer at a time. Passing the same scale to both Write calls keeps the brightness of
 * the two files comparable.
 */
#include "viewmodels/editor/LayerFiles.h"

#include "common/AsciiCase.h"
#include "common/InvariantNumber.h"
#include "common/PartFile.h"
#include "edit/TiffWriter.h"
#include "pictures/FitsWriter.h"
#include "pictures/TiffReader.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace halvorn::app {

namespace {

constexpr std::string_view StarlessEnding = "_starless";

bool IsFitsName(const std::filesystem::path& path) {
    const std::string extension = ToAsciiLower(path.extension().string());
    return extension == ".fits" || extension == ".fit" || extension == ".fts";
}

// Takes the largest value so far, so that ScaleOf can carry the picture's result on into the
// stars.
double LargestFinite(const EditLayer& layer, double largest) {
    for (const auto& plane : layer.Planes()) {
        for (const float sample : plane) {
            if (std::isfinite(sample) && sample > largest) {
                largest = sample;
            }
        }
    }
    return largest;
}

} // namespace

LayerFiles::Paths LayerFiles::For(const std::filesystem::path& chosen) {
    Paths paths{.Picture = chosen, .Stars = {}, .Tiff = TiffReader::IsTiff(chosen)};
    if (!paths.Tiff && !IsFitsName(chosen)) {
        // Appended rather than replacing an extension, so "m31.v2" becomes "m31.v2.fits" and keeps
        // its whole name.
        paths.Picture += ".fits";
    }
    std::string stem = paths.Picture.stem().string();
    // The length test keeps the subtraction from wrapping on short names. Case is ignored:
    // "M31_Starless.fits" and "M31.fits" both lead to "M31_stars.fits".
    if (stem.size() >= StarlessEnding.size() &&
        ToAsciiLower(stem.substr(stem.size() - StarlessEnding.size())) == StarlessEnding) {
        stem.resize(stem.size() - StarlessEnding.size());
    }
    paths.Stars = paths.Picture.parent_path() / (stem + "_stars" + paths.Picture.extension().string());
    return paths;
}

double LayerFiles::ScaleOf(const EditLayer& picture, const EditLayer* stars) {
    double largest = LargestFinite(picture, 0);
    if (stars) {
        largest = LargestFinite(*stars, largest);
    }
    // The scale is never below 1, so Write can't divide by zero and dim layers aren't brightened:
    // a largest sample of 0.8 gives 1, and 3.2 gives 3.2.
    return largest > 1 ? largest : 1.0;
}

std::string LayerFiles::ScaleText(double scale) {
    return FormatRoundTrip(scale);
}

void LayerFiles::Write(const std::filesystem::path& path, const EditLayer& layer, double scale, bool tiff) {
    // At a scale of 1 the layer's own planes go to the writer; otherwise scaled copies.
    EditLayer::PlaneList scaled;
    if (scale != 1) {
        for (const auto& plane : layer.Planes()) {
            std::vector<float>& out = scaled.emplace_back(plane.size());
            std::transform(plane.begin(), plane.end(), out.begin(), [scale](float sample) {
                return std::isfinite(sample) ? static_cast<float>(static_cast<double>(sample) / scale) : 0.0f;
            });
        }
    }
    const EditLayer::PlaneList& planes = scale != 1 ? scaled : layer.Planes();
    WriteThroughPart(path, [&](const std::filesystem::path& part) {
        if (tiff) {
            TiffWriter::WriteFloat(part, planes, layer.Width(), layer.Height());
            return;
        }
        // The spans only view the planes, which outlive the write.
        std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        // XKSCALE records the divisor, so a reader can multiply the linear values back: 1.6 at a
        // scale of 3.2 is stored as 0.5.
        const FitsWriter::Cards cards{{"ROWORDER", "BOTTOM-UP"}, {"XKSCALE", ScaleText(scale)}};
        FitsWriter::WritePlanes(part, spans, layer.Width(), layer.Height(), &cards);
    });
}

} // namespace halvorn::app
