/*
 * Reads a finished stack without changing it: counts its used frames, finds the rectangle enough
 * of them cover, compares and prints. For the rectangle, the used-frame count sets how many frames
 * a pixel needs, sampled rows and columns are judged against that, and the outermost good ones
 * become the edges.
 */
#include "stackrecords/StackResult.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace halvorn {

namespace {

constexpr int SampleStep = 4;
constexpr double AllowedShortFraction = 0.02;

} // namespace

std::string StackResult::Region::ToString() const {
    return fmt::format("Region {{ X = {}, Y = {}, Width = {}, Height = {} }}", X, Y, Width, Height);
}

int StackResult::UsedFrames() const {
    return static_cast<int>(std::count_if(Frames.begin(), Frames.end(), [](const auto& frame) { return frame.Used; }));
}

// Rows and columns are judged separately, each over the full width or height, so a pixel in a
// corner of the region can still have fewer frames than asked.
std::optional<StackResult::Region> StackResult::WellCoveredRegion(double fraction) const {
    // A coverage array shorter than the picture counts as absent, since the sampling below would
    // read past its end.
    if (!Coverage || Width <= 0 || Height <= 0 ||
        Coverage->size() < static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) {
        return std::nullopt;
    }
    // Rounding up keeps the fraction a minimum: 10 used frames at 0.75 give 7.5, so a pixel needs
    // 8. The cap comes before the cast because converting a double beyond int's range is
    // undefined.
    const double wanted = std::ceil(UsedFrames() * fraction);
    const int need = wanted >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(wanted);
    const std::uint8_t* coverage = Coverage->data();
    const auto covered = [&](int x, int y) {
        return coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + x] >= need;
    };
    const auto rowOk = [&](int r) {
        int shortCount = 0;
        for (int c = 0; c < Width; c += SampleStep) {
            shortCount += covered(c, r) ? 0 : 1;
        }
        // A width of 4000 allows 20 short samples (1000 x 0.02); below 200 the product stays under
        // 1, so a single short sample fails the row.
        return shortCount <= (Width / SampleStep) * AllowedShortFraction;
    };
    const auto colOk = [&](int c) {
        int shortCount = 0;
        for (int r = 0; r < Height; r += SampleStep) {
            shortCount += covered(c, r) ? 0 : 1;
        }
        return shortCount <= (Height / SampleStep) * AllowedShortFraction;
    };
    // The first good line from the start, and the last from the end; none when no line is good at all.
    const auto span = [](int count, const auto& ok) -> std::optional<std::pair<int, int>> {
        int first = 0;
        while (first < count && !ok(first)) {
            ++first;
        }
        if (first == count) {
            return std::nullopt;
        }
        int last = count - 1;
        // Ends at first at the latest, which is known to be good, so a single good line gives a
        // span of one.
        while (last > first && !ok(last)) {
            --last;
        }
        return std::pair{first, last};
    };
    const auto rows = span(Height, rowOk);
    const auto columns = rows ? span(Width, colOk) : std::nullopt;
    if (!rows || !columns) {
        return std::nullopt;
    }
    // Both ends belong to the region, hence the + 1: columns 10 to 19 are 10 wide.
    return Region{.X = columns->first,
                  .Y = rows->first,
                  .Width = columns->second - columns->first + 1,
                  .Height = rows->second - rows->first + 1};
}

bool StackResult::operator==(const StackResult& other) const {
    return Data == other.Data && Planes == other.Planes && Layout == other.Layout &&
           SameValue(ChannelGains, other.ChannelGains) && SameValue(PlaneSky, other.PlaneSky) && Width == other.Width &&
           Height == other.Height && Coverage == other.Coverage && Frames == other.Frames && Notes == other.Notes &&
           Timings == other.Timings && Transfers == other.Transfers && SameValue(ReferenceNoise, other.ReferenceNoise) &&
           SameValue(ReferenceSky, other.ReferenceSky) && BilinearColour == other.BilinearColour &&
           StackedOn == other.StackedOn && GpuRefusal == other.GpuRefusal;
}

std::string StackResult::ToString() const {
    return fmt::format(
        "StackResult {{ Data = {}, Planes = {}, Layout = {}, ChannelGains = [{}], PlaneSky = [{}], "
        "Width = {}, Height = {}, Coverage = {}, Frames = {}, Notes = {}, Timings = {}, "
        "ReferenceNoise = {}, ReferenceSky = {}, BilinearColour = {}, StackedOn = {}, GpuRefusal = {} }}",
        Data ? "plane" : "none", Planes ? fmt::format("{} planes", Planes->size()) : "none",
        Layout ? Layout->ToString() : "none", fmt::join(ChannelGains, ", "), fmt::join(PlaneSky, ", "), Width, Height,
        Coverage ? "counts" : "none", Frames.size(), Notes.size(), Timings.size(), ReferenceNoise, ReferenceSky,
        BilinearColour, StackedOn == Device::Gpu ? "gpu" : "cpu", GpuRefusal.value_or("none"));
}

} // namespace halvorn
