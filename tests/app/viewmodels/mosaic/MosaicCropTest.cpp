#include "../ManualServices.h"

#include "stores/MosaicRecipes.h"
#include "support/MosaicSky.h"
#include "support/TempDir.h"
#include "viewmodels/mosaic/MosaicPreview.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <memory>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::MosaicSky;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyWidth;
using halvorn::testing::TempDir;

TEST(MosaicCrop, IsRenderedOnlyWhileThePreviewsPixelsAreShownEnlarged) {
    const struct {
        double Zoom;
        int ResultWidth;
        int PreviewWidth;
        double ViewWidth;
        bool Needed;
    } cases[] = {
        {0.25, 7200, 1800, 2000, false}, // shown at 1.0 times
        {0.35, 7200, 1800, 2000, true},  // 1.4 times
        {0.30, 7200, 1800, 2000, false}, // exactly 1.2 times is not above it
        {0.31, 7200, 1800, 2000, true},
        {4.00, 7200, 1800, 0, false},    // no view yet
        {4.00, 0, 1800, 2000, false},    // no picture
        {4.00, 7200, 0, 2000, false},    // no preview
        {1.00, 1000, 1000, 900, false},  // a small picture previewed at full size
    };
    for (const auto& test : cases) {
        EXPECT_EQ(MosaicPreview::NeedsCrop(test.Zoom, test.ResultWidth, test.PreviewWidth, test.ViewWidth),
                  test.Needed)
            << test.Zoom << " × " << test.ResultWidth << " / " << test.PreviewWidth;
    }
}

TEST(MosaicCrop, WindowGrowsByFifteenPercentStaysInsideAndKeepsToFourMegapixels) {
    const struct {
        QRectF View;
        int Width, Height;
        QRect Window;
    } cases[] = {
        // Grown to (550, 700, 3900, 2600), 10,140,000 pixels: shrunk about its centre by about 0.628.
        {{1000, 1000, 3000, 2000}, 10000, 8000, {1275, 1183, 2449, 1632}},
        // The whole picture grows beyond it and is clipped back.
        {{0, 0, 1600, 1200}, 1600, 1200, {0, 0, 1600, 1200}},
        // A small view inside: grown only.
        {{100, 200, 100, 50}, 2000, 2000, {85, 192, 130, 65}},
        // A view at the corner is clipped on two sides.
        {{1900, 1900, 200, 200}, 2000, 2000, {1870, 1870, 130, 130}},
        // A tiny view still renders 16 pixels each way.
        {{500, 500, 4, 2}, 2000, 2000, {499, 499, 16, 16}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(MosaicPreview::CropWindow(test.View, test.Width, test.Height), test.Window)
            << test.View.x() << ", " << test.View.y() << " " << test.View.width() << " × " << test.View.height();
    }
}

const MosaicSky& Sky() {
    static const MosaicSky sky;
    return sky;
}

class MosaicCropModelTest : public ::testing::Test {
protected:
    MosaicCropModelTest() {
        MosaicSetup setup;
        setup.ScratchFolder = m_dir.Path();
        setup.StartFiles = {Sky().Panel(m_dir, "a.fits", 0, 0, 0, 1),
                            Sky().Panel(m_dir, "b.fits", SkyWidth - PanelWidth, 2, 0.02f, 2)};
        MosaicServices services{.Recipes = MosaicRecipes(m_dir.Path() / "mosaics"),
                                .Culture = NumberCulture::Invariant()};
        m_model = std::make_unique<MosaicViewModel>(std::move(setup), std::move(services), m_services.Services());
        m_services.Settle();
        m_model->Stitch();
        m_services.Settle();
    }
    // The view rests: the wait ends and the crop renders.
    void Rest() {
        // Each turn sleeps until an event comes; the wait's own timer is one.
        for (int i = 0; i < 100 && m_model->CropWaiting(); ++i) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        m_services.Settle();
    }
    // A view zoomed in far enough that the preview's pixels are enlarged.
    QRectF Zoomed() const { return QRectF(10, 10, m_model->PreviewWidth() / 3.0, m_model->PreviewHeight() / 3.0); }
    double Enlarging() const {
        return 2.0 * m_model->PreviewBitmap().width() / m_model->PreviewWidth();
    }

    TempDir m_dir;
    ManualServices m_services;
    std::unique_ptr<MosaicViewModel> m_model;
};

TEST_F(MosaicCropModelTest, ARestingZoomedViewGetsOneSharpCropThatANewPictureDrops) {
    ASSERT_TRUE(m_model->HasResult());
    m_model->PreviewViewChanged(Zoomed(), 0.5 * m_model->PreviewBitmap().width() / m_model->PreviewWidth());
    EXPECT_FALSE(m_model->CropWaiting()) << "shown at half size: no crop";

    // Three moves in a row: only the view rested on is rendered.
    m_model->PreviewViewChanged(QRectF(0, 0, 50, 50), Enlarging());
    m_model->PreviewViewChanged(QRectF(5, 5, 50, 50), Enlarging());
    m_model->PreviewViewChanged(Zoomed(), Enlarging());
    EXPECT_TRUE(m_model->CropWaiting());
    EXPECT_TRUE(m_model->PreviewCrop().isNull()) << "nothing before the view rests";
    Rest();
    EXPECT_FALSE(m_model->CropWaiting());
    EXPECT_EQ(m_model->Counters().Crops, 1) << m_model->Status().toStdString();
    ASSERT_FALSE(m_model->PreviewCrop().isNull());
    const QRect window = MosaicPreview::CropWindow(Zoomed(), m_model->PreviewWidth(), m_model->PreviewHeight());
    EXPECT_EQ(m_model->PreviewCropRect(), QRectF(window));
    EXPECT_EQ(m_model->PreviewCrop().width(), window.width()) << "full-size pixels";

    // Zooming out drops it at once.
    m_model->PreviewViewChanged(QRectF(0, 0, m_model->PreviewWidth(), m_model->PreviewHeight()), 0.1);
    EXPECT_TRUE(m_model->PreviewCrop().isNull());
    EXPECT_TRUE(m_model->PreviewCropRect().isNull());

    // A trim's new preview picture drops the crop of the older one.
    m_model->PreviewViewChanged(Zoomed(), Enlarging());
    Rest();
    ASSERT_FALSE(m_model->PreviewCrop().isNull());
    m_model->PanelClicked(0);
    m_model->SetPanelBrightness(40);
    m_services.Settle();
    EXPECT_EQ(m_model->Counters().RealtimeRenders, 1);
    EXPECT_TRUE(m_model->PreviewCrop().isNull());
    EXPECT_TRUE(m_model->PreviewCropRect().isNull());
}

TEST_F(MosaicCropModelTest, ARemovedPanelLeavesNothingToCrop) {
    m_model->RemovePanel(1);
    m_model->PreviewViewChanged(Zoomed(), 8);
    EXPECT_FALSE(m_model->CropWaiting());
    m_services.Settle();
    EXPECT_TRUE(m_model->PreviewCrop().isNull());
}

} // namespace
} // namespace halvorn::app
