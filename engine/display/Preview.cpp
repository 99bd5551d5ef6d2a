/*
 * Turns a frame of floating-point pixels into a BGRA picture, either binned down to a display
 * width with star marks on top or as a window at full resolution. Render checks the pixel count,
 * picks a bin, then prepares the colour inputs while fitting a curve; block means go through that
 * curve, and star marks are painted last. Without colour it averages in grey first and fits the
 * automatic curve afterwards, from the maximum found on that pass. Rows are spread over TBB
 * threads that keep private scratch buffers and curve maps and write separate output rows, so no
 * locks are needed. The colour helpers fix the sky of each plane first, because the spreads behind
 * the fallback gains are measured above it.
 */
#include "display/Preview.h"

#include "display/CachedMap.h"
#include "display/ColourRender.h"
#include "display/FiniteMaximum.h"
#include "display/PreviewColour.h"
#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsImage.h"
#include "pictures/FrameBuffers.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace {

// PreviewColour.cpp holds the same threshold to decide whether a mosaic must be made whole for the
// star measurement. The two must agree, or a frame read in place would get spread gains where
// HeaderOrStarGains would have measured stars.
constexpr std::size_t FewestStarsForGains = 12;
constexpr double GainApertureRadius = 4.0;
// Bounds the work of DetailWindow, which tests the kept stars again at each window position.
constexpr std::size_t MostWindowStars = 400;
// A star counts inside a detail window only this far from its edges.
constexpr int WindowMargin = 6;
constexpr int MarkPixelsPerRadius = 220;
constexpr int SmallestMarkRadius = 3;
constexpr int StickPixelsPerStep = 30;
constexpr std::uint8_t MarkBgr[3] = {210, 170, 90};
constexpr std::uint8_t LongStickBgr[3] = {60, 60, 255};
constexpr std::uint8_t RoundStickBgr[3] = {60, 230, 60};
constexpr std::uint8_t Opaque = 255;
// A dotted line longer than this is not a mark of any picture: its end points are garbage.
constexpr double LongestLine = 1 << 24;

// A negative side counts as zero, and both sides are widened before multiplying so that a large
// frame does not overflow int.
std::size_t PixelCount(const FitsImage& frame) {
    return static_cast<std::size_t>(std::max(frame.Width, 0)) * static_cast<std::size_t>(std::max(frame.Height, 0));
}

// Must run before anything slices Data to PixelCount, since taking more elements than a span holds
// is undefined. Data may be longer than the picture, and an empty picture passes.
void RequirePixels(const FitsImage& frame) {
    if (frame.Data.size() < PixelCount(frame)) {
        throw std::invalid_argument("The picture holds no pixels to render.");
    }
}

// Divides rounding up, so that width / bin never exceeds the display width: 6000 pixels on 1600
// columns give (6000 + 1599) / 1600 = 4, hence 1500 columns. The result is at least 1 even for an
// empty frame, so callers can divide by it; a display width below 1 is taken as 1.
int BinFor(int width, int displayWidth) {
    const std::int64_t across = std::max(displayWidth, 1);
    return static_cast<int>(std::max<std::int64_t>(1, (std::int64_t{width} + across - 1) / across));
}

// Counts bytes, four to a pixel. With x = 0 and y = height it is also the size of a whole picture,
// which is how the pixel buffers are sized.
std::size_t PixelOffset(int width, int x, int y) {
    return 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
}

void Paint(std::span<std::uint8_t> pixels, int width, int height, double x, double y, std::uint8_t b0, std::uint8_t b1,
           std::uint8_t b2) {
    const double column = std::nearbyint(x);
    // The range test below is made on doubles, before the casts, because casting a double that
    // does not fit an int is undefined.
    const double row = std::nearbyint(y);
    // Written so that NaN fails and is skipped.
    if (!(column >= 0 && column <= width - 1.0 && row >= 0 && row <= height - 1.0)) {
        return;
    }
    std::uint8_t* pixel = pixels.data() + PixelOffset(width, static_cast<int>(column), static_cast<int>(row));
    pixel[0] = b0;
    pixel[1] = b1;
    pixel[2] = b2;
    pixel[3] = Opaque;
}

// Block sums run in two steps, the same on every thread: each source row of a block is added into a row of column
// sums (independent sums that the compiler vectorises), then each block's columns are added in order. Sums are in
// double precision. `first` starts the column sums afresh.
void AddRow(const float* source, std::span<double> sums, bool first) {
    // The length of the sums decides how much of the source is read. A source row may be longer,
    // and its columns to the right of the last whole block are then ignored.
    double* out = sums.data();
    // Overwriting on the first row spares a clearing pass: the scratch still holds the sums of the
    // output row this thread did before.
    if (first) {
        for (std::size_t x = 0; x < sums.size(); ++x) {
            out[x] = source[x];
        }
    } else {
        for (std::size_t x = 0; x < sums.size(); ++x) {
            out[x] += source[x];
        }
    }
}

// Expects bin column sums for each mean. With bin 2 and column sums 10 and 14, the mean is 24 / 4
// = 6.
void ReduceBlocks(std::span<const double> sums, int bin, std::span<double> means) {
    // The product is taken in double, as bin * bin could overflow an int for a very large bin.
    const double scale = 1.0 / (static_cast<double>(bin) * bin);
    for (std::size_t column = 0; column < means.size(); ++column) {
        const double* block = sums.data() + column * static_cast<std::size_t>(bin);
        double sum = block[0];
        for (int l = 1; l < bin; ++l) {
            sum += block[l];
        }
        means[column] = sum * scale;
    }
}

// The stored row shown k rows below the top of output row `row`: frames hold rows bottom first.
std::size_t SourceRow(int height, int bin, int row, int k) {
    // For height 10 and bin 3, output row 0 reads stored rows 9, 8, 7 and row 2 reads 3, 2, 1;
    // stored row 0 is left over. Rows below height / bin keep the result from going negative.
    return static_cast<std::size_t>(height - 1 - (row * bin + k));
}

// Writes one colour pixel: each channel shifted so that its sky lands on the green sky, then the common curve.
void WriteColour(std::uint8_t* pixel, CachedMap& map, const PreviewColour& colour, double red, double green,
                 double blue) {
    // Skies and gains are ordered red, green, blue while the pixel is blue first, hence the
    // crossed indices. With a red sky of 100, a green sky of 120 and a red gain of 1.5, a red
    // value of 140 maps at 40 * 1.5 + 120 = 180. A pixel at sky level in all channels comes out
    // neutral whatever the gains.
    const auto& skies = colour.Skies();
    const auto& gains = colour.Gains();
    pixel[0] = map((blue - skies[2]) * gains[2] + skies[1]);
    pixel[1] = map((green - skies[1]) * gains[1] + skies[1]);
    pixel[2] = map((red - skies[0]) * gains[0] + skies[1]);
    pixel[3] = Opaque;
}

// One pass through the curve serves the three channels, so the pixel is exactly neutral.
void WriteGrey(std::uint8_t* pixel, CachedMap& map, double value) {
    const std::uint8_t level = map(value);
    pixel[0] = level;
    pixel[1] = level;
    pixel[2] = level;
    pixel[3] = Opaque;
}

// The image must already be sized to the frame's sides divided by bin, rounded down; the row and
// column arithmetic relies on it.
void RenderColour(const FitsImage& frame, const PreviewColour& colour, int bin, const Stretch::Curve& curve,
                  PreviewImage& image) {
    const auto outWidth = static_cast<std::size_t>(image.Width);
    // Only whole blocks are summed: a frame 6001 wide with bin 4 gives 1500 columns from 6000
    // pixels, and the last pixel of each row is dropped.
    const std::size_t usedWidth = outWidth * static_cast<std::size_t>(bin);
    const auto frameWidth = static_cast<std::size_t>(frame.Width);
    // Scratch per thread: column sums and means of each plane, and a source row of each plane when the colour is
    // made from a mosaic; nothing is allocated per row.
    struct Scratch {
        std::vector<double> Sums;
        std::vector<double> Means;
        std::vector<float> Rows;
    };
    // The lambda runs when a thread first asks for its scratch, so only threads that take part
    // allocate.
    tbb::enumerable_thread_specific<Scratch> scratch([&] {
        return Scratch{.Sums = std::vector<double>(3 * usedWidth),
                       .Means = std::vector<double>(3 * outWidth),
                       .Rows = std::vector<float>(3 * frameWidth)};
    });
    tbb::enumerable_thread_specific<CachedMap> maps(curve);
    tbb::parallel_for(tbb::blocked_range<int>(0, image.Height), [&](const tbb::blocked_range<int>& rows) {
        auto& local = scratch.local();
        auto& map = maps.local();
        const std::span<double> sums(local.Sums);
        const std::span<double> means(local.Means);
        for (int row = rows.begin(); row != rows.end(); ++row) {
            for (int k = 0; k < bin; ++k) {
                // For planes in memory these pointers lead straight into them; for a mosaic they
                // lead into local.Rows, which the next call overwrites. The rows must therefore be
                // summed before k advances.
                const auto source = colour.Row(SourceRow(frame.Height, bin, row, k), local.Rows);
                for (std::size_t c = 0; c < 3; ++c) {
                    AddRow(source[c], sums.subspan(c * usedWidth, usedWidth), k == 0);
                }
            }
            for (std::size_t c = 0; c < 3; ++c) {
                ReduceBlocks(sums.subspan(c * usedWidth, usedWidth), bin, means.subspan(c * outWidth, outWidth));
            }
            // An output row belongs to a single task, so threads write to the shared pixel buffer
            // without overlapping.
            std::uint8_t* out = image.Pixels.data() + PixelOffset(image.Width, 0, row);
            for (std::size_t column = 0; column < outWidth; ++column) {
                WriteColour(out + 4 * column, map, colour, means[column], means[outWidth + column],
                            means[2 * outWidth + column]);
            }
        }
    });
}

// The block means of a grey frame's Data for every output row, and the largest finite value of the whole plane,
// found on the same pass while each source row is still in the cache.
struct GreyBlocks {
    std::vector<double> Means; // output width x output height, rows from the top
    double Maximum = 0;
};

GreyBlocks MeanGreyBlocks(const FitsImage& frame, int bin, int outWidth, int outHeight) {
    const auto width = static_cast<std::size_t>(outWidth);
    const std::size_t usedWidth = width * static_cast<std::size_t>(bin);
    GreyBlocks blocks{.Means = std::vector<double>(width * static_cast<std::size_t>(outHeight)), .Maximum = 0};
    // One slot per output row lets the threads record their maxima without sharing a variable;
    // they are combined after the loop.
    std::vector<float> rowMaxima(static_cast<std::size_t>(outHeight));
    tbb::enumerable_thread_specific<std::vector<double>> scratch([&] { return std::vector<double>(usedWidth); });
    tbb::parallel_for(tbb::blocked_range<int>(0, outHeight), [&](const tbb::blocked_range<int>& rows) {
        auto& columns = scratch.local();
        const auto rowLength = static_cast<std::size_t>(frame.Width);
        for (int row = rows.begin(); row != rows.end(); ++row) {
            // Starting from 0 means a row of negative values reports 0, not its true maximum.
            float maximum = 0;
            for (int k = 0; k < bin; ++k) {
                const auto source = std::span<const float>(frame.Data)
                                        .subspan(SourceRow(frame.Height, bin, row, k) * rowLength, rowLength);
                AddRow(source.data(), std::span(columns).first(usedWidth), k == 0);
                // The source is the full frame row, so columns to the right of the last whole
                // block count towards the maximum although they are not shown.
                maximum = std::max(maximum, FiniteMaximumSerial(source));
            }
            ReduceBlocks(columns, bin, std::span(blocks.Means).subspan(static_cast<std::size_t>(row) * width, width));
            rowMaxima[static_cast<std::size_t>(row)] = maximum;
        }
    });
    // The bottom rows that do not fill a block are not shown, but the curve's maximum covers them too.
    const std::size_t droppedRows = static_cast<std::size_t>(frame.Height - outHeight * bin);
    blocks.Maximum = FiniteMaximum(std::span<const float>(frame.Data).first(droppedRows * frame.Width));
    for (const float maximum : rowMaxima) {
        blocks.Maximum = std::max(blocks.Maximum, static_cast<double>(maximum));
    }
    return blocks;
}

// Kept apart from the averaging because an automatic curve needs the maximum of the whole plane,
// known only once all blocks are done.
void RenderGrey(const std::vector<double>& means, const Stretch::Curve& curve, PreviewImage& image) {
    const auto width = static_cast<std::size_t>(image.Width);
    tbb::enumerable_thread_specific<CachedMap> maps(curve);
    tbb::parallel_for(tbb::blocked_range<int>(0, image.Height), [&](const tbb::blocked_range<int>& rows) {
        auto& map = maps.local();
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const double* source = means.data() + static_cast<std::size_t>(row) * width;
            std::uint8_t* out = image.Pixels.data() + PixelOffset(image.Width, 0, row);
            for (std::size_t column = 0; column < width; ++column) {
                WriteGrey(out + 4 * column, map, source[column]);
            }
        }
    });
}

// The automatic curve of the frame's Data plane, sampled at three times the display bin, given the plane's
// largest finite value.
Stretch::Curve AutomaticCurve(const FitsImage& frame, int displayWidth, double target, double blackSigma, double white,
                              double maximum) {
    const int bin = BinFor(frame.Width, displayWidth);
    // The product is formed in 64 bits and capped, so a huge bin cannot overflow the step. A bin
    // of 4 gives a step of 12.
    const int step = static_cast<int>(std::min<std::int64_t>(std::numeric_limits<int>::max(), 3LL * bin));
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    return Stretch::Fit(Stretch::Sample(frame.Data, std::max(frame.Width, 0), std::max(frame.Height, 0), step), maximum,
                        target, blackSigma, white, false, None, None, 1.0);
}

void DrawStarMarks(PreviewImage& image, std::span<const Star> stars, int frameHeight, int bin, double ellipLimit,
                   bool drawMarks, bool drawSticks) {
    // Both sizes follow the picture in whole steps (integer division): a ring grows by a pixel per 220 pixels of
    // picture, a stick by two per 30.
    const int longest = std::max(image.Width, image.Height);
    // A picture 1500 pixels on its longer side gets a radius of 1500 / 220 = 6; up to 879 pixels
    // the smallest radius of 3 applies.
    const double radius = std::max(SmallestMarkRadius, longest / MarkPixelsPerRadius);
    const double stickScale = (longest / StickPixelsPerStep) * 0.5 * 4;
    for (const Star& star : stars) {
        // An unmeasured ellipticity leaves out the circle as well as the stick.
        if (std::isnan(star.WEllip)) {
            continue;
        }
        const double cx = star.X / bin;
        // Turns the star over with the picture. A star in the leftover bottom rows lands below the
        // last output row (Y = 0, height 10, bin 3 gives row 3 of a picture with rows 0 to 2);
        // Paint clips such points one by one.
        const double cy = (frameHeight - 1 - star.Y) / bin;
        if (drawMarks) {
            Preview::DrawCircle(image.Pixels, image.Width, image.Height, cx, cy, radius, MarkBgr[0], MarkBgr[1],
                                MarkBgr[2]);
        }
        if (drawSticks) {
            // On a 1500 pixel picture stickScale is 50 * 0.5 * 4 = 100, so an ellipticity of 0.3
            // gives 30 pixels to either side of the centre. The cap at 0.5 stops the stick at 50
            // to either side.
            const double half = stickScale * std::min(0.5, star.WEllip);
            // Degrees become radians, and the sign flips because picture rows count downwards
            // while the frame's Y counts upwards.
            const double angle = -star.WAngle * std::numbers::pi / 180;
            const double dx = half * std::cos(angle);
            const double dy = half * std::sin(angle);
            // A star exactly at the limit still gets the round colour.
            const auto* bgr = star.WEllip > ellipLimit ? LongStickBgr : RoundStickBgr;
            Preview::DrawLine(image.Pixels, image.Width, image.Height, cx - dx, cy - dy, cx + dx, cy + dy, bgr[0],
                              bgr[1], bgr[2]);
        }
    }
}

} // namespace

// A record that was moved from has an empty Owned, so a plane reaches the pool once, from the
// record that ended up holding it.
Preview::ColourPlanes::~ColourPlanes() {
    for (auto& plane : Owned) {
        FrameBuffers::Return(std::move(plane));
    }
}

std::string Preview::Corner::ToString() const {
    return fmt::format("Corner(X={} Y={})", X, Y);
}

Stretch::Curve Preview::Curve(const FitsImage& frame, int displayWidth, double target, double blackSigma,
                              double white) {
    RequirePixels(frame);
    // The maximum is taken over the picture's own pixels only, leaving out anything Data holds
    // beyond them.
    return AutomaticCurve(frame, displayWidth, target, blackSigma, white,
                          FiniteMaximum(std::span<const float>(frame.Data).first(PixelCount(frame))));
}

PreviewImage Preview::Render(const FitsImage& frame, std::span<const Star> stars, int displayWidth, double ellipLimit,
                             double target, double blackSigma, bool drawMarks, bool drawSticks,
                             const std::optional<Stretch::Curve>& curve) {
    RequirePixels(frame);
    const int bin = BinFor(frame.Width, displayWidth);
    const int outWidth = std::max(frame.Width, 0) / bin;
    const int outHeight = std::max(frame.Height, 0) / bin;
    PreviewImage image{.Pixels = std::vector<std::uint8_t>(PixelOffset(outWidth, 0, outHeight)),
                       .Width = outWidth,
                       .Height = outHeight};
    // The automatic curve comes from the Data plane whatever the colour; its sample's order statistics are found
    // on one thread, so it is fitted while the colour is prepared.
    std::optional<PreviewColour> colour;
    // Starts as the caller's curve, if any, and is filled in below only when that is missing.
    std::optional<Stretch::Curve> colourCurve = curve;
    // Looser than the tests in PreviewColour::Prepare, and it must stay so: whenever Prepare
    // yields colour, a curve has to exist, because the colour branch dereferences it unchecked. If
    // the frame turns out grey after all, the curve fitted here goes unused.
    const bool mayBeColour = frame.Planes.size() == 3 || (!frame.Raw.empty() && frame.RawWidth > 1);
    // The two tasks write different variables, and both have finished when the call returns.
    tbb::parallel_invoke([&] { colour = PreviewColour::Prepare(frame, stars); },
                         [&] {
                             if (!colourCurve && mayBeColour) {
                                 colourCurve = Curve(frame, displayWidth, target, blackSigma, 1.0);
                             }
                         });
    if (colour) {
        RenderColour(frame, *colour, bin, *colourCurve, image);
    } else {
        // The grey pass finds the plane's maximum too, so the automatic curve costs no second pass over it.
        const GreyBlocks blocks = MeanGreyBlocks(frame, bin, outWidth, outHeight);
        RenderGrey(blocks.Means,
                   curve ? *curve : AutomaticCurve(frame, displayWidth, target, blackSigma, 1.0, blocks.Maximum),
                   image);
    }
    // Drawn after the pixels are rendered, since marks overwrite what is there and would otherwise
    // be lost.
    DrawStarMarks(image, stars, frame.Height, bin, ellipLimit, drawMarks, drawSticks);
    return image;
}

PreviewImage Preview::Crop(const FitsImage& frame, int x, int y, int width, int height, const Stretch::Curve& curve) {
    RequirePixels(frame);
    const int frameWidth = std::max(frame.Width, 0);
    const int frameHeight = std::max(frame.Height, 0);
    // The size is clamped before the position, so frameWidth - w cannot be negative and std::clamp
    // gets a valid range. In a frame 100 wide, a window of 40 asked for at x = 80 moves to 60 and
    // keeps its full width.
    const int w = std::clamp(width, 0, frameWidth);
    const int h = std::clamp(height, 0, frameHeight);
    const int left = std::clamp(x, 0, frameWidth - w);
    const int bottom = std::clamp(y, 0, frameHeight - h);
    PreviewImage image{.Pixels = std::vector<std::uint8_t>(PixelOffset(w, 0, h)), .Width = w, .Height = h};
    // With no stars passed, the gains come from the header or from the spreads, and a mosaic that
    // lines up with the frame is read cell by cell without building whole planes.
    const auto colour = PreviewColour::Prepare(frame, {});
    tbb::enumerable_thread_specific<CachedMap> maps(curve);
    tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const tbb::blocked_range<int>& rows) {
        auto& map = maps.local();
        for (int row = rows.begin(); row != rows.end(); ++row) {
            // Output row 0 shows the window's top stored row: with bottom 20 and h 10 it reads
            // stored row 29, and output row 9 reads row 20.
            const std::size_t source =
                static_cast<std::size_t>(bottom + h - 1 - row) * static_cast<std::size_t>(frameWidth) + left;
            std::uint8_t* out = image.Pixels.data() + PixelOffset(w, 0, row);
            for (int column = 0; column < w; ++column) {
                std::uint8_t* pixel = out + 4 * static_cast<std::size_t>(column);
                const std::size_t index = source + static_cast<std::size_t>(column);
                if (colour) {
                    WriteColour(pixel, map, *colour, colour->At(0, index), colour->At(1, index), colour->At(2, index));
                } else {
                    WriteGrey(pixel, map, frame.Data[index]);
                }
            }
        }
    });
    return image;
}

Preview::Corner Preview::DetailWindow(std::span<const Star> stars, int frameWidth, int frameHeight, int windowWidth,
                                      int windowHeight) {
    const int h = std::min(windowHeight, frameHeight);
    const int w = std::min(windowWidth, frameWidth);
    // The centred window is the answer when no star qualifies.
    Corner best{.X = (frameWidth - w) / 2, .Y = (frameHeight - h) / 2};

    std::vector<const Star*> candidates;
    for (const Star& star : stars) {
        // A NaN flux fails this test too, which matters for the sort below: NaN would break the
        // strict ordering its comparison must provide.
        if (!star.Saturated && star.Flux > 0) {
            candidates.push_back(&star);
        }
    }
    if (candidates.empty()) {
        return best;
    }
    // Stable, so among stars of equal flux the caller's order decides which ones survive the cut.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Star* a, const Star* b) { return a->Flux > b->Flux; });
    candidates.resize(std::min(candidates.size(), MostWindowStars));

    // Neighbouring windows overlap by about half, so a group split by one window's edge can sit
    // well inside the next. The floor of 1 keeps the loops advancing for windows of 0 or 1 pixel.
    const int stepX = std::max(1, w / 2);
    const int stepY = std::max(1, h / 2);
    const double diagonal = std::hypot(static_cast<double>(frameWidth), static_cast<double>(frameHeight));
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int top = 0; top <= frameHeight - h; top += stepY) {
        for (int left = 0; left <= frameWidth - w; left += stepX) {
            int count = 0;
            for (const Star* star : candidates) {
                // For a window 300 wide at left = 0 this accepts X from 6 up to, but not
                // including, 294. A window 12 pixels wide or less counts no stars, and the
                // distance alone then decides.
                if (star->X >= left + WindowMargin && star->X < left + w - WindowMargin &&
                    star->Y >= top + WindowMargin && star->Y < top + h - WindowMargin) {
                    ++count;
                }
            }
            // The distance from the centre costs at most half a star.
            const double dx = left + w / 2.0 - frameWidth / 2.0;
            const double dy = top + h / 2.0 - frameHeight / 2.0;
            // Being under one star, the distance term can only settle ties in count. In an 800 x
            // 600 frame the diagonal is 1000, so a centre 200 pixels off costs 0.1, and 7 stars
            // there (6.9) still beat 6 in the middle.
            const double score = count - 0.5 * std::hypot(dx, dy) / diagonal;
            // On an exactly equal score the window visited first stays: the lowest, then the
            // leftmost.
            if (score > bestScore) {
                bestScore = score;
                best = Corner{.X = left, .Y = top};
            }
        }
    }
    return best;
}

std::optional<Preview::ColourPlanes> Preview::TryGetColourPlanes(const FitsImage& frame, std::span<const Star> stars) {
    const std::size_t count = PixelCount(frame);
    ColourPlanes colour;
    const auto& planes = frame.Planes;
    // The first plane must match the frame exactly; the other two may be longer and are cut to the
    // same count below.
    if (planes.size() == 3 && planes[0].size() == count && planes[1].size() >= count && planes[2].size() >= count) {
        for (int c = 0; c < 3; ++c) {
            colour.Planes[c] = std::span<const float>(planes[c]).first(count);
        }
    } else if (!frame.Raw.empty() && frame.RawWidth > 1) {
        // A mosaic without a declared pattern cannot be split into colours, so the frame is
        // treated as grey.
        const auto layout = BayerLayout::From(frame.Header);
        if (!layout) {
            return std::nullopt;
        }
        const std::size_t rawWidth = static_cast<std::size_t>(frame.RawWidth);
        // Counts whole rows only, so a partial row at the end is ignored. RawWidth is above 1
        // here, which rules out a division by zero.
        const auto rawHeight =
            static_cast<int>(std::min<std::size_t>(frame.Raw.size() / rawWidth, std::numeric_limits<int>::max()));
        // The note only matters to a stack's report; a preview just uses the checked layout.
        const BayerLayout checked = layout->Validate(frame.Raw, frame.RawWidth, rawHeight).Layout;
        colour.Owned = Debayer::SuperPixel(frame.Raw, frame.RawWidth, rawHeight, checked);
        // Planes of another size would not share indices with the frame's pixels. The early return
        // still hands the debayered planes back to the pool through the destructor.
        if (colour.Owned[0].size() != count) {
            return std::nullopt;
        }
        for (int c = 0; c < 3; ++c) {
            // The spans stay valid when the record is moved out, because moving the vector passes
            // on its elements without relocating them.
            colour.Planes[c] = colour.Owned[c];
        }
    } else {
        return std::nullopt;
    }
    for (int c = 0; c < 3; ++c) {
        colour.Skies[c] = SkyMedian(colour.Planes[c]);
    }
    // Must follow the loop above: the spread fallback measures values above these skies.
    colour.Gains = HeaderOrStarGains(frame, colour.Planes, colour.Skies, stars);
    return colour;
}

std::array<double, 3> Preview::HeaderOrStarGains(const FitsImage& frame,
                                                 const std::array<std::span<const float>, 3>& planes,
                                                 const std::array<double, 3>& skies, std::span<const Star> stars) {
    // Header gains are used only when all three cards hold finite positive numbers; one bad card
    // discards the set.
    if (const auto header = PreviewColour::HeaderGains(frame)) {
        return *header;
    }
    if (stars.size() >= FewestStarsForGains) {
        const auto measured = ColourRender::MeasureGains(planes, frame.Width, frame.Height, stars, GainApertureRadius);
        // Red and blue both exactly 1 means the stars could not say.
        if (measured[0] != 1 || measured[2] != 1) {
            return {measured[0], measured[1], measured[2]};
        }
    }
    // Green stays at 1 and the others are scaled to its spread: red 40 against green 60 gives 1.5.
    // Ratios are held between 0.5 and 3, and a spread of 0.001 or less, in the channel or in
    // green, gives 1.
    return PreviewColour::SpreadGains(
        {UpperSpread(planes[0], skies[0]), UpperSpread(planes[1], skies[1]), UpperSpread(planes[2], skies[2])});
}

// A plane of 16 million values is read at every 500th one. An even count takes the higher middle
// value, so 1, 2, 3, 4 gives 3, and a sample with nothing usable gives 0.
double Preview::SkyMedian(std::span<const float> plane) {
    return PreviewColour::SkyOf(PreviewColour::Strided(plane));
}

// With 1000 sampled values above the sky, this is the excess at index 900 in ascending order.
// Fewer than 32 such values give 0, which SpreadGains turns into a gain of 1.
double Preview::UpperSpread(std::span<const float> plane, double sky) {
    return PreviewColour::SpreadOf(PreviewColour::Strided(plane), sky);
}

void Preview::DrawCircle(std::span<std::uint8_t> pixels, int width, int height, double cx, double cy, double r,
                         std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || std::abs(r) > LongestLine) {
        return;
    }
    // Eight dots per pixel of radius put neighbours about 0.8 pixel apart, as the circumference is
    // about 6.3 r; radius 6 gives 48 dots. The limit on r checked above keeps 8 * r within int.
    const int count = std::max(12, static_cast<int>(std::ceil(8 * r)));
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * i / count;
        Paint(pixels, width, height, cx + r * std::cos(angle), cy + r * std::sin(angle), b0, b1, b2);
    }
}

void Preview::DrawLine(std::span<std::uint8_t> pixels, int width, int height, double x0, double y0, double x1,
                       double y1, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    const double length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    // The negated comparison also rejects a NaN length. A NaN y1 can pass, because std::max keeps
    // its first argument then, but every point's row is NaN in that case and Paint skips it.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !(length <= LongestLine)) {
        return;
    }
    // Steps stay under a pixel along the longer axis, so the line has no gaps: length 10 gives 11
    // steps. The added 1 also keeps the division below valid when both ends coincide.
    const int count = static_cast<int>(std::ceil(length)) + 1;
    for (int i = 0; i <= count; ++i) {
        const double t = static_cast<double>(i) / count;
        Paint(pixels, width, height, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, b0, b1, b2);
    }
}

} // namespace halvorn
