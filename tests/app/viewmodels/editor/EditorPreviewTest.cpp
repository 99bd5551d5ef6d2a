/*
 * Checks how the editor prepares and shows its preview, from plain calculations up to a whole view
 * model. The first tests call functions of DetailWindow, PixelReadout and PreviewBitmap with fixed
 * input and need no editor. The EditorPreview tests build an editor through the fixture and move
 * its work along by hand: Advance passes time, RunBackground and RunPosted stop between a render's
 * work and the delivery of its result, and Settle lets pending work end. What happened is then
 * read from the editor's counters and its View(). The order of these calls matters, because
 * several tests look at the state between a request and its result.
 */
#include "EditorFixture.h"

#include "viewmodels/editor/DetailWindow.h"
#include "viewmodels/editor/PixelReadout.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

TEST(DetailWindow, IsNeededOnlyWhenThePreviewWouldLookSoft) {
    struct Case {
        const char* Name;
        QRectF View;
        double Zoom;
        int Bin;
        bool Needed;
    };
    const Case cases[] = {
        {"exactly 1.6 preview pixels a unit", {0, 0, 100, 100}, 0.8, 2, false},
        {"just past it", {0, 0, 100, 100}, 0.81, 2, true},
        {"no view reported yet", {0, 0, 0, 0}, 10, 4, false},
        {"a view of 6,000,000 pixels", {0, 0, 3000, 2000}, 50, 4, false},
        {"a view of 5,800,000 pixels", {0, 0, 2900, 2000}, 50, 4, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetailWindow::Needed(c.View, c.Zoom, c.Bin), c.Needed) << c.Name;
    }
}

TEST(DetailWindow, TakesAMarginClipsAndShrinks) {
    struct Case {
        const char* Name;
        QRectF View;
        QRect Window;
    };
    const Case cases[] = {
        {"a corner, clipped and grown to the smallest side", {0, 0, 10, 10}, {0, 0, 16, 16}},
        {"well inside, shrunk about its centre", {1000, 1000, 2400, 1800}, {909, 931, 2581, 1936}},
        {"a small view with its margin", {100, 200, 40, 20}, {94, 197, 52, 26}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetailWindow::Of(c.View, 8000, 6000), c.Window) << c.Name;
    }
}

// Growing a window to its smallest side can push it over the picture's edge. In a picture 64 wide,
// a window at 59 with width 16 would end at 75, so it moves back to 64 - 16 = 48 and keeps its
// size. Its size shrinks when the picture itself is smaller than the window.
TEST(DetailWindow, TheRenderedPartStaysInsideThePicture) {
    struct Case {
        const char* Name;
        QRect Window;
        QRect Rendered;
    };
    const Case cases[] = {
        {"inside", {10, 10, 26, 26}, {10, 10, 26, 26}},
        {"grown past the right edge: shifted back", {59, 9, 16, 16}, {48, 9, 16, 16}},
        {"grown past the bottom edge", {5, 40, 16, 16}, {5, 32, 16, 16}},
        {"a picture smaller than the window", {0, 0, 16, 16}, {0, 0, 4, 4}},
    };
    for (const auto& c : cases) {
        // The cases carry no picture size, so it follows from the expected width: 4 x 4 for the
        // last case, 64 x 48 for the others.
        const bool tiny = c.Rendered.width() == 4;
        EXPECT_EQ(DetailWindow::Rendered(c.Window, tiny ? 4 : 64, tiny ? 4 : 48), c.Rendered) << c.Name;
    }
}

// The picture's peak picks one format for the whole readout, so that numbers do not jump sideways
// as the pointer moves. Decimals shrink as the peak grows: four below 10, three from 10 on, none
// at 65535. Infinity and NaN have no usable magnitude and fall back to the four decimals of a
// small peak.
TEST(PixelReadout, LinearValuesKeepFiveDigitsInAlignedColumns) {
    struct Case {
        double Peak;
        const char* Pattern;
        int Width;
    };
    const Case cases[] = {
        {0.3, "0.0000", 7},
        {9.99, "0.0000", 7},
        {10, "0.000", 7},
        {65535, "0", 6},
        {std::numeric_limits<double>::infinity(), "0.0000", 7},
        {std::numeric_limits<double>::quiet_NaN(), "0.0000", 7},
    };
    for (const auto& c : cases) {
        const auto columns = PixelReadout::LinearFormat(c.Peak);
        EXPECT_EQ(columns.Pattern, c.Pattern) << c.Peak;
        EXPECT_EQ(columns.Width, c.Width) << c.Peak;
    }
    // The byte is shown as a fraction of 255 and then as itself, padded to three places: 128 / 255
    // gives 0.502. The text has the same length for 0 and for 255, which the mono readout test
    // further down relies on.
    EXPECT_EQ(PixelReadout::Shown(0), "0.000 (  0)");
    EXPECT_EQ(PixelReadout::Shown(7), "0.027 (  7)");
    EXPECT_EQ(PixelReadout::Shown(128), "0.502 (128)");
    EXPECT_EQ(PixelReadout::Shown(255), "1.000 (255)");
    // With a peak of 65535 each value takes six places after its letter and a space. 1234.5
    // becomes 1235, so a half is rounded up here and not to the even neighbour.
    const float values[] = {1234.5f, 2.0f, 65535.0f};
    EXPECT_EQ(PixelReadout::LinearPart("linear stars", values, 65535),
              "   \u00b7   linear stars  R   1235  G      2  B  65535");
}

TEST(PreviewBitmap, HistogramsCountSampledPixels) {
    const std::vector<std::uint8_t> bytes{10, 20, 30, 255, 0, 0, 0, 255, 255, 255, 255, 255, 9, 9};
    const auto histograms = PreviewBitmap::HistogramsOf(bytes);
    // The four histograms come in this order, so index 1 in the check of the large preview is red.
    // The pixel bytes themselves lie as blue, green, red, alpha: 10, 20, 30 counts as red 30.
    const auto& [luminance, red, green, blue] = histograms;
    EXPECT_EQ(red[30], 1);
    EXPECT_EQ(green[20], 1);
    EXPECT_EQ(blue[10], 1);
    EXPECT_EQ(luminance[21], 1); // 0.2126 x 30 + 0.7152 x 20 + 0.0722 x 10 = 21.4
    EXPECT_EQ(luminance[0], 1);
    EXPECT_EQ(red[255], 1);
    EXPECT_EQ(red[9], 0); // a partial pixel at the end is not counted
    // A large preview: every second pixel of 800,000.
    const std::vector<std::uint8_t> large(3'200'000, 7);
    EXPECT_EQ(PreviewBitmap::HistogramsOf(large)[1][7], 400'000);
}

TEST(PreviewBitmap, MapsForNightVisionButKeepsTheRenderedPixels) {
    const PreviewImage image{.Pixels = {0, 200, 0, 255, 10, 20, 30, 255}, .Width = 2, .Height = 1};
    // The bytes 10, 20, 30 are blue, green and red, hence qRgb(30, 20, 10).
    const QImage day = PreviewBitmap::ToBitmap(image, NightVision(false));
    EXPECT_EQ(day.pixel(0, 0), qRgb(0, 200, 0));
    EXPECT_EQ(day.pixel(1, 0), qRgb(30, 20, 10));
    EXPECT_EQ(day.dotsPerMeterX(), 3780); // 96 dpi
    const QImage night = PreviewBitmap::ToBitmap(image, NightVision(true));
    // A pure green pixel must stay visible at night without any green light, so its brightness has
    // to turn up in the red channel.
    EXPECT_EQ(qGreen(night.pixel(0, 0)), 0);
    EXPECT_GT(qRed(night.pixel(0, 0)), 0);
    EXPECT_EQ(image.Pixels[1], 200);
}

// Without night vision the bitmap shown is the render's own bytes, no copy made, and the render lives as long as
// any copy of the bitmap; at night it is a mapped copy and the render stays as it was. Both are opaque.
TEST(PreviewBitmap, ABitmapOverARenderDrawsItsOwnBytesAndKeepsThemAlive) {
    auto image = std::make_shared<const PreviewImage>(
        PreviewImage{.Pixels = {0, 200, 0, 255, 10, 20, 30, 255}, .Width = 2, .Height = 1});
    // A weak pointer does not keep the render alive, so it can tell whether a bitmap still does
    // once the test's own pointer is reset.
    const std::weak_ptr<const PreviewImage> watched = image;
    QImage day = PreviewBitmap::Over(image, NightVision(false));
    // constBits() is used because bits() would detach the QImage and give the address of a new
    // copy.
    EXPECT_EQ(day.constBits(), image->Pixels.data());
    EXPECT_FALSE(day.hasAlphaChannel());
    EXPECT_EQ(day.pixel(1, 0), qRgb(30, 20, 10));
    EXPECT_EQ(day.dotsPerMeterX(), 3780);
    image.reset();
    QImage copy = day;
    // With the first bitmap gone too, the render is held by nothing but the copy, which shares the
    // same image data.
    day = QImage();
    ASSERT_FALSE(watched.expired()) << "a copy of the bitmap still shows the render";
    EXPECT_EQ(copy.pixel(0, 0), qRgb(0, 200, 0));
    QImage written = copy;
    // QImage copies its data on the first write while it is shared, so this goes into memory of
    // its own and the render keeps its 200.
    written.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_EQ(watched.lock()->Pixels[1], 200) << "writing into a copy copies first";
    written = QImage();
    copy = QImage();
    EXPECT_TRUE(watched.expired()) << "the last copy gone, the render goes";

    const auto rendered = std::make_shared<const PreviewImage>(
        PreviewImage{.Pixels = {0, 200, 0, 255, 10, 20, 30, 255}, .Width = 2, .Height = 1});
    const QImage night = PreviewBitmap::Over(rendered, NightVision(true));
    EXPECT_NE(night.constBits(), rendered->Pixels.data());
    EXPECT_FALSE(night.hasAlphaChannel());
    EXPECT_EQ(qGreen(night.pixel(0, 0)), 0);
    EXPECT_GT(qRed(night.pixel(0, 0)), 0);
    EXPECT_EQ(rendered->Pixels[1], 200);
}

// A render with fewer bytes than its size says is drawn as far as they go, the rest black: never read past them.
TEST(PreviewBitmap, ARenderShortOfItsBytesIsDrawnAsFarAsTheyGo) {
    // A 2 x 2 picture takes 16 bytes and this one has 4, which is just the pixel at 0, 0.
    const auto image = std::make_shared<const PreviewImage>(
        PreviewImage{.Pixels = {10, 20, 30, 255}, .Width = 2, .Height = 2});
    for (const bool atNight : {false, true}) {
        const QImage bitmap = PreviewBitmap::Over(image, NightVision(atNight));
        ASSERT_EQ(bitmap.size(), QSize(2, 2));
        // Here the bitmap is a copy in daylight as well: drawing straight from the render's bytes
        // would run past their end.
        EXPECT_NE(bitmap.constBits(), image->Pixels.data());
        EXPECT_NE(bitmap.pixel(0, 0), qRgb(0, 0, 0));
        EXPECT_EQ(bitmap.pixel(1, 1), qRgb(0, 0, 0));
    }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class EditorPreview : public EditorFixture {};

// Requests that arrive during a render are merged. Two calls of RequestRender and one change of
// brightness add three to the opening's request, four in all, yet one further render serves the
// three of them, because it starts after the last change and so shows the newest looks.
TEST_F(EditorPreview, RequestsDuringARenderCostOneMorePass) {
    const auto editor = Colour();
    EXPECT_EQ(editor->Counters().PreviewRenders, 1); // the first preview, asked for by the opening
    editor->RequestRender();
    editor->RequestRender();
    editor->Look()->SetBrightness(0.3);
    EXPECT_EQ(editor->Counters().PreviewRenders, 1);
    EXPECT_FALSE(editor->RenderSettled());
    m_services.Settle();
    EXPECT_EQ(editor->Counters().RenderRequests, 4);
    EXPECT_EQ(editor->Counters().PreviewRenders, 2);
    EXPECT_TRUE(editor->RenderSettled());
    EXPECT_EQ(editor->View()->Preview().size(), QSize(64, 48));
    EXPECT_EQ(editor->View()->ShownPreview(), editor->View()->Preview());
    ASSERT_EQ(editor->View()->Histogram().size(), 256);
    int counted = 0;
    for (const int count : editor->View()->Histogram()) {
        counted += count;
    }
    // The picture's 3,072 pixels are too few to be sampled, so each one is counted once.
    EXPECT_EQ(counted, 64 * 48);
    editor->Look()->SetCurveChannel(2); // the green histogram
    EXPECT_EQ(editor->View()->Histogram().size(), 256);
}

// Each report starts the wait anew. The loop leaves 20 ms after the fifth report; 119 ms more make
// 139 and nothing is asked for, and one more makes the 140 ms that count as the end of the burst.
// The whole picture at zoom 1 needs no detail render, so the crop stays empty.
TEST_F(EditorPreview, ABurstOfViewReportsRendersOnceAfterItEnds) {
    const auto editor = Colour();
    m_services.Settle();
    const int requests = editor->Counters().RenderRequests;
    for (int i = 0; i < 5; ++i) {
        editor->ViewChanged(QRectF(0, 0, 64, 48), 1.0);
        m_services.Advance(20ms);
    }
    m_services.Advance(119ms);
    EXPECT_EQ(editor->Counters().RenderRequests, requests);
    m_services.Advance(1ms);
    EXPECT_EQ(editor->Counters().RenderRequests, requests + 1);
    m_services.Settle();
    EXPECT_EQ(editor->Counters().CropRenders, 0);
    EXPECT_TRUE(editor->View()->Crop().isNull());
}

TEST_F(EditorPreview, ZoomedInTheVisiblePartRendersAtFullSize) {
    const auto editor = Colour();
    m_services.Settle();
    editor->ViewChanged(QRectF(10, 10, 20, 20), 4.0);
    m_services.Advance(140ms);
    ASSERT_EQ(editor->Counters().CropRenders, 1);
    // The detail render's work is done here, but its result is not delivered until RunPosted. The
    // new request falls in between, so the finished detail is out of date: it must be dropped and
    // rendered again, which makes the second crop render.
    m_services.RunBackground();
    editor->RequestRender(); // overtakes the detail render under way
    m_services.RunPosted();
    EXPECT_TRUE(editor->View()->Crop().isNull());
    EXPECT_EQ(editor->Counters().CropRenders, 2);
    m_services.Settle();
    // The view of 20 x 20 at 10, 10 gets 15%, or 3, on each side: it starts at 7 and measures 26.
    EXPECT_EQ(editor->View()->CropRect(), QRectF(7, 7, 26, 26));
    EXPECT_EQ(editor->View()->Crop().size(), QSize(26, 26));
    EXPECT_EQ(editor->View()->ShownCrop(), editor->View()->Crop());

    // The readout reads the detail render where it lies.
    editor->PointerOver(QPointF(20.5, 20.5));
    EXPECT_TRUE(editor->View()->ShownAt(QPointF(20.5, 20.5), QSize(editor->ImageWidth(), editor->ImageHeight())).Found);
    EXPECT_TRUE(editor->View()->ShowPixelInfo());

    // Near the edge the detail lies where it was rendered, inside the picture.
    editor->ViewChanged(QRectF(60, 10, 4, 4), 4.0);
    m_services.Advance(140ms);
    m_services.Settle();
    // With its margin the view starts at 59, 9 and grows to 16 x 16, which would end at 75 in a
    // picture 64 wide; it is moved back to 48.
    EXPECT_EQ(editor->View()->CropRect(), QRectF(48, 9, 16, 16));

    // Zooming out drops it at once.
    editor->ViewChanged(QRectF(0, 0, 64, 48), 1.0);
    EXPECT_TRUE(editor->View()->Crop().isNull());
    EXPECT_EQ(editor->View()->CropRect(), QRectF());
}

TEST_F(EditorPreview, TheReadoutOfALargeMonoPicture) {
    LinearPicture picture{.Width = 6000, .Height = 4000};
    picture.Planes.emplace_back(std::size_t{6000} * 4000, 0.25f);
    picture.Planes[0][0] = 1.0f; // the peak
    const auto editor = Make(SourceOf(std::move(picture)));
    m_services.Settle();
    // The position falls inside pixel 12, 7: coordinates are cut down to whole pixels, not
    // rounded, so 12.7 does not become 13.
    editor->PointerOver(QPointF(12.7, 7.2));
    const std::string text = editor->View()->PixelInfo().toStdString();
    const std::string start = "X   12  Y    7   \u00b7   shown  ";
    const std::string end = "   \u00b7   linear   0.2500";
    ASSERT_GE(text.size(), start.size() + end.size());
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    // The shown value depends on how the picture is stretched for display, so its length is
    // checked in place of its digits.
    EXPECT_EQ(text.size(), start.size() + std::string("0.000 (  0)").size() + end.size()) << text;
}

TEST_F(EditorPreview, TheReadoutNamesTheLayersShown) {
    const auto editor = WithStars();
    m_services.Settle();
    editor->PointerOver(QPointF(3, 4));
    EXPECT_NE(editor->View()->PixelInfo().indexOf("linear picture  R"), -1);
    EXPECT_NE(editor->View()->PixelInfo().indexOf("linear stars  R"), -1);
    EXPECT_NE(editor->View()->PixelInfo().indexOf("shown  R"), -1);
    editor->SetShowStars(false);
    // The pointer does not move again, so the text has to follow the change of layers by itself.
    m_services.Settle(); // the render after it refreshes the readout
    EXPECT_NE(editor->View()->PixelInfo().indexOf("linear picture"), -1);
    EXPECT_EQ(editor->View()->PixelInfo().indexOf("linear stars"), -1);
    // Presenting hides the readout but does not forget the pointer: it is back afterwards without
    // a new move.
    editor->View()->SetPresenting(true);
    EXPECT_FALSE(editor->View()->ShowPixelInfo());
    editor->View()->SetPresenting(false);
    EXPECT_TRUE(editor->View()->ShowPixelInfo());
    editor->PointerOver(std::nullopt);
    EXPECT_EQ(editor->View()->PixelInfo(), "");
    EXPECT_FALSE(editor->View()->ShowPixelInfo());
}

// The before-picture is rendered on first use and then kept. The comparison must show the
// opening's looks however the looks change afterwards, and switching it off and on costs no
// further render.
TEST_F(EditorPreview, TheBeforePictureShowsTheOpeningLooks) {
    const auto editor = Colour();
    m_services.Settle();
    const QImage opening = editor->View()->Preview();
    editor->Look()->SetBrightness(0.5);
    m_services.Settle();
    ASSERT_NE(editor->View()->Preview(), opening);
    EXPECT_TRUE(editor->View()->CanCompare());
    EXPECT_TRUE(
        editor->View()->BeforeTip().startsWith("The picture as it was when the editor opened, at the same zoom"));
    editor->View()->SetComparingOriginal(true);
    // Until that render ends the current preview stands in, so the view does not go blank.
    EXPECT_EQ(editor->View()->ShownPreview(), editor->View()->Preview()); // until the before-picture is there
    EXPECT_FALSE(editor->RenderSettled());
    m_services.Settle();
    EXPECT_EQ(editor->Counters().BeforeRenders, 1);
    EXPECT_EQ(editor->View()->ShownPreview(), opening);
    EXPECT_TRUE(editor->View()->ShownCrop().isNull());
    // Looks change; the before-picture stays; turning it off and on again renders nothing new.
    editor->Look()->SetBrightness(0.4);
    editor->View()->SetComparingOriginal(false);
    editor->View()->SetComparingOriginal(true);
    m_services.Settle();
    EXPECT_EQ(editor->Counters().BeforeRenders, 1);
    EXPECT_EQ(editor->View()->ShownPreview(), opening);
}

// The before-picture is laid over the current one, which works only while both have the same width
// and height. A change of size therefore ends a running comparison, and a later attempt to switch
// it on has no effect.
TEST_F(EditorPreview, ANewSizeEndsTheComparison) {
    const auto editor = Colour();
    m_services.Settle();
    editor->View()->SetComparingOriginal(true);
    m_services.Settle();
    LinearPicture smaller = GeneratedPicture(3, 32, 48);
    editor->SetLayers(std::make_shared<EditLayer>(std::move(smaller.Planes), 32, 48, 1600, false), nullptr, false,
                      "");
    EXPECT_FALSE(editor->View()->CanCompare());
    EXPECT_EQ(editor->View()->BeforeTip(),
              "Off after a crop or a quarter turn: the picture as it was when the editor opened "
              "has another size, so it cannot be laid over this one. Undo the crop to compare "
              "again")
        << "greyed, it says why";
    EXPECT_FALSE(editor->View()->ComparingOriginal());
    editor->View()->SetComparingOriginal(true);
    EXPECT_FALSE(editor->View()->ComparingOriginal());
    // A quarter turn of a picture that is not square: the same count of pixels, another shape.
    LinearPicture turned = GeneratedPicture(3, 48, 64);
    editor->SetLayers(std::make_shared<EditLayer>(std::move(turned.Planes), 48, 64, 1600, false), nullptr, false, "");
    // 48 x 64 and 64 x 48 both make 3,072 pixels, so the test needs width and height compared, not
    // the pixel count.
    EXPECT_FALSE(editor->View()->CanCompare());
}

} // namespace
} // namespace halvorn::app
