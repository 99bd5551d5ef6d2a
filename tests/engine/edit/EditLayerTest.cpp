/*
 * Checks EditLayer, which keeps full planes stored bottom-up beside a smaller binned preview
 * stored top-down. Synthetic pictures (Gaussian stars, ramps, flat planes with odd samples) go
 * through binning, peak search, turning, cropping and copying. Results are compared with a plain
 * one-at-a-time rule, with exact sample positions, or with star centres measured before and after.
 * Much of the index arithmetic converts between the two row orders: top-down row ty is stored row
 * height - 1 - ty. The later tests cover what layers share or drop: planes, the correction flag,
 * the sky baseline and the peak.
 */
#include "edit/EditLayer.h"

#include "edit/EditPipeline.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using PlaneList = EditLayer::PlaneList;

// A picture of a few Gaussian stars on a flat sky, stored bottom-up; (x, y) of each star are top-down.
struct StarField {
    int Width = 0;
    int Height = 0;
    std::vector<std::pair<double, double>> Stars;
    std::vector<float> Plane;
};

StarField MakeStarField(int width, int height) {
    // The stars stand more than 20 pixels apart, so the 13 x 13 window of Centroid sees one at a
    // time. The picture must be at least 97 wide and 87 high, or that window would run past the
    // planes for the outermost stars.
    StarField field{width, height, {{40.3, 30.7}, {70.6, 52.2}, {55.1, 80.9}, {90.8, 40.4}}, {}};
    field.Plane.assign(static_cast<std::size_t>(width) * height, 0.01f);
    for (int ty = 0; ty < height; ++ty) {
        for (int x = 0; x < width; ++x) {
            double value = 0.01;
            for (const auto& [sx, sy] : field.Stars) {
                value += std::exp(-((x - sx) * (x - sx) + (ty - sy) * (ty - sy)) / (2 * 1.8 * 1.8));
            }
            field.Plane[static_cast<std::size_t>(height - 1 - ty) * width + x] = static_cast<float>(value);
        }
    }
    return field;
}

// The flux-weighted centre (top-down) of the pixels above the sky within 6 px of (x, y) in a bottom-up plane.
std::pair<double, double> Centroid(const std::vector<float>& plane, int width, int height, double x, double y) {
    double sum = 0;
    double sx = 0;
    double sy = 0;
    // The window is not clipped, so (x, y) must lie at least 6 pixels inside the plane.
    for (int ty = static_cast<int>(y) - 6; ty <= static_cast<int>(y) + 6; ++ty) {
        for (int tx = static_cast<int>(x) - 6; tx <= static_cast<int>(x) + 6; ++tx) {
            const double value = plane[static_cast<std::size_t>(height - 1 - ty) * width + tx] - 0.01;
            // The threshold keeps faint sky residue, which has a long lever arm at the window's
            // rim, from pulling the centre. If no pixel passes, the result is 0 / 0, a NaN that
            // fails the caller's comparison.
            if (value > 0.02) {
                sum += value;
                sx += value * tx;
                sy += value * ty;
            }
        }
    }
    return {sx / sum, sy / sum};
}

PlaneList Ramp(int width, int height, int planes) {
    PlaneList result(planes, std::vector<float>(static_cast<std::size_t>(width) * height));
    for (int p = 0; p < planes; ++p) {
        for (std::size_t i = 0; i < result[p].size(); ++i) {
            // Adding p keeps the planes' values apart, so swapped planes show. 97 shares no factor
            // with the widths used (37, 40, 32), so neighbouring rows differ as well. Sample 100
            // of plane 1 is 100 % 97 = 3, hence 1.03.
            result[p][i] = static_cast<float>(i % 97) * 0.01f + p;
        }
    }
    return result;
}

struct BinCase {
    std::string Name;
    int Width;
    int Height;
    int Bin;
    int PreviewWidth;
    int PreviewHeight;
};

class EditLayerBinning : public ::testing::TestWithParam<BinCase> {};

TEST_P(EditLayerBinning, ChoosesTheBinFromThePreviewSize) {
    const BinCase& c = GetParam();
    // Each row gets the same preview limit of 1600, so the bin follows from the picture's size
    // alone.
    const EditLayer layer(PlaneList{std::vector<float>(static_cast<std::size_t>(c.Width) * c.Height, 1.0f)}, c.Width,
                          c.Height, 1600, false);
    EXPECT_EQ(layer.Bin(), c.Bin);
    EXPECT_EQ(layer.PreviewWidth(), c.PreviewWidth);
    EXPECT_EQ(layer.PreviewHeight(), c.PreviewHeight);
    EXPECT_EQ(layer.PreviewPlanes()[0].size(), static_cast<std::size_t>(c.PreviewWidth) * c.PreviewHeight);
}

TEST(EditLayer, PeakCoversRowsAndColumnsThePreviewLeavesOut) {
    // 10 x 10 at bin 3: the preview covers the top 9 rows and left 9 columns; the peak also sees the rest.
    for (const std::size_t brightest : {std::size_t{0}, std::size_t{9}, std::size_t{55}, std::size_t{99}}) {
        std::vector<float> plane(100, 0.5f);
        plane[brightest] = 4.0f;
        // The NaN must neither become the peak nor spoil its block: the preview comparison below
        // uses ==, which a NaN pixel would fail.
        plane[42] = NAN;
        const EditLayer layer(PlaneList{plane}, 10, 10, 4, false);
        ASSERT_EQ(layer.Bin(), 3);
        EXPECT_EQ(layer.Peak(), 4.0);
        EXPECT_EQ(EditLayer::PeakOf(PlaneList{plane}, 10, 10), 4.0);
        EXPECT_EQ(layer.PreviewPlanes(), EditLayer::Bin(PlaneList{plane}, 10, 10, 3, 3, 3, false));
    }
    // With nothing above zero the peak is 0, not the largest negative sample.
    EXPECT_EQ(EditLayer::PeakOf(PlaneList{std::vector<float>(4, -1.0f)}, 2, 2), 0.0);
}

// The layer bins blocks side by side in vector lanes and seeks its peak eight samples at a time, with single
// blocks and samples left over at the ends; both must give what one block (BinOne) and one sample at a time give,
// with NaN, infinities, zeros and negative samples about, in picture and stars layers of one plane or three.
TEST(EditLayer, BinningAndPeakMatchTheOneAtATimeRules) {
    const float specials[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, -3.5f};
    for (const int planeCount : {1, 3}) {
        for (const auto& [width, height, previewSize] :
             {std::tuple{23, 9, 12}, std::tuple{41, 13, 9}, std::tuple{64, 11, 5}}) {
            PlaneList planes(planeCount, std::vector<float>(static_cast<std::size_t>(width) * height));
            for (int p = 0; p < planeCount; ++p) {
                for (std::size_t i = 0; i < planes[p].size(); ++i) {
                    // A fixed scramble, so a failure repeats on every run. Values below 60 out of
                    // 1009 turn into special samples, about six in a hundred. Sample 0 of plane 0
                    // gives 0, the NaN; sample 0 of plane 1 gives 977, hence 361.49.
                    const std::size_t mixed = (i * 2654435761u + static_cast<std::size_t>(p) * 977) % 1009;
                    planes[p][i] = mixed < 60 ? specials[mixed % 6] : static_cast<float>(mixed) * 0.37f;
                }
            }
            // Starting from 0 with a strict comparison leaves out zeros and negative values, and
            // the finite check leaves out infinities and NaN, which is the rule the layer's own
            // search has to match.
            double plainPeak = 0;
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(width) * height; ++i) {
                const float value = EditLayer::Luminance(planes, i);
                if (std::isfinite(value) && value > plainPeak) {
                    plainPeak = value;
                }
            }
            for (const bool isStars : {false, true}) {
                const EditLayer layer(planes, width, height, previewSize, isStars);
                const std::string name =
                    fmt::format("{} planes, {}x{} bin {}, stars {}", planeCount, width, height, layer.Bin(), isStars);
                // Stops a changed size in the list from quietly shrinking the preview until hardly
                // any blocks lie side by side.
                ASSERT_GE(layer.PreviewWidth(), 4) << name;
                EXPECT_EQ(layer.PreviewPlanes(), EditLayer::Bin(planes, width, height, layer.Bin(),
                                                                layer.PreviewWidth(), layer.PreviewHeight(), isStars))
                    << name;
                EXPECT_EQ(layer.Peak(), plainPeak) << name;
            }
        }
    }
}

// Blocks of one sample (a picture within the preview, a stand-in at preview size) are each their sample where it
// counts, bit for bit as BinOne gives them: a stars layer's -0 comes out as 0, and rows come out top-down.
TEST(EditLayer, BinningByOneGivesWhatBinOneGives) {
    const float specials[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, -3.5f, 7.25f};
    constexpr int Width = 9;
    constexpr int Height = 5;
    PlaneList planes(3, std::vector<float>(static_cast<std::size_t>(Width) * Height));
    for (std::size_t p = 0; p < planes.size(); ++p) {
        for (std::size_t i = 0; i < planes[p].size(); ++i) {
            // Every fourth sample is special, which makes 12 per plane, enough for each plane to
            // meet all seven kinds. Sample 16 of plane 0 takes entry (4 + 0) % 7 = 4, the negative
            // zero.
            planes[p][i] =
                i % 4 == 0 ? specials[(i / 4 + p) % 7] : static_cast<float>(i) * 0.5f + static_cast<float>(p);
        }
    }
    for (const bool isStars : {false, true}) {
        const PlaneList binned = EditLayer::Bin(planes, Width, Height, 1, Width, Height, isStars);
        ASSERT_EQ(binned.size(), planes.size());
        for (std::size_t p = 0; p < planes.size(); ++p) {
            for (int y = 0; y < Height; ++y) {
                for (int x = 0; x < Width; ++x) {
                    const float expected = EditLayer::BinOne(planes[p], Width, Height, 1, x, y, isStars);
                    const float got = binned[p][static_cast<std::size_t>(y) * Width + x];
                    EXPECT_EQ(got, expected) << "plane " << p << " at " << x << ", " << y << ", stars " << isStars;
                    // 0 and -0 compare equal, so the sign bit needs a check of its own.
                    EXPECT_EQ(std::signbit(got), std::signbit(expected))
                        << "plane " << p << " at " << x << ", " << y << ", stars " << isStars;
                }
            }
        }
    }
}

// The longer side over 1600 is rounded up to give the bin: 5000 / 1600 = 3.125 gives 4, and 4000 /
// 1600 = 2.5 gives 3. The preview size is rounded down, 4000 / 3 = 1333, leaving one column out.
INSTANTIATE_TEST_SUITE_P(Cases, EditLayerBinning,
                         ::testing::Values(BinCase{"Wide5000", 5000, 3000, 4, 1250, 750},
                                           BinCase{"Wide4000", 4000, 3000, 3, 1333, 1000},
                                           BinCase{"Small", 100, 60, 1, 100, 60}),
                         [](const auto& info) { return info.param.Name; });

struct BlockCase {
    std::string Name;
    std::vector<float> Block; // a 2 x 2 picture binned into one preview pixel
    float Picture;
    float Stars;
};

class EditLayerBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(EditLayerBlocks, CountOnlyTheKindsData) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(EditLayer::BinOne(c.Block, 2, 2, 2, 0, 0, false), c.Picture);
    EXPECT_EQ(EditLayer::BinOne(c.Block, 2, 2, 2, 0, 0, true), c.Stars);
}

// In a picture a zero is an empty pixel and is not counted, while in a stars layer it is real
// darkness and is. So {0, 0, 1, 0} averages to 1 / 1 = 1 or 1 / 4 = 0.25. Negative samples count
// in a picture, (-1 + 3) / 2 = 1, but are dropped for stars, (0 + 0 + 3) / 3 = 1.
INSTANTIATE_TEST_SUITE_P(Cases, EditLayerBlocks,
                         ::testing::Values(BlockCase{"ZerosAndNaN", {0, NAN, 0, NAN}, 0, 0},
                                           BlockCase{"Zeros", {0, 0, 0, 0}, 0, 0},
                                           BlockCase{"ZerosAndOne", {0, 0, 1, 0}, 1, 0.25f},
                                           BlockCase{"Negative", {-1, 0, 0, 3}, 1, 1}),
                         [](const auto& info) { return info.param.Name; });

TEST(EditLayer, RefusesWrongPlanes) {
    EXPECT_THAT([] { EditLayer(PlaneList(2, std::vector<float>(4)), 2, 2, 10, false); },
                ThrowsMessage<std::invalid_argument>(StrEq("A layer has one plane or three.")));
    EXPECT_THAT(
        [] {
            // The short plane comes last, so checking only the first one's size would not be
            // enough.
            EditLayer(PlaneList{std::vector<float>(4), std::vector<float>(4), std::vector<float>(3)}, 2, 2, 10, false);
        },
        ThrowsMessage<std::invalid_argument>(StrEq("The planes are not all the layer's size.")));
}

TEST(EditLayer, QuarterTurnsAndMirrorsTwiceAreExact) {
    // Two different, odd sides make a swapped width and height, or a mirror axis off by one, show
    // up.
    const PlaneList planes = Ramp(37, 23, 3);
    // Hands on each result's own width and height, since a quarter turn swaps them.
    const auto turn = [](const EditLayer::Transformed& t, PictureTurn how) {
        return EditLayer::OrientPlanes(t.Planes, t.Width, t.Height, how);
    };
    const EditLayer::Transformed start{planes, 37, 23};
    const auto left = turn(start, PictureTurn::RotateLeft90);
    EXPECT_EQ(left.Width, 23);
    EXPECT_EQ(left.Height, 37);
    EXPECT_EQ(turn(left, PictureTurn::RotateRight90).Planes, planes);
    EXPECT_EQ(turn(turn(start, PictureTurn::Mirror), PictureTurn::Mirror).Planes, planes);
    EXPECT_EQ(turn(turn(start, PictureTurn::Flip), PictureTurn::Flip).Planes, planes);
    EXPECT_EQ(turn(turn(start, PictureTurn::Rotate180), PictureTurn::Rotate180).Planes, planes);
    // Three turns to the left must equal one to the right.
    EXPECT_EQ(turn(turn(left, PictureTurn::RotateLeft90), PictureTurn::RotateLeft90).Planes,
              turn(start, PictureTurn::RotateRight90).Planes);
    // The top-left pixel (last stored row, column 0) turns left to the bottom-left corner (stored row 0).
    EXPECT_EQ(left.Planes[0][0], planes[0][22 * 37]);
}

TEST(EditLayer, RotatesByAnyAngle) {
    const StarField field = MakeStarField(128, 112);
    const EditLayer layer(PlaneList{field.Plane}, field.Width, field.Height, 64, false);
    const EditLayer same = layer.Rotated(0, 64);
    // A turn by zero must return the samples untouched, so this compares exactly instead of within
    // a tolerance.
    EXPECT_EQ(same.Planes(), layer.Planes());
    const EditLayer quarter = layer.Rotated(90, 64);
    EXPECT_EQ(quarter.Width(), 112);
    EXPECT_EQ(quarter.Height(), 128);

    const EditLayer turned = layer.Rotated(30, 64);
    // Turning there and back makes the test independent of which way a positive angle goes. The
    // canvas may grow at each turn, hence the offsets below.
    const EditLayer back = turned.Rotated(-30, 64);
    // Both turns keep the picture's centre on the new centre.
    const double offsetX = (back.Width() - field.Width) / 2.0;
    const double offsetY = (back.Height() - field.Height) / 2.0;
    for (const auto& [sx, sy] : field.Stars) {
        // Measured from the drawn picture, not taken from the nominal position, because the pixel
        // threshold in Centroid shifts both measurements alike.
        const auto before = Centroid(field.Plane, field.Width, field.Height, sx, sy);
        const auto after = Centroid(back.Planes()[0], back.Width(), back.Height(), sx + offsetX, sy + offsetY);
        EXPECT_NEAR(after.first - offsetX, before.first, 0.05);
        EXPECT_NEAR(after.second - offsetY, before.second, 0.05);
    }
}

TEST(EditLayer, LanczosNeverRingsBelowItsNeighboursNorNegativeInStars) {
    std::vector<float> plane(20 * 20, 0.001f);
    // One bright pixel on a dark sky is the hardest case for a Lanczos kernel, whose negative
    // lobes would otherwise dig a dark ring around it. The positions run 3 pixels to either side,
    // as far as the kernel reaches.
    plane[10 * 20 + 10] = 50.0f;
    for (double x = 7; x <= 13; x += 0.13) {
        for (double y = 7; y <= 13; y += 0.17) {
            const int ix = static_cast<int>(std::floor(x));
            const int iy = static_cast<int>(std::floor(y));
            // The floor is the darkest of the four pixels around the position. With x and y at
            // most 13, the + 1 stays within the 20 x 20 plane.
            const float lowest = std::min({plane[iy * 20 + ix], plane[iy * 20 + ix + 1], plane[(iy + 1) * 20 + ix],
                                           plane[(iy + 1) * 20 + ix + 1]});
            EXPECT_GE(EditLayer::SampleLanczos3(plane, 20, 20, x, y, false), lowest);
        }
    }
    std::vector<float> negative(20 * 20, -0.5f);
    EXPECT_EQ(EditLayer::SampleLanczos3(negative, 20, 20, 9.5, 9.5, true), 0.0f);
    // A flat plane has to come back at its own value, which holds only if the weights sum to one.
    // The stars call above lifts the same -0.5 to 0.
    EXPECT_FLOAT_EQ(EditLayer::SampleLanczos3(negative, 20, 20, 9.5, 9.5, false), -0.5f);
    EXPECT_THROW(EditLayer::SampleLanczos3({}, 0, 0, 0, 0, false), std::out_of_range);
}

TEST(EditLayer, CropsStraightAndTurned) {
    const PlaneList planes = Ramp(40, 30, 1);
    // A height of 10 is asked for and 16 comes out, the smallest crop side. Starting at row 4, the
    // crop still ends at row 20 of 30, so its top row can stay where it was.
    const auto straight = EditLayer::CropPlanes(planes, 40, 30, 5, 4, 20, 10);
    ASSERT_EQ(straight.Width, 20);
    ASSERT_EQ(straight.Height, 16);
    // Top-down row 4 of the picture is stored row 25; the crop's top row is its last stored row.
    EXPECT_EQ(straight.Planes[0][15 * 20], planes[0][25 * 40 + 5]);
    // This form takes the crop's centre: (20, 15) is the middle of 40 x 30. A full turn counts as
    // no turn, so the samples must come back exactly, without resampling.
    const auto full = EditLayer::CropPlanes(planes, 40, 30, 20.0, 15.0, 40, 30, 360, false);
    EXPECT_EQ(full.Planes, planes);
    EXPECT_EQ(EditLayer::CropPlanes(planes, 40, 30, 20.0, 15.0, 20, 20, -180, false).Planes,
              EditLayer::CropPlanes(planes, 40, 30, 20.0, 15.0, 20, 20, 180, false).Planes);
    EXPECT_THAT([] { EditLayer::CropPlanes(PlaneList{std::vector<float>(15 * 40)}, 40, 15, 0, 0, 20, 20); },
                ThrowsMessage<std::invalid_argument>(
                    StrEq("The picture is too small to crop: at least 16 × 16 pixels are needed.")));
}

TEST(EditLayer, AutoCropLeavesOutEmptyBorders) {
    const int width = 300;
    const int height = 200;
    std::vector<float> plane(static_cast<std::size_t>(width) * height, 0.2f);
    // Top-down rows 0..9 and columns 290..299 were not covered by every frame.
    for (int ty = 0; ty < height; ++ty) {
        for (int x = 0; x < width; ++x) {
            if (ty < 10 || x >= 290) {
                plane[static_cast<std::size_t>(height - 1 - ty) * width + x] = 0;
            }
        }
    }
    // The bounds stop 2 pixels inside the covered area: the top edge goes from 10 to 12 and the
    // right edge from 290 to 288, while 12 + 188 still reaches the bottom at 200. An entirely
    // empty picture gives the whole frame instead of a crop of nothing.
    EXPECT_EQ(EditLayer::FindAutoCropBounds(PlaneList{plane}, width, height), (AutoCropBounds{0, 12, 288, 188}));
    EXPECT_EQ(EditLayer::FindAutoCropBounds(PlaneList{std::vector<float>(plane.size(), 0.0f)}, width, height),
              (AutoCropBounds{0, 0, width, height}));
}

TEST(EditLayer, CopiesDeeplyAndSharesTheCorrectionFlagWithStarsViews) {
    EditLayer layer(Ramp(32, 32, 3), 32, 32, 16, false);
    EditLayer stars = EditLayer::WithStarsBinning(layer, layer.Bin(), layer.PreviewWidth(), layer.PreviewHeight());
    EXPECT_TRUE(stars.IsStars());
    EXPECT_TRUE(stars.SharesPlanesWith(layer));
    EXPECT_NE(stars.Id(), layer.Id());
    // The claim succeeds once for both. Layer and stars view read the same planes, so a second
    // claim would correct the same samples twice.
    EXPECT_TRUE(layer.ClaimCorrection());
    EXPECT_FALSE(stars.ClaimCorrection());
    layer.SetSkyBaseline({std::make_shared<const std::vector<float>>(1, 2.0f), 0.1, 0.01, 1.2});

    const EditLayer copy(layer);
    // The copy has planes of its own yet keeps the flag and the baseline, because its samples are
    // in the same state. The mirrored layer further down starts with neither.
    EXPECT_FALSE(copy.SharesPlanesWith(layer));
    EXPECT_EQ(copy.Planes(), layer.Planes());
    EXPECT_TRUE(copy.SkyNeutralized());
    EXPECT_EQ(copy.SkyBaseline(), layer.SkyBaseline());
    EXPECT_EQ(copy.SkyBaseline()->ToString(),
              "SkyStretchBaseline { Sample = float[1], SkyMed = 0.1, SkySig = 0.01, ChannelScale = 1.2 }");

    const EditLayer turned = layer.Oriented(PictureTurn::Mirror, 16);
    EXPECT_FALSE(turned.SkyNeutralized());
    EXPECT_FALSE(turned.SkyBaseline().has_value());
}

TEST(EditLayer, AtPreviewSizeRendersAsTheLayersPreview) {
    const StarField field = MakeStarField(150, 110);
    auto layer = std::make_shared<EditLayer>(PlaneList{field.Plane}, field.Width, field.Height, 40, false);
    ASSERT_EQ(layer->Bin(), 4);
    layer->SetSkyBaseline({std::make_shared<const std::vector<float>>(1, 2.0f), 0.1, 0.01, 1.0});
    // Baseline and flag are set on the source first; otherwise finding them absent from the small
    // layer would prove nothing.
    ASSERT_TRUE(layer->ClaimCorrection());

    auto small = std::make_shared<EditLayer>(layer->AtPreviewSize());
    EXPECT_EQ(small->Width(), layer->PreviewWidth());
    EXPECT_EQ(small->Height(), layer->PreviewHeight());
    EXPECT_EQ(small->Bin(), 1);
    EXPECT_EQ(small->PreviewPlanes(), layer->PreviewPlanes());
    // The full layer's peak, not the lower one of its binned stars.
    EXPECT_EQ(small->Peak(), layer->Peak());
    EXPECT_FALSE(small->IsStars());
    EXPECT_FALSE(small->SharesPlanesWith(*layer));
    EXPECT_FALSE(small->SkyNeutralized());
    EXPECT_FALSE(small->SkyBaseline().has_value());
    // Stored bottom-up, as every layer's full planes are: its bottom row is the preview's last.
    const int width = small->Width();
    const auto& stored = small->Planes()[0];
    const auto& preview = layer->PreviewPlanes()[0];
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + width,
                           preview.end() - static_cast<std::ptrdiff_t>(width)));

    // A fresh layer is needed here: the first one carries a baseline and a claimed correction that
    // the small layer lacks, and the two pipelines must start alike for their pixels to match
    // exactly.
    auto plain = std::make_shared<EditLayer>(PlaneList{field.Plane}, field.Width, field.Height, 40, false);
    EditPipeline full(plain);
    EditPipeline standIn(small);
    EXPECT_EQ(standIn.RenderPreview().Pixels, full.RenderPreview().Pixels);

    auto stars = std::make_shared<EditLayer>(PlaneList{field.Plane}, field.Width, field.Height, 40, true);
    EXPECT_TRUE(stars->AtPreviewSize().IsStars());
}

TEST(EditLayer, RebinsAPaintedArea) {
    EditLayer layer(PlaneList{std::vector<float>(16 * 16, 1.0f)}, 16, 16, 8, false);
    ASSERT_EQ(layer.Bin(), 2);
    // Paint the bottom-left stored 2 x 2 block: it is the last preview row (the preview runs top-down).
    for (int i : {0, 1, 16, 17}) {
        layer.MutablePlanes()[0][i] = 5.0f;
    }
    // The painted samples are columns 0 and 1 of stored rows 0 and 1. They reach the preview at
    // row 7, column 0, index 7 * 8, while the opposite corner keeps its 1.
    layer.Rebin(0, 0, 1, 1);
    EXPECT_EQ(layer.PreviewPlanes()[0][7 * 8], 5.0f);
    EXPECT_EQ(layer.PreviewPlanes()[0][0], 1.0f);
}

} // namespace
} // namespace halvorn
