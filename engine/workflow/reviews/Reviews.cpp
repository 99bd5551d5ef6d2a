/*
 * Holds the arithmetic and drawing that the review sessions build on. A session typically finds
 * its input, picks a reduction factor, averages the planes down in blocks, fits a curve to the
 * full planes and draws the reduced ones with it. The functions keep no state between calls;
 * OneRenderAtATime works on a flag owned by its caller.
 */
#include "workflow/reviews/Reviews.h"

#include "common/OperationErrors.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace halvorn::Reviews {
namespace {

constexpr int ThumbnailPreviewSize = 480;
constexpr int SmallestPreviewSize = 64;

} // namespace

std::string Window::ToString() const {
    return fmt::format("Window {{ X = {}, Y = {}, Width = {}, Height = {} }}", X, Y, Width, Height);
}

const WorkPicture& InputPicture(const PictureMap& inputs) {
    const auto in = inputs.find("in");
    // A missing entry and a null one are treated alike, so callers get a reference they can use
    // directly.
    if (in == inputs.end() || !in->second) {
        throw InvalidOperation("The review has no input picture.");
    }
    return *in->second;
}

int ReductionFactor(int width) {
    // Integer division rounded up: 3000 gives 4199 / 1200 = 3 and a result 1000 wide, while 1201
    // gives 2 and a result 600 wide. The max keeps the factor at 1 for width 0, so callers can
    // divide by it.
    return std::max(1, (width + ReducedWidth - 1) / ReducedWidth);
}

Reduced Reduce(std::span<const float> plane, int width, int height, int factor) {
    Reduced reduced{.Plane = {}, .Width = width / factor, .Height = height / factor};
    reduced.Plane.assign(static_cast<std::size_t>(reduced.Width) * reduced.Height, 0.0f);
    // Each output row is written by one task alone, so the rows need no lock.
    tbb::parallel_for(tbb::blocked_range<int>(0, reduced.Height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y) {
            for (int x = 0; x < reduced.Width; ++x) {
                double sum = 0;
                int count = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    // Widened before the multiplication by width, so the offset into a large
                    // picture does not overflow int.
                    const std::size_t row = static_cast<std::size_t>(y * factor + dy) * width;
                    for (int dx = 0; dx < factor; ++dx) {
                        const float value = plane[row + x * factor + dx];
                        // One NaN would spoil the whole sum, and zeros would drag the mean down.
                        // With factor 2, a block of 0, NaN, 0.2 and 0.4 gives 0.3.
                        if (std::isfinite(value) && value != 0.0f) {
                            sum += value;
                            ++count;
                        }
                    }
                }
                reduced.Plane[static_cast<std::size_t>(y) * reduced.Width + x] =
                    count == 0 ? 0.0f : static_cast<float>(sum / count);
            }
        }
    });
    return reduced;
}

ReducedPlanes ReduceAll(const std::vector<std::vector<float>>& planes, int width, int height, int factor) {
    ReducedPlanes reduced{.Planes = {}, .Width = width / factor, .Height = height / factor};
    for (const auto& plane : planes) {
        reduced.Planes.push_back(Reduce(plane, width, height, factor).Plane);
    }
    return reduced;
}

Rendered Picture(const std::vector<std::vector<float>>& planes, int width, int height,
                 const std::optional<Stretch::Curve>& curve) {
    // The preview size follows the picture's width but does not go below 64.
    auto layer = std::make_shared<EditLayer>(planes, width, height, std::max(SmallestPreviewSize, width), false);
    Rendered rendered;
    rendered.Picture = EditPipeline::Thumbnail(layer, false, curve, rendered.Curve);
    return rendered;
}

Stretch::Curve BeforeCurve(const std::vector<std::vector<float>>& planes, int width, int height) {
    auto layer = std::make_shared<EditLayer>(planes, width, height, ThumbnailPreviewSize, false);
    Stretch::Curve used;
    // The thumbnail itself is discarded; the call is made for the curve it writes to used.
    EditPipeline::Thumbnail(layer, false, std::nullopt, used);
    return used;
}

Window ToolWindow(int width, int height) {
    const int windowWidth = std::min(width, ToolWindowSide);
    const int windowHeight = std::min(height, ToolWindowSide);
    // A 1000 x 500 picture gives a window of 768 x 500 at X = 116, Y = 0.
    return Window{.X = (width - windowWidth) / 2,
                  .Y = (height - windowHeight) / 2,
                  .Width = windowWidth,
                  .Height = windowHeight};
}

std::string ReducedDescription(int width, int height) {
    return fmt::format("The whole picture at reduced size ({} × {}).", width, height);
}

OneRenderAtATime::OneRenderAtATime(std::atomic<bool>& rendering, const std::string& busyMessage)
    : m_rendering(rendering) {
    // The exchange tests and sets the flag in one step, so two threads cannot both enter. When it
    // throws, the object was not constructed and its destructor does not run, which leaves the
    // flag set for the render that holds it.
    if (m_rendering.exchange(true)) {
        throw InvalidOperation(busyMessage);
    }
}

} // namespace halvorn::Reviews
