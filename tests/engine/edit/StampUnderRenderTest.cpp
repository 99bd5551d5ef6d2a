#include "edit/EditPipeline.h"
#include "edit/StampStroke.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

constexpr int Width = 400;
constexpr int Height = 300;

std::shared_ptr<EditLayer> Layer() {
    EditLayer::PlaneList planes(3, std::vector<float>(static_cast<std::size_t>(Width) * Height));
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            for (int p = 0; p < 3; ++p) {
                planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(y) * Width + x] =
                    0.05f + 0.0005f * static_cast<float>(x) + 0.0003f * static_cast<float>(y) +
                    0.01f * static_cast<float>(p) + ((x * 31 + y * 17) % 7 == 0 ? 0.4f : 0.0f);
            }
        }
    }
    return std::make_shared<EditLayer>(std::move(planes), Width, Height, 160, false);
}

// Three strokes along a line, each dab under the pipeline's lock as the editor lays them.
std::vector<StampPatch> Paint(EditPipeline& pipeline, EditLayer& layer) {
    std::vector<StampPatch> patches;
    for (int stroke = 0; stroke < 3; ++stroke) {
        StampStroke painting(layer, {.Radius = 12, .Hardness = 0.5, .Opacity = 1, .Heal = stroke != 1}, -40, 10);
        for (int step = 0; step <= 40; ++step) {
            pipeline.WithLock([&] {
                painting.MoveTo(100 + step * 4, 80 + stroke * 60);
                painting.Refresh();
            });
        }
        const std::optional<StampPatch> patch = pipeline.WithLock([&] { return painting.Finish(); });
        EXPECT_TRUE(patch);
        patches.push_back(*patch);
        pipeline.PixelsChanged();
    }
    return patches;
}

// Strokes painted while a render of the same layer runs on another thread paint exactly what they paint alone;
// the sanitizer build sees no race between the dabs and the render.
TEST(StampUnderRender, StrokesWhileTheLayerRendersPaintWhatTheyPaintAlone) {
    const std::shared_ptr<EditLayer> alone = Layer();
    EditPipeline quiet(alone);
    // The sky's neutralisation at the first render changes the layer too; the same render first on both.
    quiet.RenderPreview();
    const std::vector<StampPatch> expected = Paint(quiet, *alone);

    const std::shared_ptr<EditLayer> rendered = Layer();
    EditPipeline pipeline(rendered);
    pipeline.RenderPreview();
    std::atomic<bool> painting = true;
    std::atomic<bool> rendering = false;
    std::atomic<int> renders = 0;
    // The renderer renders until painting ends and at least once: a busy machine may schedule it late, or let all
    // three strokes pass within its first render.
    std::thread renderer([&] {
        while (painting.load() || renders.load() == 0) {
            rendering = true;
            const PreviewImage image = pipeline.RenderPreview();
            EXPECT_GT(image.Width, 0);
            ++renders;
        }
    });
    // Painting starts once a render is under way (or after a minute, when the machine is that busy).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!rendering.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    const std::vector<StampPatch> patches = Paint(pipeline, *rendered);
    painting = false;
    renderer.join();
    EXPECT_EQ(rendered->Planes(), alone->Planes());
    ASSERT_EQ(patches.size(), expected.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        EXPECT_EQ(*patches[i].After, *expected[i].After) << "stroke " << i;
    }
}

} // namespace
} // namespace halvorn
