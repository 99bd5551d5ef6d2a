#pragma once

#include "display/Stretch.h"
#include "pictures/PreviewImage.h"
#include "workflow/graph/NodeRun.h"

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// The steps the review sessions share: how far a picture is reduced for a whole-picture review, the reduction,
// the curve both pictures of a review are stretched with, the rendering of planes with it, and the middle window
// the slow outside tools are run on.
namespace Reviews {

// Width a reduced review works on at most, pixels.
constexpr int ReducedWidth = 1200;
// Side of the outside tools' review window at most, pixels.
constexpr int ToolWindowSide = 768;

struct Reduced {
    std::vector<float> Plane;
    int Width = 0;
    int Height = 0;
};

// Every plane of a picture reduced by one factor.
struct ReducedPlanes {
    std::vector<std::vector<float>> Planes;
    int Width = 0;
    int Height = 0;
};

struct Rendered {
    PreviewImage Picture;
    Stretch::Curve Curve;
};

// A window of a picture: the left column and the row of its first sample, and its size, pixels.
struct Window {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const Window&) const = default;
    std::string ToString() const;
};

// The review's main input, "in"; InvalidOperation "The review has no input picture." without it.
const WorkPicture& InputPicture(const PictureMap& inputs);

// max(1, ceil(width / 1200)).
int ReductionFactor(int width);

// floor(width / f) x floor(height / f) means of the finite, non-zero values of each f x f block (0 when there are
// none); leftover columns and rows are dropped. Rows are done in parallel.
Reduced Reduce(std::span<const float> plane, int width, int height, int factor);

// Each plane reduced as Reduce does.
ReducedPlanes ReduceAll(const std::vector<std::vector<float>>& planes, int width, int height, int factor);

// The planes rendered as a picture with the curve, or with a curve fitted to them when none is given; the curve
// used comes back with it.
Rendered Picture(const std::vector<std::vector<float>>& planes, int width, int height,
                 const std::optional<Stretch::Curve>& curve);

// The curve a review stretches both its pictures with: the one the workflow's thumbnail fits to the full-size
// planes.
Stretch::Curve BeforeCurve(const std::vector<std::vector<float>>& planes, int width, int height);

// The middle min(width, 768) x min(height, 768) pixels.
Window ToolWindow(int width, int height);

// "The whole picture at reduced size (W × H)."
std::string ReducedDescription(int width, int height);

// Held for the length of one render of a session whose prepared plan must not serve two renders at once: a second
// render while the first runs is refused with InvalidOperation(busyMessage) rather than let them interleave.
class OneRenderAtATime {
public:
    OneRenderAtATime(std::atomic<bool>& rendering, const std::string& busyMessage);
    ~OneRenderAtATime() { m_rendering = false; }
    OneRenderAtATime(const OneRenderAtATime&) = delete;
    OneRenderAtATime& operator=(const OneRenderAtATime&) = delete;

private:
    std::atomic<bool>& m_rendering;
};

} // namespace Reviews
} // namespace halvorn
