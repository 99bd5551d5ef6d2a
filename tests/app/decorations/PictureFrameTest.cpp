/*
 * Checks picture frames from their measurements to the finished 16-bit picture, and the blur used
 * for soft shadows. LayoutOf turns a look and a picture size into margins and text sizes;
 * RenderOverlay draws the frame by itself, with a clear window; Apply puts that drawing over the
 * picture's samples in bands. The tests follow this path, so the layout numbers checked first
 * serve as expected values for the later ones. LookOf and Grey build the input, and most layout
 * cases use 6000 by 4000, where a unit is 60 pixels.
 */
#include "decorations/PictureFrame.h"
#include "decorations/SoftShadow.h"
#include "edit/EditPipeline.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <thread>
#include <vector>

namespace halvorn::app {
namespace {

// Colours, alignment and title spacing come from the style's defaults. Border width and text size
// are not set here, so they keep the values FrameLook itself starts with until a test overwrites
// them.
FrameLook LookOf(FrameStyle style, std::string title = {}, std::string subtitle = {}) {
    const PictureFrame::StyleDefaults d = PictureFrame::DefaultsOf(style);
    return FrameLook{.Style = style,
                     .Title = std::move(title),
                     .Subtitle = std::move(subtitle),
                     .FrameHex = d.FrameHex,
                     .LineHex = d.LineHex,
                     .TextHex = d.TextHex,
                     .Align = d.Align,
                     .SpacedTitle = d.SpacedTitle};
}

StretchedImage Grey(int width, int height, int channels, std::uint16_t value) {
    StretchedImage picture{.Width = width, .Height = height, .Channels = channels};
    // The cast comes first so that the product is computed in size_t and not in int.
    picture.Pixels.assign(static_cast<std::size_t>(width) * height * channels, value);
    return picture;
}

struct MarginCase {
    const char* Name;
    FrameStyle Style;
    std::string Title;
    double Border;
    FrameMargins Expected; // -1 bottom: checked by its rule below
};

TEST(PictureFrameLayout, MarginsFollowTheStyleAndTheText) {
    // Margins read left, top, right, bottom. With a unit of 60, the gallery's 420 is 7 units and
    // its 492 is 8.2; the museum's 636 and 696 are 10.6 and 11.6; the instant print's 210 and 720
    // are 3.5 and 12. A border of 0 removes the deeper bottom margin as well.
    const std::vector<MarginCase> cases{
        {"gallery without text", FrameStyle::Gallery, "", 1, {420, 420, 420, 492}},
        {"gallery without a border", FrameStyle::Gallery, "", 0, {0, 0, 0, 0}},
        {"museum without text", FrameStyle::Museum, "", 1, {636, 636, 636, 696}},
        {"caption without text", FrameStyle::Caption, "", 1, {0, 0, 0, 0}},
        {"blank title is no text", FrameStyle::Caption, "   ", 1, {0, 0, 0, 0}},
        {"instant keeps 12 units below a short text", FrameStyle::Instant, "M31", 1, {210, 210, 210, 720}},
        {"title on the picture", FrameStyle::Overlay, "M31", 1, {0, 0, 0, 0}},
    };
    for (const MarginCase& c : cases) {
        FrameLook look = LookOf(c.Style, c.Title);
        look.BorderWidth = c.Border;
        const PictureFrame::Layout layout = PictureFrame::LayoutOf(look, 6000, 4000);
        EXPECT_DOUBLE_EQ(layout.Unit, 60) << c.Name;
        EXPECT_EQ(layout.Margins, c.Expected) << c.Name << ": " << layout.Margins.ToString();
    }
}

TEST(PictureFrameLayout, TextAddsItsHeightBelowThePicture) {
    const FrameLook look = LookOf(FrameStyle::Gallery, "M31", "Andromeda");
    const PictureFrame::Layout layout = PictureFrame::LayoutOf(look, 6000, 4000);
    // The sizes below mean something only if both lines of text are present, so the test stops
    // here otherwise.
    ASSERT_TRUE(layout.HasTitle && layout.HasSubtitle);
    EXPECT_DOUBLE_EQ(layout.TitleSize, 180);
    EXPECT_DOUBLE_EQ(layout.SubtitleSize, 87);
    EXPECT_NEAR(layout.TextHeight, layout.TitleLineHeight + 54 + layout.SubtitleLineHeight, 1e-9);
    // The side margin of 7 units, 3.5 more units and the text block make up the bottom. They are
    // added first and rounded once, so rounding the parts separately could end a pixel off.
    EXPECT_EQ(layout.Margins.Bottom, std::nearbyint(420 + 210 + layout.TextHeight));
    // A tall text block deepens the instant print's band beyond its 12 units.
    FrameLook instant = LookOf(FrameStyle::Instant, "M31", "Andromeda");
    instant.TextSize = 3;
    const PictureFrame::Layout tall = PictureFrame::LayoutOf(instant, 6000, 4000);
    // The band is the larger of 720 and 360 plus the text height. The two meet at a text height of
    // 360, so this line makes sure that the second rule is the one being tested.
    EXPECT_GT(tall.TextHeight, 6 * 60);
    EXPECT_EQ(tall.Margins.Bottom, std::nearbyint(360 + tall.TextHeight));
}

TEST(PictureFrameLayout, ThePreviewIsTheFramedPictureMadeSmaller) {
    const PictureFrame::Overlay overlay = PictureFrame::RenderOverlay(LookOf(FrameStyle::Gallery), 6000, 4000, 2400);
    EXPECT_EQ(overlay.Pixels.width(), 2400);
    EXPECT_EQ(overlay.Pixels.height(), 1724); // 4912 * 2400 / 6840 = 1723.51
    // The margins stay in pixels of the full picture, although the drawing itself is scaled by
    // 2400 / 6840.
    EXPECT_EQ(overlay.Margins, (FrameMargins{420, 420, 420, 492}));
    EXPECT_EQ(overlay.Pixels.format(), QImage::Format_ARGB32_Premultiplied);
    // The frame is opaque around a clear window where the picture shows.
    EXPECT_EQ(qAlpha(overlay.Pixels.pixel(5, 5)), 255);
    // Scaled down, the window runs from about 147 to 2253 across and from 147 to 1551 down. This
    // point is well inside it, while (5, 5) above lies in the border.
    EXPECT_EQ(qAlpha(overlay.Pixels.pixel(1200, 860)), 0);
}

TEST(PictureFrameText, ALongTitleShrinksToItsRange) {
    // Two hundred wide letters at size 180 far exceed the 1000 pixels between Left and Right,
    // which forces FitLine to shrink them.
    PictureFrame::LineText line{.Text = QString(200, QLatin1Char('W')),
                                .Typeface = PictureFrame::TypefaceOf({}, true),
                                .Size = 180,
                                .Tracking = 40,
                                .Colour = {},
                                .Left = 100,
                                .Right = 1100};
    const PictureFrame::LineFit fit = PictureFrame::FitLine(line);
    EXPECT_NEAR(fit.Width, 1000, 10);
    EXPECT_LT(fit.Size, 180);
    // Tracking shrinks by the same factor as the size, so the spacing keeps its proportion to the
    // letters.
    EXPECT_NEAR(fit.Tracking / fit.Size, 40.0 / 180, 1e-9);
    line.Text = QStringLiteral("W");
    EXPECT_DOUBLE_EQ(PictureFrame::FitLine(line).Size, 180);
    line.Text.clear();
    EXPECT_DOUBLE_EQ(PictureFrame::FitLine(line).Width, 0);
}

TEST(PictureFrameText, FontsFallBackInTheirOrder) {
    // The search ignores case but returns the installed spelling. This check needs DejaVu Serif on
    // the machine that runs it.
    EXPECT_EQ(PictureFrame::FirstFound(std::vector<const char*>{"No Such Font", "dejavu serif"}),
              QStringLiteral("DejaVu Serif"));
    const QStringList& families = PictureFrame::Families();
    ASSERT_FALSE(families.isEmpty());
    // When no wanted family is installed, the first of the list is taken. The list must not be
    // empty for that, which is asserted above.
    EXPECT_EQ(PictureFrame::FirstFound(std::vector<const char*>{"No Such Font"}), families.front());
    for (const QString& family : families) {
        EXPECT_FALSE(family.startsWith(QLatin1Char('.')));
    }
}

struct ColourCase {
    std::string Hex;
    QColor Expected;
};

TEST(PictureFrameColours, HexTextsParseOrDrawBlack) {
    // B8, 73 and 40 are 184, 115 and 64. Text that can't be read gives black, but keeps the alpha
    // that was asked for.
    const std::vector<ColourCase> cases{{"B87340", QColor(0xB8, 0x73, 0x40, 90)},
                                        {"zzz", QColor(0, 0, 0, 90)},
                                        {"", QColor(0, 0, 0, 90)}};
    for (const ColourCase& c : cases) {
        EXPECT_EQ(PictureFrame::ColourOf(c.Hex, 90), c.Expected) << c.Hex;
    }
    // Halves go to the even neighbour; the alpha stays a's.
    EXPECT_EQ(PictureFrame::Mix(QColor(0, 1, 3, 40), QColor(255, 2, 4, 255), 0.5), QColor(128, 2, 4, 40));
}

TEST(PictureFrameLogo, ScalesPlacesAndFallsBackToThePicturesCorner) {
    const PictureFrame::Layout gallery = PictureFrame::LayoutOf(LookOf(FrameStyle::Gallery), 6000, 4000);
    const QRectF picture(420, 420, 6000, 4000);
    // LogoBox is given the logo's pixel size as an argument, so the test creates no file for this
    // path.
    FrameLogo logo{.Path = "logo.png", .Place = LogoPlace::BottomRight, .Size = 20, .Opacity = 1};
    const QRectF corner = PictureFrame::LogoBox(logo, QSize(400, 200), gallery, picture);
    // Size is a percentage of the picture's width: 20 of 6000 gives 1200. The inset of 150 is 2.5
    // units, which puts the box's bottom right corner at (6270, 4270).
    EXPECT_DOUBLE_EQ(corner.width(), 1200);
    EXPECT_DOUBLE_EQ(corner.right(), picture.right() - 150);
    EXPECT_DOUBLE_EQ(corner.bottom(), picture.bottom() - 150);
    logo.Place = LogoPlace::FrameBelowLeft;
    const QRectF below = PictureFrame::LogoBox(logo, QSize(300, 300), gallery, picture);
    // In the margin below, the height is held to 0.7 of the band, 0.7 * 492 = 344.4, instead of
    // the 1200 that Size alone would give. The rest is split evenly above and below, 73.8 each.
    EXPECT_NEAR(below.height(), 344.4, 1e-9);
    EXPECT_NEAR(below.width(), 344.4, 1e-9);
    EXPECT_DOUBLE_EQ(below.left(), picture.left());
    EXPECT_NEAR(below.top() - picture.bottom(), (492 - 344.4) / 2, 1e-9);
    // A caption band without text has no margin below: the logo goes into the picture's bottom left corner.
    const PictureFrame::Layout caption = PictureFrame::LayoutOf(LookOf(FrameStyle::Caption), 6000, 4000);
    const QRectF bare(0, 0, 6000, 4000);
    const QRectF fallen = PictureFrame::LogoBox(logo, QSize(300, 300), caption, bare);
    EXPECT_DOUBLE_EQ(fallen.left(), 150);
    EXPECT_DOUBLE_EQ(fallen.bottom(), 4000 - 150);
}

TEST(PictureFrameApply, ComposesTheFrameOverTheUntouchedPicture) {
    // 40000 is not a multiple of 257: the nearest 8-bit levels are 39835 and 40092. A picture that
    // passed through 8 bits on its way would therefore fail the exact comparison below.
    const StretchedImage picture = Grey(200, 120, 1, 40000);
    const FrameLook look = LookOf(FrameStyle::Gallery, "M31");
    const StretchedImage framed = PictureFrame::Apply(picture, look, nullptr, {});
    const PictureFrame::Layout layout = PictureFrame::LayoutOf(look, 200, 120);
    ASSERT_EQ(framed.Channels, 3);
    EXPECT_EQ(framed.Width, 200 + 2 * static_cast<int>(layout.Margins.Left));
    EXPECT_EQ(framed.Height, 120 + static_cast<int>(layout.Margins.Top + layout.Margins.Bottom));
    // The picture's own pixels come out as three equal channels, untouched inside the frame's window.
    const auto at = [&](int x, int y, int k) {
        return framed.Pixels[(static_cast<std::size_t>(y) * framed.Width + x) * 3 + k];
    };
    const int left = static_cast<int>(layout.Margins.Left);
    const int top = static_cast<int>(layout.Margins.Top);
    for (int y = 0; y < 120; y += 7) {
        for (int x = 0; x < 200; x += 7) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(at(left + x, top + y, k), 40000) << x << "," << y;
            }
        }
    }
    // The frame's opaque corner is its colour times 257.
    const QColor corner = PictureFrame::Mix(PictureFrame::ColourOf(look.FrameHex, 255), Qt::white, 0.035);
    // Multiplying by 257 maps 0 to 255 exactly onto 0 to 65535. The tolerance is two 8-bit levels.
    EXPECT_NEAR(at(0, 0, 0), corner.red() * 257, 2 * 257);
}

TEST(PictureFrameApply, BlendsWhatThePreviewShowsAtFullSize) {
    // On the picture, the scrim and the text blend by the integer rule: s (255 - a) / 255 + c 257.
    StretchedImage picture{.Width = 300, .Height = 200, .Channels = 3};
    picture.Pixels.resize(300u * 200 * 3);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        // A ramp that wraps around gives neighbouring samples different values, so a shifted pixel
        // or swapped channel would show.
        picture.Pixels[i] = static_cast<std::uint16_t>((i * 37) % 65536);
    }
    const FrameLook look = LookOf(FrameStyle::Overlay, "Andromeda", "M31");
    const StretchedImage framed = PictureFrame::Apply(picture, look, nullptr, {});
    ASSERT_EQ(framed.Width, 300);
    ASSERT_EQ(framed.Height, 200);
    // The limit of 1000 is above the picture's width, so the overlay comes at full size and lines
    // up with the framed picture pixel by pixel. In RGBA8888 the bytes are red, green, blue and
    // alpha on any platform, which lets k index both images.
    const QImage overlay =
        PictureFrame::RenderOverlay(look, 300, 200, 1000).Pixels.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int blended = 0;
    int worst = 0;
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        const std::uint8_t* row = overlay.constScanLine(y);
        for (int x = 0; x < 300; ++x) {
            const std::uint8_t* c = row + x * 4;
            for (int k = 0; k < 3; ++k) {
                const std::size_t i = (static_cast<std::size_t>(y) * 300 + x) * 3 + k;
                const std::uint32_t s = picture.Pixels[i];
                // The overlay's colour is premultiplied, so c is not multiplied by a again. With s
                // 40000, a 102 and c 30 the sum is 40000 * 153 / 255 + 30 * 257 = 24000 + 7710 =
                // 31710. The limit takes effect only if a channel exceeds its alpha.
                const std::uint32_t expected =
                    c[3] == 0 ? s
                    : c[3] == 255
                        ? c[k] * 257u
                        : std::min<std::uint32_t>(65535, s * (255u - c[3]) / 255u + c[k] * 257u);
                const int off = std::abs(static_cast<int>(framed.Pixels[i]) - static_cast<int>(expected));
                worst = std::max(worst, off);
                differing += off > 0 ? 1 : 0;
            }
            blended += c[3] > 0 && c[3] < 255 ? 1 : 0;
        }
    }
    // Without enough half-transparent pixels the comparison would hardly exercise the blending.
    EXPECT_GT(blended, 1000);
    // The two pixel formats take apart paths through the rasteriser: a few glyph-edge samples differ by a few levels.
    EXPECT_LT(differing, 200) << "worst " << worst;
    EXPECT_LE(worst, 8 * 257);
}

TEST(PictureFrameApply, EndsWithAShortBandAndReportsOne) {
    const StretchedImage picture = Grey(100, 1100, 3, 1000);
    std::vector<double> reports;
    const StretchedImage framed =
        PictureFrame::Apply(picture, LookOf(FrameStyle::Overlay), [&](double f) { reports.push_back(f); }, {});
    ASSERT_EQ(framed.Height, 1100);
    ASSERT_EQ(reports.size(), 3u);
    // Bands are 512 rows high, so 1100 rows end at 512, 1024 and 1100, and progress is reported
    // after each. The last band has 76 rows.
    EXPECT_DOUBLE_EQ(reports[0], 512.0 / 1100);
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
    // The keyline is drawn in the last band too.
    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the call, so Apply has to notice it by itself and throw
    // instead of returning a partial picture.
    EXPECT_THROW(PictureFrame::Apply(picture, LookOf(FrameStyle::Overlay), nullptr, stop.get_token()),
                 RenderCancelled);
    EXPECT_THROW(PictureFrame::Apply(StretchedImage{}, LookOf(FrameStyle::Overlay), nullptr, {}),
                 std::invalid_argument);
}

TEST(PictureFrameApply, FourFramesDrawnAtOnceDrawAlike) {
    const FrameLook look = LookOf(FrameStyle::Museum, "M31", "Andromeda galaxy");
    const QImage alone = PictureFrame::RenderOverlay(look, 900, 600, 600).Pixels;
    // Sized before the threads start: each one writes its own element, and the vector must not
    // reallocate meanwhile.
    std::vector<QImage> drawn(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value, because the loop changes i while the thread may still be
        // starting.
        threads.emplace_back([&, i] { drawn[i] = PictureFrame::RenderOverlay(look, 900, 600, 600).Pixels; });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const QImage& image : drawn) {
        EXPECT_EQ(image, alone);
    }
}

TEST(SoftShadowBlur, ComesCloseToATrueGaussian) {
    constexpr int Side = 160;
    constexpr int SquareFrom = 60;
    constexpr int SquareTo = 100;
    constexpr double Sigma = 8;
    QImage mask(Side, Side, QImage::Format_Alpha8);
    // A new QImage has undefined contents, so the area around the square must be cleared first.
    mask.fill(0);
    for (int y = SquareFrom; y < SquareTo; ++y) {
        for (int x = SquareFrom; x < SquareTo; ++x) {
            mask.scanLine(y)[x] = 255;
        }
    }
    SoftShadow::Blur(mask, Sigma);
    const auto spread = [&](double x) {
        const double root = Sigma * std::sqrt(2.0);
        // Share of a Gaussian centred on the pixel's middle, x + 0.5, that falls between the
        // square's edges. A Gaussian separates into rows and columns, so the product of two shares
        // is the expected value; at (80, 80) it is about 0.987 * 0.987 * 255 = 249.
        return 0.5 * (std::erf((x + 0.5 - SquareFrom) / root) - std::erf((x + 0.5 - SquareTo) / root));
    };
    double worst = 0;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const double expected = 255 * spread(x) * spread(y);
            worst = std::max(worst, std::abs(mask.scanLine(y)[x] - expected));
        }
    }
    EXPECT_LT(worst, 0.05 * 255);
    EXPECT_NEAR(mask.scanLine(80)[80], 255 * spread(80) * spread(80), 0.05 * 255);
}

} // namespace
} // namespace halvorn::app
