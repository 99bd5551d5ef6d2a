/*
 * Makes the detail crops of a finished stack again for a newly chosen area. Run first checks that
 * the area lies on the stack, then loads calibration masters if there are any, has the running
 * crops computed from the frames, and at last cuts the final crop out of the stack file. The two
 * results are independent: a stack file that is gone leaves Final empty while Crops are still
 * delivered.
 */
#include "viewmodels/buildup/BuildUpRemake.h"

#include "pictures/FitsReader.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/buildup/BuildUpRegion.h"
#include "stacking/buildup/HalfFloat.h"

#include <filesystem>

namespace halvorn::app {
namespace {

std::optional<std::filesystem::path> PathOf(const std::optional<std::string>& path) {
    return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
}

// The sums are made in 64 bits, so a large X plus Width cannot overflow int and pass as small. An
// area touching the right or bottom edge still counts as inside.
bool Inside(const StackResult::Region& area, int width, int height) {
    return area.Width > 0 && area.Height > 0 && area.X >= 0 && area.Y >= 0 &&
           static_cast<std::int64_t>(area.X) + area.Width <= width &&
           static_cast<std::int64_t>(area.Y) + area.Height <= height;
}

} // namespace

BuildUpRemake::Remade BuildUpRemake::Run(const Inputs& inputs, const StackResult::Region& area,
                                         std::stop_token stop) {
    Remade remade;
    // Fits is still false here, which tells the caller that nothing was tried.
    if (inputs.Frames.empty() || !Inside(area, inputs.StackWidth, inputs.StackHeight)) {
        return remade;
    }
    remade.Fits = true;
    std::optional<CalibrationMasters> masters;
    if (inputs.Masters.HasAny()) {
        // The masters are brought to the lights' units, as the stack brought them.
        const SampleRange units = CalibrationMasters::RangeOf(FitsReader::Read(inputs.Frames.front().Path));
        masters = CalibrationMasters::Load(PathOf(inputs.Masters.Dark), PathOf(inputs.Masters.Bias),
                                           PathOf(inputs.Masters.Flat), inputs.Masters.Exposure,
                                           PathOf(inputs.Masters.DarkFlat), units);
    }
    // The window holds a bare pointer to the local masters, so they have to live until Crops
    // returns. Null means that no calibration is set.
    const BuildUpRegion::Window window{.Masters = masters ? &*masters : nullptr,
                                       .Layout = inputs.Layout,
                                       .X = area.X,
                                       .Y = area.Y,
                                       .Width = area.Width,
                                       .Height = area.Height,
                                       .StackHeight = inputs.StackHeight,
                                       .Skies = inputs.Skies,
                                       .Bilinear = inputs.Bilinear};
    remade.Crops = BuildUpRegion::Crops(inputs.Frames, window, {}, stop);
    remade.Final = FinalCrop(inputs.StackFile, area, inputs.Skies);
    return remade;
}

std::optional<std::vector<std::uint16_t>> BuildUpRemake::FinalCrop(const std::string& path,
                                                                   const StackResult::Region& area,
                                                                   const std::vector<double>& skies) {
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const FitsImage image = FitsReader::Read(path);
    // Tested against the file's own size, which need not be the stack size that Run checked; the
    // row and column sums below rely on it.
    if (!Inside(area, image.Width, image.Height)) {
        return std::nullopt;
    }
    std::vector<const FloatBuffer*> planes;
    for (const FloatBuffer& plane : image.Planes) {
        planes.push_back(&plane);
    }
    // An image without separate planes is read as a single one from Data.
    if (planes.empty()) {
        planes.push_back(&image.Data);
    }
    const auto width = static_cast<std::size_t>(area.Width);
    const auto height = static_cast<std::size_t>(area.Height);
    const auto fileWidth = static_cast<std::size_t>(image.Width);
    std::vector<std::uint16_t> crop(planes.size() * width * height);
    for (std::size_t p = 0; p < planes.size(); ++p) {
        const FloatBuffer& plane = *planes[p];
        // A plane with fewer values than the picture's size calls for would be read past its end,
        // so the whole crop is given up.
        if (plane.size() < fileWidth * static_cast<std::size_t>(image.Height)) {
            return std::nullopt;
        }
        const double sky = p < skies.size() ? skies[p] : 0.0;
        for (std::size_t j = 0; j < height; ++j) {
            // The file's rows run from the bottom and the area's from the top: with 100 rows and Y
            // = 10, the first crop row is file row 89.
            const std::size_t row = static_cast<std::size_t>(image.Height) - j - static_cast<std::size_t>(area.Y) - 1;
            for (std::size_t i = 0; i < width; ++i) {
                const float value = plane[row * fileWidth + static_cast<std::size_t>(area.X) + i];
                const double linear = value == 0.0F ? sky : value;
                // Half floats end at 65504, so 65535 would not fit, while its quarter does.
                crop[p * width * height + j * width + i] = HalfFloat::FromFloat(static_cast<float>(linear * 0.25));
            }
        }
    }
    return crop;
}

} // namespace halvorn::app
