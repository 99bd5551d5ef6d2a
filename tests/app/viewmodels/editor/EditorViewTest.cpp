/*
 * Shows a bitmap on the editor canvas, replaces it, and checks on which thread its memory is let
 * go. Each Replacement says how one kind of bitmap is shown, replaced and read back, and a single
 * parameterised test takes them through the same steps. The order of the steps carries the proof:
 * the release counters are read once before the background work is run and once after it.
 */
#include "viewmodels/editor/EditorView.h"
#include "../ManualServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {
namespace {

// A bitmap that tells where its memory was let go: on the UI thread or on the pool.
struct TrackedBitmap {
    explicit TrackedBitmap(testing::ManualServices& services) : Services(services) {}

    // The image borrows Pixels without copying, so Qt calls Freed when the last QImage sharing the
    // data goes. Four pixels of 4 bytes give the stride of 16, and four rows the 64 bytes of the
    // buffer. The callback gets this object's address, so the tracker must neither move nor go
    // before its images.
    QImage Make() { return QImage(Pixels.data(), 4, 4, 16, QImage::Format_RGBA8888, &TrackedBitmap::Freed, this); }

    static void Freed(void* info) {
        auto* self = static_cast<TrackedBitmap*>(info);
        // The conditional yields the counter itself, not a copy, so the increment lands in the one
        // for the thread that frees.
        ++(self->Services.IsUiThread() ? self->FreedOnUi : self->FreedOnPool);
    }

    testing::ManualServices& Services;
    std::vector<std::uint8_t> Pixels = std::vector<std::uint8_t>(64, 128);
    int FreedOnUi = 0;
    int FreedOnPool = 0;
};

// How a bitmap the canvas shows is replaced.
struct Replacement {
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // or underscores. The test also picks its expected bitmap by the name "Dropped".
    const char* Name;
    void (*Show)(EditorView& view, QImage bitmap, std::shared_ptr<const PreviewImage> pixels);
    void (*Replace)(EditorView& view);
    QImage (*Shown)(const EditorView& view);
};

std::shared_ptr<const PreviewImage> Pixels() {
    return std::make_shared<const PreviewImage>(PreviewImage{std::vector<std::uint8_t>(64, 7), 4, 4});
}

// Its pixels are never set, because only its identity matters: copies share the data and with it
// the cache key.
const QImage Fresh(4, 4, QImage::Format_RGBA8888);

// A bitmap the canvas no longer shows is freed on the pool: unmapping a large one on the UI thread stalls the window.
class EditorViewRelease : public ::testing::TestWithParam<Replacement> {
protected:
    testing::ManualServices m_services;
};

TEST_P(EditorViewRelease, TheBitmapReplacedIsLetGoOnThePoolAndTheNewOneShows) {
    const Replacement& c = GetParam();
    // Declared before the view so that it is destroyed after it; a bitmap the view still holds at
    // the end then finds its tracker alive.
    TrackedBitmap old(m_services);
    EditorView view(nullptr, m_services);
    std::shared_ptr<const PreviewImage> oldPixels = Pixels();
    const std::weak_ptr<const PreviewImage> oldHeld = oldPixels;
    // The only strong reference is moved away here, so the weak one expires as soon as nothing
    // behind the view holds the pixels.
    c.Show(view, old.Make(), std::move(oldPixels));
    m_services.Settle();
    c.Replace(view);
    // Equal cache keys mean the same image data, not merely equal pixels. A null image has a key
    // too, which is what a dropped crop must show. The string_view makes this a comparison of
    // text; two bare char pointers would compare addresses.
    EXPECT_EQ(c.Shown(view).cacheKey(), c.Name == std::string_view("Dropped") ? QImage().cacheKey() : Fresh.cacheKey())
        << "the new bitmap shows at once";
    EXPECT_EQ(old.FreedOnUi + old.FreedOnPool, 0) << "the old one waits for the pool";
    m_services.RunBackground();
    EXPECT_EQ(old.FreedOnUi, 0);
    EXPECT_EQ(old.FreedOnPool, 1);
    EXPECT_TRUE(oldHeld.expired()) << "nor are its rendered pixels held";
}

INSTANTIATE_TEST_SUITE_P(
    Renders, EditorViewRelease,
    ::testing::Values(Replacement{"Preview",
                                  [](EditorView& view, QImage bitmap, std::shared_ptr<const PreviewImage> pixels) {
                                      view.ShowPreview(std::move(bitmap), std::move(pixels), {}, 0);
                                  },
                                  [](EditorView& view) { view.ShowPreview(Fresh, Pixels(), {}, 0); },
                                  [](const EditorView& view) { return view.ShownPreview(); }},
                      Replacement{"Detail",
                                  [](EditorView& view, QImage bitmap, std::shared_ptr<const PreviewImage> pixels) {
                                      view.ShowCrop(std::move(bitmap), std::move(pixels), QRectF(0, 0, 4, 4));
                                  },
                                  [](EditorView& view) { view.ShowCrop(Fresh, Pixels(), QRectF(0, 0, 4, 4)); },
                                  [](const EditorView& view) { return view.ShownCrop(); }},
                      Replacement{"Dropped",
                                  [](EditorView& view, QImage bitmap, std::shared_ptr<const PreviewImage> pixels) {
                                      view.ShowCrop(std::move(bitmap), std::move(pixels), QRectF(0, 0, 4, 4));
                                  },
                                  [](EditorView& view) { view.DropCrop(); },
                                  [](const EditorView& view) { return view.ShownCrop(); }},
                      Replacement{"Before",
                                  [](EditorView& view, QImage bitmap, std::shared_ptr<const PreviewImage>) {
                                      // The before bitmap is read back through ShownPreview, so
                                      // this case needs a preview in place and comparing switched
                                      // on first.
                                      view.ShowPreview(Fresh, Pixels(), {}, 0);
                                      view.SetComparingOriginal(true);
                                      view.ShowBefore(std::move(bitmap), false);
                                  },
                                  [](EditorView& view) { view.ShowBefore(Fresh, false); },
                                  [](const EditorView& view) { return view.ShownPreview(); }}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
