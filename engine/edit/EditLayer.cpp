/*
 * Builds picture layers from full-resolution planes and keeps a reduced preview and a luminance
 * peak beside them. Planes are stored bottom-up and previews top-down, so the code that relates
 * them flips rows. A new layer goes through BinAndMeasure, which averages blocks and seeks the
 * peak in one pass; layers made on a known grid only bin and take over a peak. BinOne defines what
 * a preview sample is, and the vectorised row path has to match it exactly, because Rebin
 * refreshes parts of a preview with BinOne. Transforms leave the layer alone and return new ones.
 */
#include "edit/EditLayer.h"

#include "common/FloatLanes.h"
#include "common/InvariantNumber.h"
#include "common/SameValue.h"
#include "edit/SaturatingInt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

namespace halvorn {

namespace {

// A sample is data in a stars layer when it is at least 0, in a picture layer when it is not 0.
bool Counts(float value, bool isStars) {
    return std::isfinite(value) && (isStars ? value >= 0 : value != 0);
}

constexpr int BlockLanes = 4;
constexpr int PeakLanes = 8;
// The bits of a float's magnitude, and those of infinity: a float is finite when its magnitude bits are fewer.
constexpr std::int32_t MagnitudeBits = 0x7fffffff;
constexpr std::int32_t InfinityBits = 0x7f800000;

// Adds one full-resolution row to the sums and counts of the preview blocks across it (previewWidth blocks of
// `bin` samples): each block takes its samples in column order, as BinOne does, so the sums are BinOne's to the
// bit. Four blocks at a time, one lane each; compiled for AVX2 and for any x86-64, the copy chosen when the program
// loads.
[[gnu::target_clones("avx2", "default")]] void AddRowToBlocks(const float* values, int bin, int previewWidth,
                                                              bool isStars, double* sums, int* counts) {
    int px = 0;
    // Runs while four whole blocks remain: a preview 10 wide takes blocks 0 to 7 here and leaves 8
    // and 9 to the loop below.
    for (; px + BlockLanes <= previewWidth; px += BlockLanes) {
        const float* first = values + static_cast<std::size_t>(px) * bin;
        Doubles4 sum;
        Ints4 count;
        // Copied with memcpy because the arrays need not be aligned for a vector type.
        std::memcpy(&sum, sums + px, sizeof sum);
        std::memcpy(&count, counts + px, sizeof count);
        for (int k = 0; k < bin; ++k) {
            // Each lane holds the same position k of four neighbouring blocks. With bin 3, px 0
            // and k 1 these are samples 1, 4, 7 and 10.
            const Floats4 value = {first[k], first[k + bin], first[k + 2 * bin], first[k + 3 * bin]};
            // The test is made on the bits as integers: infinity equals the limit and NaN lies
            // above it, so both fail. A true lane is -1, all bits set, and can serve as a mask.
            const Ints4 finite = (reinterpret_cast<Ints4>(value) & MagnitudeBits) < InfinityBits;
            const Ints4 counted = finite & (isStars ? value >= 0.0f : value != 0.0f);
            // Lanes that don't count add 0, and the rest are widened to double before adding, as
            // in BinOne.
            sum = sum +
                  (__builtin_convertvector(counted, Longs4) ? __builtin_convertvector(value, Doubles4) : Doubles4{});
            // A counted lane is -1, so subtracting it adds one.
            count = count - counted;
        }
        std::memcpy(sums + px, &sum, sizeof sum);
        std::memcpy(counts + px, &count, sizeof count);
    }
    for (; px < previewWidth; ++px) {
        // The same rule one sample at a time, for the up to three blocks that don't fill the
        // lanes.
        for (int k = px * bin; k < (px + 1) * bin; ++k) {
            const bool counted = Counts(values[k], isStars);
            sums[px] += counted ? values[k] : 0.0f;
            counts[px] += counted;
        }
    }
}

// The largest finite luminance of samples first ... end - 1 of one plane or three, or peak when it is larger.
// The largest value does not depend on the order it is sought in, so eight lanes look at once; compiled for AVX2
// and for any x86-64.
[[gnu::target_clones("avx2", "default")]] double LuminancePeak(const EditLayer::PlaneList& planes, std::int64_t first,
                                                               std::int64_t end, double peak) {
    const bool colour = planes.size() == 3;
    const float* red = planes[0].data();
    const float* green = colour ? planes[1].data() : nullptr;
    const float* blue = colour ? planes[2].data() : nullptr;
    // Starting at minus infinity means that lanes which never see a finite value cannot raise the
    // peak.
    Floats8 largest = Floats8{} - std::numeric_limits<float>::infinity();
    std::int64_t i = first;
    for (; i + PeakLanes <= end; i += PeakLanes) {
        const Floats8 value =
            colour ? 0.2126f * *FloatsAt(red + i) + 0.7152f * *FloatsAt(green + i) + 0.0722f * *FloatsAt(blue + i)
                   : *FloatsAt(red + i);
        const Ints8 finite = (reinterpret_cast<Ints8>(value) & MagnitudeBits) < InfinityBits;
        // A lane is replaced only by a finite, larger value, so an overflowed or NaN luminance is
        // passed over.
        largest = (finite & (value > largest)) ? value : largest;
    }
    for (int lane = 0; lane < PeakLanes; ++lane) {
        peak = std::max(peak, static_cast<double>(largest[lane]));
    }
    // The up to seven samples left over when the range is not a multiple of eight.
    for (; i < end; ++i) {
        const float value = EditLayer::Luminance(planes, i);
        if (std::isfinite(value) && value > peak) {
            peak = value;
        }
    }
    return peak;
}

// Throws before any sample is read. The binning and peak loops index the planes without checks, so
// they depend on these sizes being right.
void CheckPlanes(const EditLayer::PlaneList& planes, int width, int height) {
    if (planes.size() != 1 && planes.size() != 3) {
        throw std::invalid_argument("A layer has one plane or three.");
    }
    if (width < 1 || height < 1) {
        throw std::invalid_argument("A layer is at least one pixel wide and one high.");
    }
    // Both factors are widened first: 50000 x 50000 is 2,500,000,000, more than a 32-bit int
    // holds.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (const auto& plane : planes) {
        if (plane.size() != pixels) {
            throw std::invalid_argument("The planes are not all the layer's size.");
        }
    }
}

} // namespace

bool EditLayer::SkyStretchBaseline::operator==(const SkyStretchBaseline& other) const {
    return Sample == other.Sample && SameValue(SkyMed, other.SkyMed) && SameValue(SkySig, other.SkySig) &&
           SameValue(ChannelScale, other.ChannelScale);
}

// Only the length of the sample is printed, 0 when there is none.
std::string EditLayer::SkyStretchBaseline::ToString() const {
    return fmt::format("SkyStretchBaseline {{ Sample = float[{}], SkyMed = {}, SkySig = {}, ChannelScale = {} }}",
                       Sample ? Sample->size() : 0, FormatRoundTrip(SkyMed), FormatRoundTrip(SkySig),
                       FormatRoundTrip(ChannelScale));
}

// The counter is atomic, so layers built on different threads get different ids. Counting starts
// at 1.
std::uint64_t EditLayer::NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

EditLayer::EditLayer(PlaneList planes, int width, int height, int previewSize, bool isStars)
    : EditLayer(std::make_shared<PlaneSet>(std::move(planes)), width, height, previewSize, isStars) {}

EditLayer::EditLayer(std::shared_ptr<PlaneSet> planes, int width, int height, int previewSize, bool isStars)
    : m_planes(std::move(planes)), m_width(width), m_height(height), m_isStars(isStars), m_id(NextId()) {
    // The check has to come first, since the bin, the preview size and the pass over the samples
    // all rely on a valid width, height and plane size.
    CheckPlanes(m_planes->Planes, width, height);
    m_bin = PreviewBin(width, previewSize);
    // Whole-number division drops an incomplete block at the right and bottom edges. A width of
    // 3100 with bin 4 gives 775 blocks, and 1001 with bin 2 gives 500, leaving out one column.
    m_previewWidth = width / m_bin;
    m_previewHeight = height / m_bin;
    BinAndMeasure();
}

// Takes the grid and the peak as given, without CheckPlanes or a peak search. Callers must pass a
// grid that fits inside the planes, as WithStarsBinning does by clamping and AtPreviewSize by
// checking.
EditLayer::EditLayer(std::shared_ptr<PlaneSet> planes, int width, int height, Grid grid, bool isStars, double peak)
    : m_planes(std::move(planes)), m_peak(peak), m_width(width), m_height(height), m_previewWidth(grid.PreviewWidth),
      m_previewHeight(grid.PreviewHeight), m_bin(grid.Bin), m_isStars(isStars), m_id(NextId()) {
    m_previewPlanes = Bin(m_planes->Planes, width, height, m_bin, m_previewWidth, m_previewHeight, isStars);
}

// The full planes are copied into a PlaneSet of their own, so changing one layer's samples does
// not change the other's. The preview and peak are taken over without binning again, but the copy
// gets a new id.
EditLayer::EditLayer(const EditLayer& other)
    : m_planes(std::make_shared<PlaneSet>(other.m_planes->Planes)), m_previewPlanes(other.m_previewPlanes),
      m_peak(other.m_peak), m_width(other.m_width), m_height(other.m_height), m_previewWidth(other.m_previewWidth),
      m_previewHeight(other.m_previewHeight), m_bin(other.m_bin), m_isStars(other.m_isStars), m_id(NextId()) {
    PreserveSkyFrom(other);
}

// The correction mark is only ever set here, not cleared, while the baseline is replaced even when
// the other layer has none. The mark sits in the PlaneSet, so layers that share one share the mark
// too.
EditLayer& EditLayer::PreserveSkyFrom(const EditLayer& other) {
    if (other.SkyNeutralized()) {
        m_planes->Corrected.exchange(1);
    }
    m_skyBaseline = other.m_skyBaseline;
    return *this;
}

// The result shares the PlaneSet instead of copying it, and is always a stars layer, so zeros now
// count in the block means. The peak is carried over because the planes are the same.
EditLayer EditLayer::WithStarsBinning(const EditLayer& layer, int bin, int previewWidth, int previewHeight) {
    // The preview grid must fit inside the full planes, or a preview block would read outside them.
    const int safeBin = std::max(1, bin);
    // For a layer 1000 wide and bin 3, a requested preview width of 400 is cut to 333, since 400
    // blocks would need 1200 columns.
    const Grid grid{.Bin = safeBin,
                    .PreviewWidth = std::clamp(previewWidth, 0, layer.m_width / safeBin),
                    .PreviewHeight = std::clamp(previewHeight, 0, layer.m_height / safeBin)};
    return EditLayer(layer.m_planes, layer.m_width, layer.m_height, grid, true, layer.m_peak);
}

// Rounding up keeps the preview within the requested width: 3100 for a preview of 1000 gives bin 4
// and 775 pixels, where rounding down would give 1033. A picture narrower than the preview gets
// bin 1 and is not enlarged.
int EditLayer::PreviewBin(int width, int previewSize) {
    return std::max(1, SaturatingInt(std::ceil(static_cast<double>(width) / previewSize)));
}

EditLayer EditLayer::AtPreviewSize() const {
    return AtPreviewSize(m_previewPlanes, m_previewWidth, m_previewHeight, m_peak, m_isStars);
}

// The planes come in by value, so the flip below works on this function's own list and the source
// layer's preview stays as it is.
EditLayer EditLayer::AtPreviewSize(PlaneList previewPlanes, int previewWidth, int previewHeight, double peak,
                                   bool isStars) {
    CheckPlanes(previewPlanes, previewWidth, previewHeight);
    // The preview runs top-down, full planes bottom-up.
    const auto rowLength = static_cast<std::ptrdiff_t>(previewWidth);
    for (std::vector<float>& plane : previewPlanes) {
        // Rows are swapped from the outside in. With five rows, 0 and 4 then 1 and 3 change
        // places, and row 2 stays.
        for (int top = 0, bottom = previewHeight - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(plane.begin() + top * rowLength, plane.begin() + (top + 1) * rowLength,
                             plane.begin() + bottom * rowLength);
        }
    }
    // With bin 1 the new layer's preview is as large as its planes. The peak is passed in rather
    // than measured, because averaged blocks can hide the brightest samples.
    return EditLayer(std::make_shared<PlaneSet>(std::move(previewPlanes)), previewWidth, previewHeight,
                     Grid{.Bin = 1, .PreviewWidth = previewWidth, .PreviewHeight = previewHeight}, isStars, peak);
}

// Recomputes the preview blocks touched by a changed rectangle of the stored planes, with both
// corners included. A block touched only in part is averaged again as a whole. The peak and the id
// are left as they are.
void EditLayer::Rebin(int x0, int y0, int x1, int y1) {
    const int firstColumn = std::max(0, x0 / m_bin);
    const int lastColumn = std::min(x1 / m_bin, m_previewWidth - 1);
    // The row order is reversed, so the highest stored row gives the first preview row. With
    // height 100 and bin 4, stored rows 10 to 20 map to preview rows 19 to 22.
    const int firstRow = std::max(0, (m_height - 1 - y1) / m_bin);
    const int lastRow = std::min((m_height - 1 - y0) / m_bin, m_previewHeight - 1);
    if (firstColumn > lastColumn || firstRow > lastRow) {
        return;
    }
    for (std::size_t p = 0; p < m_previewPlanes.size(); ++p) {
        const std::vector<float>& plane = m_planes->Planes[p];
        std::vector<float>& preview = m_previewPlanes[p];
        // Each task writes different preview rows and only reads the full planes, so no locking is
        // needed.
        tbb::parallel_for(tbb::blocked_range<int>(firstRow, lastRow + 1), [&](const auto& rows) {
            for (int py = rows.begin(); py < rows.end(); ++py) {
                for (int px = firstColumn; px <= lastColumn; ++px) {
                    preview[static_cast<std::size_t>(py) * m_previewWidth + px] =
                        BinOne(plane, m_width, m_height, m_bin, px, py, m_isStars);
                }
            }
        });
    }
}

// The search starts from 0, so a layer with only negative luminances has peak 0, and so does a
// range of no rows. Taking the maximum gives the same answer however the rows are split among
// tasks.
double EditLayer::PeakOf(const PlaneList& planes, int width, int height) {
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, height), 0.0,
        [&](const tbb::blocked_range<int>& rows, double peak) {
            return RowsPeak(planes, width, rows.begin(), rows.end(), peak);
        },
        [](double a, double b) { return std::max(a, b); });
}

void EditLayer::BinAndMeasure() {
    const PlaneList& planes = m_planes->Planes;
    // The preview planes are made (and zero-filled) side by side, not one after another.
    m_previewPlanes.resize(planes.size());
    tbb::parallel_for(std::size_t{0}, planes.size(), [&](std::size_t p) {
        m_previewPlanes[p] = std::vector<float>(static_cast<std::size_t>(m_previewWidth) * m_previewHeight);
    });
    // Each preview row's block of full rows is binned and searched for the peak while it is in cache, so the
    // planes are read once; the bottom rows the preview leaves out are searched after.
    const double binnedPeak = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, m_previewHeight), 0.0,
        [&](const tbb::blocked_range<int>& previewRows, double peak) {
            // One write position per plane, local to the task, so tasks running side by side don't
            // share it.
            std::vector<float*> into(planes.size());
            for (int py = previewRows.begin(); py < previewRows.end(); ++py) {
                for (std::size_t p = 0; p < planes.size(); ++p) {
                    into[p] = m_previewPlanes[p].data() + static_cast<std::size_t>(py) * m_previewWidth;
                }
                // The top stored row of this preview row's block. With height 1000 and bin 3,
                // preview row 332 starts at stored row 3 and covers rows 3, 2 and 1.
                peak = BinPreviewRow(planes, m_width, m_height - 1 - m_bin * py, m_bin, m_previewWidth, m_isStars, into,
                                     peak);
            }
            return peak;
        },
        [](double a, double b) { return std::max(a, b); });
    // In that example 333 x 3 = 999 rows are covered, leaving one. Because storage is bottom-up,
    // the rows left out are the first ones, here row 0, which is where PeakOf starts.
    const int leftOut = m_height - m_previewHeight * m_bin;
    m_peak = std::max(binnedPeak, PeakOf(planes, m_width, leftOut));
}

double EditLayer::BinPreviewRow(const PlaneList& planes, int width, int topRow, int bin, int previewWidth, bool isStars,
                                std::span<float* const> into, double peak) {
    // Per-block sums and counts, added row by row in the order BinOne adds them, so the means are the same.
    std::vector<double> sums(static_cast<std::size_t>(previewWidth));
    std::vector<int> counts(static_cast<std::size_t>(previewWidth));
    for (std::size_t p = 0; p < planes.size(); ++p) {
        // The two lists are reused for each plane, so they are cleared before the next one is
        // summed.
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        // Rows go from the top of the block down. Adding floating-point values in another order
        // could change the last bits and break the match with BinOne.
        for (int row = topRow; row > topRow - bin; --row) {
            AddRowToBlocks(planes[p].data() + static_cast<std::size_t>(row) * width, bin, previewWidth, isStars,
                           sums.data(), counts.data());
        }
        float* preview = into[p];
        for (int px = 0; px < previewWidth; ++px) {
            // A block in which nothing counts becomes 0 instead of dividing by zero.
            preview[px] = counts[px] == 0 ? 0.0f : static_cast<float>(sums[px] / counts[px]);
        }
    }
    // The peak search covers the full width, including the columns at the right that no preview
    // block holds.
    return RowsPeak(planes, width, topRow - bin + 1, topRow + 1, peak);
}

double EditLayer::RowsPeak(const PlaneList& planes, int width, int firstRow, int endRow, double peak) {
    // The row numbers are widened before multiplying, so sample positions in large planes don't
    // overflow an int.
    return LuminancePeak(planes, static_cast<std::int64_t>(firstRow) * width, static_cast<std::int64_t>(endRow) * width,
                         peak);
}

// The mean of the samples that count. A block of 4, 0, 6 and NaN gives 10 / 2 = 5 in a picture
// layer, but 10 / 3 in a stars layer, where the 0 counts as data. The block must lie wholly inside
// the plane; nothing is checked here.
float EditLayer::BinOne(std::span<const float> plane, int width, int height, int bin, int previewX, int previewY,
                        bool isStars) {
    double sum = 0;
    int count = 0;
    const std::int64_t firstColumn = static_cast<std::int64_t>(bin) * previewX;
    // With height 10, bin 3 and previewY 1 this is row 6, so the block covers stored rows 6, 5 and
    // 4.
    const std::int64_t topRow = height - 1 - static_cast<std::int64_t>(bin) * previewY;
    for (std::int64_t row = topRow; row > topRow - bin; --row) {
        const std::int64_t start = row * width + firstColumn;
        for (std::int64_t i = start; i < start + bin; ++i) {
            const float value = plane[i];
            if (Counts(value, isStars)) {
                sum += value;
                ++count;
            }
        }
    }
    return count == 0 ? 0.0f : static_cast<float>(sum / count);
}

// Makes the previews without looking for a peak, for layers that already know theirs. Planes are
// handled one after another, with the rows of each spread over tasks that write to separate parts
// of the preview.
EditLayer::PlaneList EditLayer::Bin(const PlaneList& planes, int width, int height, int bin, int previewWidth,
                                    int previewHeight, bool isStars) {
    PlaneList previews;
    previews.reserve(planes.size());
    for (const auto& plane : planes) {
        std::vector<float> preview(static_cast<std::size_t>(previewWidth) * previewHeight);
        tbb::parallel_for(tbb::blocked_range<int>(0, previewHeight), [&](const auto& rows) {
            for (int py = rows.begin(); py < rows.end(); ++py) {
                if (bin == 1) {
                    // Blocks of one sample: each is its sample where it counts, summed from 0 as BinOne sums it
                    // (so a stars layer's -0 comes out as 0).
                    const float* stored = plane.data() + static_cast<std::size_t>(height - 1 - py) * width;
                    float* row = preview.data() + static_cast<std::size_t>(py) * previewWidth;
                    for (int px = 0; px < previewWidth; ++px) {
                        row[px] = Counts(stored[px], isStars) ? static_cast<float>(0.0 + stored[px]) : 0.0f;
                    }
                    continue;
                }
                for (int px = 0; px < previewWidth; ++px) {
                    preview[static_cast<std::size_t>(py) * previewWidth + px] =
                        BinOne(plane, width, height, bin, px, py, isStars);
                }
            }
        });
        previews.push_back(std::move(preview));
    }
    return previews;
}

// The new layer is binned and measured afresh, since the turn can change the width that sets the
// bin. The sky baseline and the correction mark don't come along; PreserveSkyFrom is what copies
// them.
EditLayer EditLayer::Oriented(PictureTurn turn, int previewSize) const {
    Transformed result = OrientPlanes(Planes(), m_width, m_height, turn);
    return EditLayer(std::move(result.Planes), result.Width, result.Height, previewSize, m_isStars);
}

// The size is taken from the result, since a turned picture need not keep its width and height.
// The stars flag goes to RotatePlanes as well as to the new layer.
EditLayer EditLayer::Rotated(double angleDeg, int previewSize) const {
    Transformed result = RotatePlanes(Planes(), m_width, m_height, angleDeg, m_isStars);
    return EditLayer(std::move(result.Planes), result.Width, result.Height, previewSize, m_isStars);
}

// The size passed on is the one CropPlanes reports. The crop gets its own bin and peak, so a
// bright spot outside it no longer counts.
EditLayer EditLayer::Crop(double centreX, double centreY, int width, int height, double angleDeg,
                          int previewSize) const {
    Transformed result = CropPlanes(Planes(), m_width, m_height, centreX, centreY, width, height, angleDeg, m_isStars);
    return EditLayer(std::move(result.Planes), result.Width, result.Height, previewSize, m_isStars);
}

AutoCropBounds EditLayer::FindAutoCropBounds() const {
    return FindAutoCropBounds(Planes(), m_width, m_height);
}

} // namespace halvorn
