/*
 * Renders flat dark pictures with and without sky notes, then checks what the export adds to them
 * and how it writes them to disk. OneObject and Plain supply the input, and BottomRightChanges
 * reduces a render to the columns that differ from its source in the quarter where the signature
 * goes. The scaling test runs the same steps on a 1:1 picture and on one four times as wide, whose
 * units are three pixels, and compares the two widths. The last test leaves rendering aside and
 * works on files.
 */
#include "decorations/PictureExport.h"

#include "decorations/SkyNotes.h"
#include "export/ExportError.h"
#include "services/NightVision.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace halvorn::app {
namespace {

// Notes of a picture that size with one object near its top-left corner, far from the signature.
SkyNotes OneObject(int width, int height) {
    SkyAnnotations sky;
    sky.SensorWidth = width;
    sky.SensorHeight = height;
    // At a tenth of the width the mark's centre stays in the left half, outside the quarter that
    // BottomRightChanges scans; compass and scale bar are off, so they add no changes there
    // either. For 1200 by 800 this gives X 120, Y 80 and a size of 24.
    sky.Objects.push_back(DsoMark{.Label = "NGC 1", .X = width * 0.1, .Y = height * 0.1, .SizePx = width * 0.02});
    return SkyNotes{.Sky = std::move(sky), .Compass = false, .ScaleBar = false, .Density = 1};
}

QImage Plain(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(20, 24, 30));
    return picture;
}

// The columns of the bottom-right quarter in which the render differs from the picture.
struct Changed {
    int Left = -1;
    int Right = -1;
    // Starts true and can only be cleared, so it also holds when nothing changed. Check that Right
    // exceeds Left before relying on it.
    bool OnlyRed = true;
};
Changed BottomRightChanges(const QImage& rendered, const QImage& picture) {
    Changed changed;
    for (int y = rendered.height() / 2; y < rendered.height(); ++y) {
        for (int x = rendered.width() / 2; x < rendered.width(); ++x) {
            const QRgb now = rendered.pixel(x, y);
            if (now == picture.pixel(x, y)) {
                continue;
            }
            // Left needs the test for -1, since min would keep that value for good; in Right, max
            // replaces it unaided.
            changed.Left = changed.Left < 0 ? x : std::min(changed.Left, x);
            changed.Right = std::max(changed.Right, x);
            // The source is dark, so light of another hue lifts green or blue above it, while a
            // shadow that darkens the pixel still passes.
            changed.OnlyRed = changed.OnlyRed && qGreen(now) <= qGreen(picture.pixel(x, y)) &&
                              qBlue(now) <= qBlue(picture.pixel(x, y));
        }
    }
    return changed;
}

TEST(PictureExport, LayoutIsOneToOneUpTo1600AndScaledBeyond) {
    const NightVision day(false);
    const struct {
        int Width, Height, Layout;
        // 1600 is the widest case laid out 1:1. At 4800 the layout stays 1600 wide, so a unit is
        // 4800 / 1600 = 3 pixels and the density 96 * 3 = 288.
        double PerUnit, DotsPerInch;
    } cases[] = {{1200, 800, 1200, 1, 96}, {1600, 900, 1600, 1, 96}, {4800, 3200, 1600, 3, 288}};
    for (const auto& c : cases) {
        EXPECT_EQ(PictureExport::LayoutWidth(c.Width), c.Layout) << c.Width;
        EXPECT_DOUBLE_EQ(PictureExport::PixelsPerUnit(c.Width), c.PerUnit) << c.Width;
        const QImage rendered = PictureExport::RenderAnnotated(Plain(c.Width, c.Height), nullptr, day);
        EXPECT_EQ(rendered.size(), QSize(c.Width, c.Height));
        // QImage keeps whole dots per metre, and 96 per inch is about 3779.5 of them, hence the
        // tolerance.
        EXPECT_NEAR(rendered.dotsPerMeterX() * 0.0254, c.DotsPerInch, 0.1) << c.Width;
    }
    EXPECT_TRUE(PictureExport::RenderAnnotated(QImage(), nullptr, day).isNull());
}

TEST(PictureExport, SignatureOnlyWithAnnotationsAndScaledWithTheLayout) {
    const NightVision day(false);
    const QImage small = Plain(1200, 800);
    // No notes, or notes with nothing to draw: the picture exactly as it was.
    EXPECT_EQ(PictureExport::RenderAnnotated(small, nullptr, day), small.convertToFormat(QImage::Format_RGB32));
    SkyNotes empty = OneObject(1200, 800);
    empty.Sky.Objects.clear();
    EXPECT_FALSE(PictureExport::HasAnnotations(&empty));
    EXPECT_EQ(BottomRightChanges(PictureExport::RenderAnnotated(small, &empty, day), small).Right, -1);

    const SkyNotes smallNotes = OneObject(1200, 800);
    ASSERT_TRUE(PictureExport::HasAnnotations(&smallNotes));
    const Changed one = BottomRightChanges(PictureExport::RenderAnnotated(small, &smallNotes, day), small);
    ASSERT_GT(one.Right, one.Left);
    EXPECT_NEAR(1200 - 1 - one.Right, 13, 3); // the shadow's right margin, in pixels at 1:1

    const QImage wide = Plain(4800, 3200);
    const SkyNotes wideNotes = OneObject(4800, 3200);
    const Changed three = BottomRightChanges(PictureExport::RenderAnnotated(wide, &wideNotes, day), wide);
    const double ratio = static_cast<double>(three.Right - three.Left) / (one.Right - one.Left);
    EXPECT_NEAR(ratio, 3.0, 0.3);
}

TEST(PictureExport, SignatureIsRedUnderNightVision) {
    const QImage picture = Plain(800, 600);
    const SkyNotes notes = OneObject(800, 600);
    const Changed night = BottomRightChanges(PictureExport::RenderAnnotated(picture, &notes, NightVision(true)), picture);
    ASSERT_GT(night.Right, night.Left);
    EXPECT_TRUE(night.OnlyRed);
    // The same notes by day must clear OnlyRed, which shows that the check can fail.
    const Changed day = BottomRightChanges(PictureExport::RenderAnnotated(picture, &notes, NightVision(false)), picture);
    EXPECT_FALSE(day.OnlyRed);
}

TEST(PictureExport, WritesTheFormatTheNameSaysThroughAPartFile) {
    halvorn::testing::TempDir dir;
    const QImage picture = Plain(40, 30);
    const struct {
        const char* Name;
        const char* Format;
    } cases[] = {{"a.png", "png"}, {"b.PnG", "png"}, {"c.jpg", "jpeg"}, {"d.jpeg", "jpeg"}};
    for (const auto& c : cases) {
        const auto path = dir / c.Name;
        PictureExport::Write(picture, path);
        QImage read;
        // The format is named here, so the mixed case of b.PnG must still have led to PNG data.
        // Below, the size alone is compared, as JPEG does not promise exact pixels.
        EXPECT_TRUE(read.load(QString::fromStdString(path.string()), c.Format)) << c.Name;
        EXPECT_EQ(read.size(), QSize(40, 30)) << c.Name;
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
    }
    // A name that names no picture format is refused, and nothing written.
    EXPECT_THROW(PictureExport::Write(picture, dir / "e.bmp"), ExportError);
    EXPECT_FALSE(std::filesystem::exists(dir / "e.bmp"));
    EXPECT_TRUE(PictureExport::IsWcs("x.WcS"));
    EXPECT_FALSE(PictureExport::IsWcs("x.wcs.jpg"));
}

} // namespace
} // namespace halvorn::app
