/*
 * Maps a picture into the range an outside program works in and takes its result file back under
 * checks. Of finds one offset and range for all planes, and Scaled applies them sample by sample;
 * the way back is left to the caller, who multiplies by Range and subtracts Offset. On return,
 * ReadResult checks the file, PlanesOf gives views into the picture it read, and RequireWorkDone
 * compares these with what was sent. Failures the checks find are raised as RcAstroException with
 * a sentence for the user.
 */
#include "process/tools/ToolExchange.h"

#include "common/FailureReason.h"
#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "process/tools/RcAstroException.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvorn {

namespace {

// The plane count a header declares: NAXIS3 for a cube, else 1.
std::size_t DeclaredPlanes(const FitsImage& header) {
    // A missing or unreadable NAXIS counts as 2 and so gives one plane, whatever NAXIS3 says. In a
    // cube, an unreadable or negative NAXIS3 gives 0, which matches no picture that has planes.
    const std::optional<int> axes = ParseInvariantInt(header.Get({"NAXIS"}).value_or("2"));
    const std::optional<int> depth = ParseInvariantInt(header.Get({"NAXIS3"}).value_or("1"));
    if (axes.value_or(2) < 3) {
        return 1;
    }
    return static_cast<std::size_t>(std::max(0, depth.value_or(0)));
}

} // namespace

ToolExchange ToolExchange::Of(std::span<const std::span<const float>> planes, double referencePeak) {
    // Starting at 0 keeps the offset at 0 for pictures without negative values. Samples from -0.2
    // to 1.0 with no reference peak give Offset 0.2 and Range 1.2, so 0.4 is sent as 0.6 / 1.2 =
    // 0.5.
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
    // Planes that are all zero or hold no finite sample reach this when there is no reference
    // peak; a Range of 1 avoids the division by zero below.
    if (!(exchange.Range > 0)) {
        exchange.Range = 1;
    }
    exchange.Scale = static_cast<float>(1 / exchange.Range);
    return exchange;
}

float ToolExchange::Scaled(double value) const {
    // Scale is rounded to single precision, so the largest value can land slightly above 1; the
    // clamp takes that off, along with values outside the measured span.
    return static_cast<float>(std::clamp((value + Offset) * static_cast<double>(Scale), 0.0, 1.0));
}

FitsImage ToolExchange::ReadResult(const std::filesystem::path& path, int width, int height, std::size_t planeCount,
                                   std::string_view tool, std::string_view what, const std::string& wrongSize) {
    std::error_code missing;
    // With an error code given, a path that cannot be examined counts as missing and does not
    // throw.
    if (!std::filesystem::is_regular_file(path, missing)) {
        throw RcAstroException(fmt::format("{} finished without writing its {}. Check in Settings that the program "
                                           "chosen for it is {} and that it runs on its own, then try again.",
                                           tool, what, tool));
    }
    FitsImage image;
    try {
        // The header is checked first, so a file of another size is refused before its samples are
        // loaded.
        const FitsImage header = FitsReader::ReadHeaderOnly(path);
        if (header.Width != width || header.Height != height || DeclaredPlanes(header) != planeCount) {
            throw RcAstroException(wrongSize);
        }
        image = FitsReader::Read(path);
    } catch (const std::filesystem::filesystem_error& error) {
        throw RcAstroException(fmt::format("{}'s {} could not be read: {}.", tool, what, FailureReason(error)));
    } catch (const InvalidDataException& error) {
        throw RcAstroException(fmt::format("{} gave back a {} that cannot be read ({}). Check that {} is up to "
                                           "date, then try again.",
                                           tool, what, FailureReason(error), tool));
    } catch (const NotSupportedException& error) {
        throw RcAstroException(fmt::format("{} gave back a {} that cannot be read ({}). Check that {} is up to "
                                           "date, then try again.",
                                           tool, what, FailureReason(error), tool));
    }
    // An empty Planes list stands for a single plane, held in Data.
    const std::size_t planes = image.Planes.empty() ? 1 : image.Planes.size();
    if (image.Width != width || image.Height != height || planes != planeCount) {
        throw RcAstroException(wrongSize);
    }
    return image;
}

void ToolExchange::RequireWorkDone(std::span<const std::span<float>> got,
                                   std::span<const std::span<const float>> sent, std::string_view tool,
                                   std::string_view what) {
    // One finite sample in any plane is enough to pass.
    const bool anyNumber = std::any_of(got.begin(), got.end(), [](std::span<const float> plane) {
        return std::any_of(plane.begin(), plane.end(), [](float value) { return std::isfinite(value); });
    });
    if (!anyNumber) {
        throw RcAstroException(fmt::format("{} gave back a {} without any values (every sample is not a number). "
                                           "Check that {} is up to date, then try again.",
                                           tool, what, tool));
    }
    // Compares bits, not numbers: NaNs with equal bits match, while 0 and -0 differ.
    const auto same = [](std::span<const float> a, std::span<const float> b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
    };
    // The refusal needs every plane to be identical; one changed plane counts as work done. An
    // empty sent list or another plane count skips the comparison.
    if (!sent.empty() && sent.size() == got.size() &&
        std::equal(got.begin(), got.end(), sent.begin(), [&](std::span<const float> a, std::span<const float> b) {
            return same(a, b);
        })) {
        throw RcAstroException(fmt::format("{} gave back the picture it was sent, unchanged. Check in Settings that "
                                           "the program chosen for it is {}, then try again.",
                                           tool, tool));
    }
}

// The spans point into the image, which must outlive them and keep its buffers. Any plane count
// other than three gives Data alone.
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
