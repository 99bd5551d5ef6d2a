#include "edit/EditLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn {

namespace {

// About this many luminances are sampled to find what "dark" means in this picture.
constexpr double GridSamples = 40000;
// Fewer positive samples than this: the picture is too empty to judge, and is kept whole.
constexpr std::size_t MinimumSamples = 32;
// A border row or column is searched for at most this fraction of the side in.
constexpr int SearchFraction = 6;
// Rows and columns moved further in past a found border.
constexpr int SafetyMargin = 2;
// The smallest side of a found rectangle.
constexpr int MinimumSide = 64;
// At most this many samples are tested along one row or column.
constexpr int ScanSamples = 512;

struct Scanner {
    const EditLayer::PlaneList& Planes;
    int Width;
    int Height;
    float Threshold;

    bool Dark(int x, int topDownY) const {
        const float value = EditLayer::Luminance(Planes, static_cast<std::int64_t>(Height - 1 - topDownY) * Width + x);
        return !std::isfinite(value) || !(value > Threshold);
    }

    bool Clean(int samples, int dark) const { return samples > 0 && dark <= std::max(1, samples / 80); }

    bool RowClean(int t) const {
        const int margin = Width / 12;
        const int step = std::max(1, (Width - 2 * margin) / ScanSamples);
        int samples = 0;
        int dark = 0;
        for (int x = margin; x < Width - margin; x += step) {
            ++samples;
            dark += Dark(x, t);
        }
        return Clean(samples, dark);
    }

    bool ColumnClean(int x, int top, int bottom) const {
        const int step = std::max(1, (bottom - top + 1) / ScanSamples);
        int samples = 0;
        int dark = 0;
        for (int t = top; t <= bottom; t += step) {
            ++samples;
            dark += Dark(x, t);
        }
        return Clean(samples, dark);
    }
};

} // namespace

AutoCropBounds EditLayer::FindAutoCropBounds(const PlaneList& planes, int width, int height) {
    const AutoCropBounds whole{0, 0, width, height};
    const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(width) * height / GridSamples)));
    const int rowMargin = std::max(height / 16, 4);
    const int columnMargin = std::max(width / 16, 4);
    std::vector<float> samples;
    samples.reserve(41000);
    for (int row = rowMargin; row < height - rowMargin; row += step) {
        for (int column = columnMargin; column < width - columnMargin; column += step) {
            const float value = Luminance(planes, static_cast<std::int64_t>(row) * width + column);
            if (std::isfinite(value) && value > 0) {
                samples.push_back(value);
            }
        }
    }
    if (samples.size() < MinimumSamples) {
        return whole;
    }
    std::sort(samples.begin(), samples.end());
    const Scanner scan{planes, width, height,
                       0.2f * samples[static_cast<std::size_t>(static_cast<double>(samples.size()) * 0.02)]};

    const int rowReach = height / SearchFraction;
    int top = rowReach;
    for (int t = 0; t < rowReach; ++t) {
        if (scan.RowClean(t)) {
            top = t;
            break;
        }
    }
    int bottom = height - 1 - rowReach;
    for (int t = height - 1; t > height - 1 - rowReach; --t) {
        if (scan.RowClean(t)) {
            bottom = t;
            break;
        }
    }
    const int columnReach = width / SearchFraction;
    int left = columnReach;
    for (int x = 0; x < columnReach; ++x) {
        if (scan.ColumnClean(x, top, bottom)) {
            left = x;
            break;
        }
    }
    int right = width - 1 - columnReach;
    for (int x = width - 1; x > width - 1 - columnReach; --x) {
        if (scan.ColumnClean(x, top, bottom)) {
            right = x;
            break;
        }
    }
    if (top > 0) {
        top = std::min(top + SafetyMargin, rowReach);
    }
    if (bottom < height - 1) {
        bottom = std::max(bottom - SafetyMargin, height - 1 - rowReach);
    }
    if (left > 0) {
        left = std::min(left + SafetyMargin, columnReach);
    }
    if (right < width - 1) {
        right = std::max(right - SafetyMargin, width - 1 - columnReach);
    }
    return AutoCropBounds{left, top, std::max(MinimumSide, right - left + 1), std::max(MinimumSide, bottom - top + 1)};
}

} // namespace halvorn
