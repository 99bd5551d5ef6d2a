/*
 * Checks the panel of enlarged cut-outs beside a picture: where its tiles go, how marks are
 * ordered and named, which colours it takes, and what is finally drawn. The layout tests need only
 * sizes, marks and a style, and compare rectangles. The drawing tests compose a small canvas in
 * the order picture, sky notes, insets, and then read single pixels. Tiles and marks share their
 * index, so the marks given to Layout and Draw must be the same list in the same order.
 */
#include "decorations/ObjectInsets.h"

#include "catalog/SkyAnnotations.h"
#include "decorations/PictureFrame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// The fixed values matter to some tests: the detail "G" is written out as "Galaxy", and a test
// that needs another size or type overwrites it.
DsoMark MarkAt(double x, double y, std::string label = "NGC 1") {
    return DsoMark{.Label = std::move(label), .Detail = "G", .X = x, .Y = y, .SizePx = 40, .MajorArcmin = 5};
}

std::vector<DsoMark> Marks(int count) {
    std::vector<DsoMark> marks;
    for (int i = 0; i < count; ++i) {
        // Both coordinates grow with each mark, so no two marks share a row or a column of the
        // picture.
        marks.push_back(MarkAt(100 + 50 * i, 100 + 20 * i, "M " + std::to_string(i + 1)));
    }
    return marks;
}

// The distinct tops of the tiles, top first, and how many tiles each row holds.
std::vector<int> RowCounts(const InsetLayout& layout) {
    std::vector<float> tops;
    std::vector<int> counts;
    for (const InsetRect& tile : layout.Tiles) {
        // Only the last top is compared, so the tiles have to arrive row by row. The small
        // tolerance keeps float rounding from splitting a row; seven tiles in rows of four and
        // three give {4, 3}.
        if (tops.empty() || std::abs(tile.Top - tops.back()) > 0.01F) {
            tops.push_back(tile.Top);
            counts.push_back(0);
        }
        ++counts.back();
    }
    return counts;
}

// Takes the first and last tile of one row by index and returns the middle between the row's outer
// edges.
float CentreOfRow(const InsetLayout& layout, std::size_t first, std::size_t last) {
    return (layout.Tiles[first].Left + layout.Tiles[last].Right) / 2;
}

// One layout to try and the tiles expected in each row, from the top. Name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct RowsCase {
    const char* Name;
    InsetSide Side;
    int Marks;
    // Zero leaves the number of rows or columns to the layout.
    int Lines;
    InsetLinks Links;
    std::vector<int> Rows;
};

// Carries no state; it only ties the table of cases to the test below.
class ObjectInsetsRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ObjectInsetsRows, PutsTheTilesInRowsAndColumns) {
    const RowsCase& c = GetParam();
    InsetStyle style;
    style.Side = c.Side;
    style.Lines = c.Lines;
    style.Links = c.Links;
    const InsetLayout layout = ObjectInsets::Layout(3000, 2000, Marks(c.Marks), style);
    ASSERT_EQ(layout.Tiles.size(), static_cast<std::size_t>(c.Marks));
    EXPECT_EQ(RowCounts(layout), c.Rows);
}

// Below the picture, six tiles still fit one row and a seventh starts a second. Beside it, four
// stay in one column, five take two and ten take three. Connecting lines force a single row or
// column even when 2 or 3 are asked for, and asking for 3 rows with two marks gives only 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectInsetsRows,
    testing::Values(RowsCase{"SixBelowInOneRow", InsetSide::Bottom, 6, 0, InsetLinks::Numbers, {6}},
                    RowsCase{"SevenBelowInTwoRows", InsetSide::Bottom, 7, 0, InsetLinks::Numbers, {4, 3}},
                    RowsCase{"TenBesideInThreeColumns", InsetSide::Right, 10, 0, InsetLinks::Numbers, {3, 3, 3, 1}},
                    RowsCase{"FourBesideInOneColumn", InsetSide::Left, 4, 0, InsetLinks::Numbers, {1, 1, 1, 1}},
                    RowsCase{"FiveBesideInTwoColumns", InsetSide::Right, 5, 0, InsetLinks::Numbers, {2, 2, 1}},
                    RowsCase{"LinesForceOneColumn", InsetSide::Right, 5, 3, InsetLinks::Lines, {1, 1, 1, 1, 1}},
                    RowsCase{"LinesForceOneRow", InsetSide::Top, 8, 2, InsetLinks::Lines, {8}},
                    RowsCase{"AskedRowsAtMostTheMarks", InsetSide::Bottom, 2, 3, InsetLinks::None, {1, 1}}),
    [](const testing::TestParamInfo<RowsCase>& info) { return info.param.Name; });

TEST(ObjectInsets, CentresAShortLastRow) {
    InsetStyle below;
    below.Side = InsetSide::Bottom;
    const InsetLayout seven = ObjectInsets::Layout(3000, 2000, Marks(7), below);
    // Tiles 0 to 3 form the first row and 4 to 6 the second; both are centred on half the
    // picture's width of 3000.
    EXPECT_NEAR(CentreOfRow(seven, 0, 3), 1500, 0.01);
    EXPECT_NEAR(CentreOfRow(seven, 4, 6), 1500, 0.01);

    const InsetLayout ten = ObjectInsets::Layout(3000, 2000, Marks(10), InsetStyle{});
    // Tile 9 stands alone under three full rows, so it is compared with the first row's centre,
    // which needs no knowledge of the panel's width.
    EXPECT_NEAR(CentreOfRow(ten, 9, 9), CentreOfRow(ten, 0, 2), 0.01);
}

TEST(ObjectInsets, PlacesThePictureAndThePanelOnEachSide) {
    // PanelFirst means that the panel lies left of or above the picture; Across means that it adds
    // to the width and not to the height.
    struct Case {
        InsetSide Side;
        bool PanelFirst;
        bool Across;
    };
    for (const Case c : {Case{InsetSide::Right, false, true}, Case{InsetSide::Left, true, true},
                         Case{InsetSide::Bottom, false, false}, Case{InsetSide::Top, true, false}}) {
        InsetStyle style;
        style.Side = c.Side;
        const InsetLayout layout = ObjectInsets::Layout(3000, 2000, Marks(3), style);
        SCOPED_TRACE(ToString(c.Side));
        EXPECT_FLOAT_EQ(layout.Picture.Width(), 3000);
        EXPECT_FLOAT_EQ(layout.Picture.Height(), 2000);
        // The unit is a hundredth of the shorter side here: 2000 gives 20. The heading test below
        // has 1500 and a unit of 15.
        EXPECT_FLOAT_EQ(layout.Unit, 20);
        if (c.Across) {
            EXPECT_EQ(layout.Height, 2000);
            // The panel's width may be a fraction, so the canvas is rounded up to whole pixels and
            // cuts nothing off.
            EXPECT_EQ(layout.Width, static_cast<int>(std::ceil(3000 + layout.Panel.Width())));
            // Panel and picture must share one edge exactly: the panel's left edge is at 3000 on
            // the right side, and its right edge is where the picture starts on the left side.
            EXPECT_EQ(c.PanelFirst ? layout.Panel.Right : layout.Panel.Left, c.PanelFirst ? layout.Picture.Left : 3000);
        } else {
            EXPECT_EQ(layout.Width, 3000);
            EXPECT_EQ(layout.Height, static_cast<int>(std::ceil(2000 + layout.Panel.Height())));
            EXPECT_EQ(c.PanelFirst ? layout.Panel.Bottom : layout.Panel.Top, c.PanelFirst ? layout.Picture.Top : 2000);
        }
        for (const InsetRect& tile : layout.Tiles) {
            EXPECT_FLOAT_EQ(tile.Width(), tile.Height());
            EXPECT_GE(tile.Left, layout.Panel.Left);
            EXPECT_LE(tile.Right, layout.Panel.Right);
            EXPECT_GE(tile.Top, layout.Panel.Top);
        }
    }
}

TEST(ObjectInsets, HoldsStyleNumbersWithinTheirRanges) {
    struct Case {
        const char* Field;
        double Out;
        double Edge;
    };
    for (const Case c : {Case{"TextSize", 5, 2}, Case{"TextSize", 0.1, 0.5}, Case{"TileSize", 0.1, 0.4},
                         Case{"TileSize", 3, 1}}) {
        InsetStyle out;
        InsetStyle edge;
        // Set accepts a number outside the range, so the limit shows only in the finished layout.
        // A text size of 5 must lay out exactly like 2, and 0.1 like 0.5.
        ASSERT_TRUE(out.Set(c.Field, std::to_string(c.Out)));
        ASSERT_TRUE(edge.Set(c.Field, std::to_string(c.Edge)));
        EXPECT_EQ(ObjectInsets::Layout(2400, 1600, Marks(5), out), ObjectInsets::Layout(2400, 1600, Marks(5), edge))
            << c.Field << " " << c.Out;
    }
}

TEST(ObjectInsets, GivesABlankHeadingNoBand) {
    InsetStyle blank;
    // A heading of spaces counts as none, just like one that is switched off, so neither leaves an
    // empty band above the tiles.
    blank.Heading = "   ";
    InsetStyle off;
    off.HeadingOn = false;
    InsetStyle on;
    for (const InsetSide side : {InsetSide::Right, InsetSide::Bottom}) {
        blank.Side = off.Side = on.Side = side;
        EXPECT_EQ(ObjectInsets::Layout(2000, 1500, Marks(3), blank).Heading.Height(), 0);
        EXPECT_EQ(ObjectInsets::Layout(2000, 1500, Marks(3), off).Heading.Height(), 0);
        // At a unit of 15 the band is 51 + 22.5 = 73.5 pixels high.
        EXPECT_FLOAT_EQ(ObjectInsets::Layout(2000, 1500, Marks(3), on).Heading.Height(), 15 * 3.4F + 15 * 1.5F);
    }
}

TEST(ObjectInsets, OrdersTheMarksForTheirPanel) {
    // Marks a and c share Y = 10 to show what happens on a tie, and d has no position at all.
    const std::vector<DsoMark> marks{MarkAt(30, 10, "a"), MarkAt(10, 50, "b"), MarkAt(20, 10, "c"),
                                     MarkAt(NAN, NAN, "d")};
    const auto labels = [](const std::vector<DsoMark>& ordered) {
        std::string text;
        for (const DsoMark& mark : ordered) {
            text += mark.Label;
        }
        return text;
    };
    // Beside the picture the marks run from the top down, which is from large Y to small, as Y
    // counts from the bottom. The tied a and c keep their given order, and the mark without a
    // position goes last.
    EXPECT_EQ(labels(ObjectInsets::InOrder(marks, InsetSide::Right)), "bacd");
    EXPECT_EQ(labels(ObjectInsets::InOrder(marks, InsetSide::Left)), "bacd");
    // Above or below, the marks run from left to right by X. NaN ranks below every number, so d
    // now comes first, where the falling order put it last.
    EXPECT_EQ(labels(ObjectInsets::InOrder(marks, InsetSide::Bottom)), "dbca");
    EXPECT_EQ(labels(ObjectInsets::InOrder(marks, InsetSide::Top)), "dbca");
}

TEST(ObjectInsets, NamesAnObjectByItsDesignation) {
    struct Case {
        const char* Label;
        std::optional<std::string> Common;
        const char* Name;
    };
    // The common name is taken out of the label along with the space before it. A label without it
    // stays whole, and one that is nothing else leaves an empty name.
    for (const Case& c : {Case{"M 51 Whirlpool Galaxy", "Whirlpool Galaxy", "M 51"},
                          Case{"M 51", "Whirlpool Galaxy", "M 51"}, Case{"NGC 224 Andromeda", "Galaxy", "NGC 224 Andromeda"},
                          Case{"M 42", std::nullopt, "M 42"}, Case{"Orion Nebula", "Orion Nebula", ""}}) {
        DsoMark mark = MarkAt(0, 0, c.Label);
        mark.CommonName = c.Common;
        EXPECT_EQ(ObjectInsets::NameOf(mark), c.Name) << c.Label;
    }
}

TEST(ObjectInsets, WritesSizesAndDetails) {
    struct Case {
        double Arcmin;
        const char* Text;
    };
    // The unit is chosen before rounding, so 59.99 stays in arcminutes and reads 60 instead of
    // turning into 1 degree. A zero after the decimal point is dropped, as in 1 degree for 60.
    for (const Case& c : {Case{90, "1.5\u00b0"}, Case{12.34, "12.3\u2032"}, Case{60, "1\u00b0"}, Case{0.5, "30\u2033"},
                          Case{1, "1\u2032"}, Case{59.99, "60\u2032"}}) {
        EXPECT_EQ(ObjectInsets::Extent(c.Arcmin), c.Text) << c.Arcmin;
    }
    DsoMark full = MarkAt(0, 0);
    full.Detail = "OCl";
    full.MajorArcmin = 90;
    full.Magnitude = 6.24;
    // The parts are type, size and magnitude, the last with one decimal: 6.24 becomes 6.2.
    EXPECT_EQ(ObjectInsets::DetailOf(full), "Open cluster  \u00b7  1.5\u00b0  \u00b7  mag 6.2");
    DsoMark bare = MarkAt(0, 0);
    // An unknown size or magnitude is left out together with its separator, so only the type
    // remains.
    bare.MajorArcmin = NAN;
    bare.Magnitude = NAN;
    EXPECT_EQ(ObjectInsets::DetailOf(bare), "Galaxy");
}

TEST(ObjectInsets, ChoosesThePanelColours) {
    QImage sky(128, 64, QImage::Format_ARGB32_Premultiplied);
    sky.fill(QColor(100, 50, 200));
    InsetStyle style;
    style.TextHex = "112233";
    // Text that is no colour must fall back to the panel's own accent instead of failing.
    style.AccentHex = "not a colour";
    ObjectInsets::Palette night = ObjectInsets::Colours(style, sky);
    EXPECT_FALSE(night.Light);
    EXPECT_EQ(night.Paper, QColor(0x0B, 0x0E, 0x14));
    EXPECT_EQ(night.Text, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(night.Accent, QColor(0xF3, 0xEE, 0xE2));
    style.Paper = InsetPaper::Paper;
    const ObjectInsets::Palette paper = ObjectInsets::Colours(style, sky);
    EXPECT_TRUE(paper.Light);
    // TextHex is still set to 112233, yet the light paper keeps its own dark ink.
    EXPECT_EQ(paper.Text, QColor(0x1F, 0x1E, 0x22));
    EXPECT_EQ(paper.Accent, QColor(0x3A, 0x38, 0x40));
    style.Paper = InsetPaper::Sky;
    // The sky paper is the picture's colour at four fifths of its level: 100, 50, 200 become 80,
    // 40, 160.
    EXPECT_EQ(ObjectInsets::Colours(style, sky).Paper, QColor(80, 40, 160));
    EXPECT_EQ(ObjectInsets::SkyOf(QImage()), QColor(0, 0, 0));
}

TEST(ObjectInsets, KeepsThePictureBadgeInsideThePicture) {
    const InsetRect picture{100, 0, 1100, 800};
    // The badge needs 10 pixels to each edge. The picture starts at (100, 0), so a badge near that
    // corner is pushed in to (110, 10).
    const QPointF corner = ObjectInsets::BadgeBeside(QPointF(101, 1), 5, 10, picture);
    EXPECT_DOUBLE_EQ(corner.x(), 110);
    EXPECT_DOUBLE_EQ(corner.y(), 10);
    const QPointF free = ObjectInsets::BadgeBeside(QPointF(600, 400), 10, 10, picture);
    // With room on all sides the badge stands 21.5 pixels to the left of the point.
    EXPECT_DOUBLE_EQ(free.x(), 600 - 10 - 11.5);
    // A picture smaller than the badge holds it at its centre rather than at an edge clamping chose.
    const QPointF small = ObjectInsets::BadgeBeside(QPointF(3, 3), 5, 10, InsetRect{0, 0, 8, 6});
    EXPECT_DOUBLE_EQ(small.x(), 4);
    EXPECT_DOUBLE_EQ(small.y(), 3);
}

TEST(ObjectInsets, ShortensATextThatDoesNotFit) {
    const QFont font = PictureFrame::Sized(PictureFrame::TypefaceOf({}, false), 12);
    EXPECT_EQ(ObjectInsets::Fit("M 31", font, 0, 1000), "M 31");
    const QString shortened = ObjectInsets::Fit("Andromeda Galaxy", font, 0, 60);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("\u2026")));
    // The full text has 16 characters. How many remain depends on the font, so only the upper
    // bound is checked.
    EXPECT_LT(shortened.size(), 16);
    // Even when nothing fits, the ellipsis is returned and not an empty text.
    EXPECT_EQ(ObjectInsets::Fit("Andromeda Galaxy", font, 0, 1), QStringLiteral("\u2026"));
}

// A picture of a dark sky with one bright green object, and its sky notes stood in by a red wash over the canvas.
struct Scene {
    QImage Picture;
    SkyAnnotations Sky;
    std::vector<DsoMark> Marks;
};

Scene GreenObject() {
    Scene scene;
    scene.Picture = QImage(600, 400, QImage::Format_ARGB32_Premultiplied);
    scene.Picture.fill(QColor(10, 10, 20));
    QPainter painter(&scene.Picture);
    // The square covers columns 280 to 319 and rows 180 to 219, so its middle is at (300, 200),
    // where the first mark points once half a pixel is added.
    painter.fillRect(QRect(280, 180, 40, 40), QColor(0, 230, 0));
    scene.Sky.SensorWidth = 600;
    scene.Sky.SensorHeight = 400;
    // Y counts from the bottom row: row 200 from the top is 400 - 200 - 0.5 from the bottom.
    scene.Marks = {MarkAt(299.5, 199.5, "M 1"), MarkAt(-5000, -5000, "Off")};
    return scene;
}

QImage Composed(const Scene& scene, const InsetStyle& style, InsetLayout& layout) {
    // Hands the layout back through the parameter, since the tests need the tile positions to know
    // which pixels to read.
    layout = ObjectInsets::Layout(scene.Picture.width(), scene.Picture.height(), scene.Marks, style);
    QImage canvas(layout.Width, layout.Height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(QPointF(layout.Picture.Left, layout.Picture.Top), scene.Picture);
    // The wash goes on the canvas alone, while Draw gets the untouched picture. A tile copied from
    // the canvas by mistake would therefore show red.
    painter.fillRect(layout.Picture.ToRectF(), QColor(255, 0, 0, 128));
    ObjectInsets::Draw(painter, scene.Picture, layout, scene.Sky, scene.Marks, style);
    return canvas;
}

// Cuts the position down to whole numbers, so a point anywhere inside a pixel reads that pixel.
QColor At(const QImage& image, QPointF point) {
    return image.pixelColor(static_cast<int>(point.x()), static_cast<int>(point.y()));
}

TEST(ObjectInsets, CutsTilesFromThePictureAlone) {
    const Scene scene = GreenObject();
    for (const InsetSide side : {InsetSide::Right, InsetSide::Left, InsetSide::Bottom, InsetSide::Top}) {
        InsetStyle style;
        style.Side = side;
        InsetLayout layout;
        const QImage canvas = Composed(scene, style, layout);
        SCOPED_TRACE(ToString(side));
        const QColor object = At(canvas, layout.Tiles[0].ToRectF().center());
        EXPECT_GT(object.green(), 200);
        // Half-covered by the wash, the green would drop to about 115 and red would rise to about
        // 128, far outside both limits.
        EXPECT_LT(object.red(), 30);
        // The cut-out of an object far off the picture leaves the tile's dark fill.
        EXPECT_EQ(At(canvas, layout.Tiles[1].ToRectF().center()), QColor(5, 6, 8));
        // Two pixels in from the panel's corner there is only paper, away from tiles and text.
        const QPointF paper(layout.Panel.Left + 2, layout.Panel.Top + 2);
        EXPECT_EQ(At(canvas, paper), QColor(0x0B, 0x0E, 0x14));
    }
}

TEST(ObjectInsets, DrawsOnTheLightPaperWithItsOwnColours) {
    const Scene scene = GreenObject();
    InsetStyle style;
    style.Paper = InsetPaper::Paper;
    style.Shape = InsetShape::Circle;
    style.Links = InsetLinks::Lines;
    InsetLayout layout;
    const QImage canvas = Composed(scene, style, layout);
    EXPECT_EQ(At(canvas, QPointF(layout.Panel.Right - 2, layout.Panel.Bottom - 2)), QColor(0xEF, 0xEB, 0xE3));
    // A round tile leaves its corners to the paper (or its shadow), never to the cut-out.
    const QColor corner = At(canvas, QPointF(layout.Tiles[0].Left + 1, layout.Tiles[0].Top + 1));
    // The sky of the cut-out has a red level of 10, so a value above 150 can't come from the
    // picture.
    EXPECT_GT(corner.red(), 150);
    EXPECT_GT(At(canvas, layout.Tiles[0].ToRectF().center()).green(), 200);
}

} // namespace
} // namespace halvorn::app
