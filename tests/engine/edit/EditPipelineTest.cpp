/*
 * Checks how the pipeline holds a picture layer and an optional stars layer, reads their pixels,
 * converts display values and hands out views. Layers come from a helper whose samples encode
 * plane and index, so an expected value tells which stored sample was read. One case runs a render
 * and a set on separate threads and orders them with two promises. Together the cases pin down
 * that a set replaces the layers for later readers, while a view or render already under way keeps
 * its own.
 */
#include "edit/EditPipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using PlaneList = EditLayer::PlaneList;

// Each sample is its index plus 1000 per plane, so in a 20 by 10 layer the value 1180 can only be
// plane 1, index 180. Whole numbers this small are exact in a float, which lets the tests compare
// with equality.
std::shared_ptr<EditLayer> Layer(int width, int height, int planes, bool isStars = false) {
    PlaneList list(planes, std::vector<float>(static_cast<std::size_t>(width) * height));
    for (int p = 0; p < planes; ++p) {
        for (std::size_t i = 0; i < list[p].size(); ++i) {
            list[p][i] = static_cast<float>(i) + 1000.0f * p;
        }
    }
    return std::make_shared<EditLayer>(std::move(list), width, height, 8, isStars);
}

TEST(EditPipeline, ReadsPixelsFromTheTop) {
    EditPipeline pipeline(Layer(20, 10, 3));
    // Rows are stored from the bottom up but LinearAt counts from the top, so (0, 0) is stored row
    // 9 and index 9 * 20 = 180.
    EXPECT_EQ(pipeline.LinearAt(LayerKind::Sky, 0, 0), (std::vector<float>{180, 1180, 2180}));
    EXPECT_EQ(pipeline.LinearAt(LayerKind::Sky, 19, 9), (std::vector<float>{19, 1019, 2019}));
    // A column one past the edge, a negative row and a stars layer that was never set give an
    // empty result, not an exception.
    EXPECT_FALSE(pipeline.LinearAt(LayerKind::Sky, 20, 0));
    EXPECT_FALSE(pipeline.LinearAt(LayerKind::Sky, 0, -1));
    EXPECT_FALSE(pipeline.LinearAt(LayerKind::Stars, 0, 0));
}

TEST(EditPipeline, ConvertsDisplayValuesHalfToEven) {
    EXPECT_EQ(EditPipeline::Byte(1.0f), 255);
    // 0.5 * 255 is 127.5, a tie that goes to the even neighbour 128.
    EXPECT_EQ(EditPipeline::Byte(0.5f), 128);
    EXPECT_EQ(EditPipeline::Byte(NAN), 0);
    EXPECT_EQ(EditPipeline::Byte(-3.0f), 0);
    EXPECT_EQ(EditPipeline::Byte(7.0f), 255);
    EXPECT_EQ(EditPipeline::Word(NAN), 0);
    EXPECT_EQ(EditPipeline::Word(1.0f), 65535);
    // The sevens mark bytes that must stay untouched. The single pixel lands in bytes 4 to 7 as
    // blue 0, green 128, red 255 and alpha 255.
    std::vector<std::uint8_t> bgra(12, 7);
    EditPipeline::ToBgra(std::vector<float>{1, 0.5f, 0}, bgra, 4, 1);
    EXPECT_EQ(bgra, (std::vector<std::uint8_t>{7, 7, 7, 7, 0, 128, 255, 255, 7, 7, 7, 7}));
    EXPECT_THROW(EditPipeline::ToBgra(std::vector<float>{1, 0.5f, 0}, bgra, 10, 1), std::invalid_argument);
}

TEST(EditPipeline, DisplayValuesRoundAsTheMathsLibraryDoes) {
    // Every half step of both scales, and the values either side of it.
    for (int k = 0; k <= 2 * 65535; ++k) {
        // Odd k are the ties of the 16-bit scale. The 8-bit ties are among them because 65535 =
        // 257 * 255: the tie 0.5 / 255 is k = 257.
        const float half = static_cast<float>(k) / (2 * 65535.0f);
        // At k = 0 the lower neighbour is negative and at the last k the upper one exceeds 1, so
        // the clamp is covered at both ends too.
        for (const float v : {std::nextafter(half, -1.0f), half, std::nextafter(half, 2.0f)}) {
            const float unit = std::clamp(v, 0.0f, 1.0f);
            // nearbyint follows the current rounding mode, which is half to even by default.
            // ASSERT stops at the first mismatch instead of reporting up to several hundred
            // thousand.
            ASSERT_EQ(EditPipeline::Word(v), static_cast<std::uint16_t>(std::nearbyint(unit * 65535.0f))) << v;
            ASSERT_EQ(EditPipeline::Byte(v), static_cast<std::uint8_t>(std::nearbyint(unit * 255.0f))) << v;
        }
    }
}

TEST(EditPipeline, ASetWhileARenderHoldsTheLockReturnsAtOnceAndTheNextHolderTakesTheNewLayers) {
    EditPipeline pipeline(Layer(64, 48, 1));
    const std::shared_ptr<EditLayer> before = pipeline.Layer();
    const std::shared_ptr<EditLayer> after = Layer(32, 24, 3);
    std::promise<void> holding;
    std::promise<void> release;
    std::shared_ptr<const EditLayer> seenInside;
    // A render's stand-in: it holds the lock until told, and reads the layers it works on at its end.
    std::thread render([&] {
        pipeline.WithLock([&] {
            holding.set_value();
            release.get_future().wait();
            seenInside = pipeline.SkyView(true).Layer;
        });
    });
    // The set may start only once the render holds the lock; otherwise it could finish first and
    // the test would prove nothing.
    holding.get_future().wait();
    auto set = std::async(std::launch::async, [&] { pipeline.Set(after, nullptr); });
    const bool returned = set.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // This must not be an ASSERT: leaving the test here would destroy a joinable thread, which
    // ends the process, and the render would still be waiting for its release.
    EXPECT_TRUE(returned) << "the set waited for the render";
    if (returned) {
        // The new layers are the pipeline's at once for its readers; the render goes on with its own.
        EXPECT_EQ(pipeline.Layer(), after);
        EXPECT_EQ(pipeline.Channels(), 3);
    }
    release.set_value();
    // The join also orders the memory: seenInside is written on the render thread and is read
    // below only after that thread has ended.
    render.join();
    set.get();
    EXPECT_EQ(seenInside, before) << "a running render never sees the layers change under it";
    const PreviewImage preview = pipeline.RenderPreview();
    EXPECT_EQ(preview.Width, after->PreviewWidth());
    EXPECT_EQ(preview.Height, after->PreviewHeight());
    EXPECT_EQ(pipeline.SkyView(false).Layer, after);
    EXPECT_EQ(pipeline.Layer(), after);
}

TEST(EditPipeline, SetsStarsOfThePicturesSizeOnItsGrid) {
    EditPipeline pipeline(Layer(20, 10, 1));
    EXPECT_EQ(pipeline.Channels(), 1);
    const auto picture = pipeline.Layer();
    EXPECT_THAT([&] { pipeline.SetStars(Layer(21, 10, 3)); },
                ThrowsMessage<std::invalid_argument>(StrEq("The stars layer is not the picture's size.")));
    EXPECT_THAT([&] { pipeline.Set(Layer(20, 10, 1), Layer(20, 11, 3)); },
                ThrowsMessage<std::invalid_argument>(StrEq("The stars layer is not the picture's size.")));
    // Both rejected calls must leave the pipeline as it was, so the size check has to come before
    // anything is replaced.
    EXPECT_EQ(pipeline.Layer(), picture);
    EXPECT_FALSE(pipeline.Stars());

    const auto colour = Layer(20, 10, 3);
    // The layer passed in is not marked as stars. The pipeline's stars layer is marked, yet shares
    // the sample planes instead of copying them.
    pipeline.SetStars(colour);
    ASSERT_TRUE(pipeline.Stars());
    EXPECT_TRUE(pipeline.Stars()->IsStars());
    EXPECT_TRUE(pipeline.Stars()->SharesPlanesWith(*colour));
    EXPECT_EQ(pipeline.Stars()->Bin(), picture->Bin());
    // The picture has one plane, so the count of 3 comes from the colour stars.
    EXPECT_EQ(pipeline.Channels(), 3);
    EXPECT_EQ(pipeline.StarsView(true)->Width, picture->PreviewWidth());
    EXPECT_FALSE(pipeline.StarsView(true)->BottomUp);
    EXPECT_TRUE(pipeline.SkyView(false).BottomUp);
    pipeline.SetStars(nullptr);
    EXPECT_FALSE(pipeline.StarsView(false));
}

TEST(EditPipeline, ViewsKeepTheirLayerAfterASet) {
    EditPipeline pipeline(Layer(20, 10, 1));
    const EditPipeline::View view = pipeline.SkyView(false);
    pipeline.Set(Layer(30, 10, 1), nullptr);
    EXPECT_EQ(view.Width, 20);
    // The view must keep the replaced layer alive, since the test holds no other pointer to it.
    // Index 5 of plane 0 still reads 5.
    EXPECT_EQ((*view.Planes)[0][5], 5.0f);
    EXPECT_EQ(pipeline.SkyView(false).Width, 30);
}

TEST(EditPipeline, StartsWithTheKindsLooksAndNoBaseline) {
    EditPipeline pipeline(Layer(20, 10, 1));
    EXPECT_EQ(pipeline.Look(), LayerLook::Default(LayerKind::Sky));
    EXPECT_EQ(pipeline.StarsLook(), LayerLook::Default(LayerKind::Stars));
    const EditPipeline::SkyBaselineState baseline = pipeline.SkyBaseline();
    EXPECT_FALSE(baseline.Sample);
    // NaN stands for no reference yet, and needs isnan because NaN never equals itself.
    EXPECT_TRUE(std::isnan(baseline.SkyNoiseReference));
    EXPECT_EQ(baseline.NoiseFactor, 1.0);
    EXPECT_TRUE(pipeline.NeutralizeSky());
    EXPECT_THROW(EditPipeline(nullptr), std::invalid_argument);
}

} // namespace
} // namespace halvorn
