/*
 * Checks how constellation figures are read from their table and drawn into a picture. Loading
 * turns text into polylines of RA and Dec in degrees; Clip cuts one segment to the picture, Pieces
 * joins the cut segments into runs, and InFrame yields the marks with their stars, lines, label
 * and visible share. The frame tests go through Picture, whose scale of one arcminute per pixel
 * makes one degree about 60 pixels near the centre. Pixel centres lie on whole coordinates, so a
 * picture reaches from -0.5 to its size minus 0.5.
 */
#include "catalog/ConstellationCatalog.h"

#include "CatalogFixture.h"
#include "sky/Wcs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr double Degree = std::numbers::pi / 180;
constexpr double Arcmin = Degree / 60;

// A size x size picture at 1 arcminute per pixel, north up and east left, centred on RA 180, Dec 0.
struct Picture {
    int Size;
    Wcs Model;

    // The reference pixel is the middle of the pixel centres: for size 1000 it is 499.5, halfway
    // between 0 and 999. The negative first term makes x fall as RA rises.
    explicit Picture(int size)
        : Size(size), Model({{{-Arcmin, 0}, {0, Arcmin}}}, 180 * Degree, 0, (size - 1) / 2.0, (size - 1) / 2.0) {}

    std::vector<ConstellationMark> Marks(std::vector<std::vector<FigurePoint>> lines) const {
        const std::vector<ConstellationFigure> figures{
            {.Abbreviation = "Tst", .Name = "Test", .Lines = std::move(lines)}};
        // Half the picture's diagonal plus a fifth, as an angle. For size 1000 that is 1.2 * 1.414
        // * 500, about 849 arcminutes or 14 degrees.
        const double radius = 1.2 * std::sqrt(2.0) * Size / 2 * Arcmin;
        return ConstellationCatalog::InFrame(figures, Model, Size, Size, V3::FromRaDec(180 * Degree, 0), radius,
                                             1.0 / 60);
    }
};

TEST(ConstellationCatalog, LoadSkipsMalformedPointsPolylinesAndLines) {
    auto texts = testing::FixtureTableTexts();
    // Of the first Cyg polyline, "3,4,5", "6" and "x,7" aren't pairs of numbers, which leaves 1,2
    // and 8,9. The polyline "10,11" has a single point and is dropped. Lyr lacks its third field
    // and Ari keeps no polyline, so both vanish, while the extra fourth field of Tau does no harm.
    texts["constellations.csv"] = "abbr;name;lines\r\n"
                                  "Cyg;Cygnus;1,2 3,4,5 6 x,7 8,9|10,11|\r\n"
                                  "Lyr;Lyra\n"
                                  "Ari;Aries;1,2|3\n"
                                  "Tau;Taurus;1,2 3,4;extra\n";
    const auto figures = ConstellationCatalog::Load(testing::FixtureTables(texts));
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].Abbreviation, "Cyg");
    EXPECT_EQ(figures[0].Name, "Cygnus");
    ASSERT_EQ(figures[0].Lines.size(), 1u);
    EXPECT_EQ(figures[0].Lines[0], (std::vector<FigurePoint>{{1, 2}, {8, 9}}));
    EXPECT_EQ(figures[1].Abbreviation, "Tau");

    texts.erase("constellations.csv");
    EXPECT_THAT([&] { ConstellationCatalog::Load(testing::FixtureTables(texts)); },
                ThrowsMessage<std::runtime_error>(StrEq("Missing embedded constellations.csv")));
}

TEST(ConstellationCatalog, ClipKeepsThePartInsideThePictureEdgesIncluded) {
    // A 100 by 50 picture spans x from -0.5 to 99.5 and y from -0.5 to 49.5. Lines that touch or
    // run along these limits count as inside.
    const auto along = ConstellationCatalog::Clip({-0.5, 3}, {99.5, 3}, 100, 50);
    ASSERT_TRUE(along.has_value());
    EXPECT_EQ(along->Start, (PixelPoint{-0.5, 3}));
    EXPECT_TRUE(along->ReachesEnd);
    const auto edge = ConstellationCatalog::Clip({10, -0.5}, {20, -0.5}, 100, 50);
    ASSERT_TRUE(edge.has_value());
    EXPECT_TRUE(edge->ReachesEnd);

    const auto leaving = ConstellationCatalog::Clip({50, 25}, {150, 25}, 100, 50);
    ASSERT_TRUE(leaving.has_value());
    EXPECT_EQ(leaving->End, (PixelPoint{99.5, 25}));
    // ReachesEnd is false when the end was cut off, which tells a caller that the line left the
    // picture here.
    EXPECT_FALSE(leaving->ReachesEnd);
    const auto entering = ConstellationCatalog::Clip({50, -50.5}, {50, 49.5}, 100, 50);
    ASSERT_TRUE(entering.has_value());
    EXPECT_EQ(entering->Start, (PixelPoint{50, -0.5}));

    // Lines wholly beyond one edge give nothing, even when they span the picture's full height,
    // and a picture without width holds no line.
    EXPECT_FALSE(ConstellationCatalog::Clip({-10, -10}, {-5, 60}, 100, 50).has_value());
    EXPECT_FALSE(ConstellationCatalog::Clip({-1, 10}, {-1, 20}, 100, 50).has_value());
    EXPECT_FALSE(ConstellationCatalog::Clip({1, 1}, {2, 2}, 0, 50).has_value());
}

TEST(ConstellationCatalog, PiecesSplitWhereTheLineLeavesOrBreaks) {
    using Entry = ConstellationCatalog::Entry;
    // The line leaves towards x = 150 and is cut at 99.5, which ends the first piece. It comes
    // back from that same point, so the second piece starts on the edge and goes on through (60,
    // 20) to (60, 30). The empty entries break the line, and the lone point (7, 7) after the last
    // break makes no piece.
    const std::vector<Entry> entries{PixelPoint{10, 10}, PixelPoint{50, 10}, PixelPoint{150, 10}, PixelPoint{60, 20},
                                     PixelPoint{60, 30}, std::nullopt,       PixelPoint{5, 5},    PixelPoint{6, 6},
                                     std::nullopt,       PixelPoint{7, 7}};
    std::vector<std::vector<PixelPoint>> pieces;
    ConstellationCatalog::Pieces(entries, 100, 50, [&](std::vector<PixelPoint> piece) { pieces.push_back(piece); });
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], (std::vector<PixelPoint>{{10, 10}, {50, 10}, {99.5, 10}}));
    EXPECT_EQ(pieces[1].front().X, 99.5);
    EXPECT_EQ(pieces[1].back(), (PixelPoint{60, 30}));
    EXPECT_EQ(pieces[1].size(), 3u);
    EXPECT_EQ(pieces[2], (std::vector<PixelPoint>{{5, 5}, {6, 6}}));
}

TEST(ConstellationCatalog, FigureInsideThePictureIsWhollyVisibleAndLabelledAtItsStars) {
    const Picture picture(1000);
    const auto marks = picture.Marks({{{181, 1}, {179, -1}, {180, 2}}});
    ASSERT_EQ(marks.size(), 1u);
    const auto& mark = marks[0];
    EXPECT_EQ(mark.Abbreviation, "Tst");
    EXPECT_DOUBLE_EQ(mark.Visible, 1);
    ASSERT_EQ(mark.Stars.size(), 3u);
    ASSERT_EQ(mark.Lines.size(), 1u);
    // The vertex at RA 181, Dec 1 lies one degree east and north of the centre: 60 pixels to the
    // left and 60 up in y.
    EXPECT_NEAR(mark.Stars[0].X, 499.5 - 60, 0.1);
    EXPECT_NEAR(mark.Stars[0].Y, 499.5 + 60, 0.1);
    const double meanX = (mark.Stars[0].X + mark.Stars[1].X + mark.Stars[2].X) / 3;
    EXPECT_DOUBLE_EQ(mark.LabelAt.X, meanX);
    // The line passes through every vertex.
    EXPECT_EQ(mark.Lines[0].front(), mark.Stars[0]);
    EXPECT_EQ(mark.Lines[0].back(), mark.Stars[2]);
}

TEST(ConstellationCatalog, FigureOutsideThePictureGivesNoMark) {
    const Picture picture(1000);
    EXPECT_TRUE(picture.Marks({{{0, 0}, {10, 10}}}).empty());
    EXPECT_TRUE(picture.Marks({{{200, 0}, {200, 10}}}).empty());
}

TEST(ConstellationCatalog, FigureCrossingWithoutVerticesIsLabelledOnItsLongestPiece) {
    const Picture picture(1000);
    // Both ends are 10 degrees from the centre, beyond the half width of about 8.3, so the line
    // crosses the picture without a vertex in it. With no stars to average, the label goes to the
    // middle of the piece.
    const auto marks = picture.Marks({{{170, 0}, {190, 0}}});
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].Stars.empty());
    ASSERT_EQ(marks[0].Lines.size(), 1u);
    EXPECT_EQ(marks[0].Lines[0].front().X, 999.5);
    EXPECT_EQ(marks[0].Lines[0].back().X, -0.5);
    EXPECT_NEAR(marks[0].LabelAt.X, 499.5, 1e-9);
    EXPECT_NEAR(marks[0].LabelAt.Y, 499.5, 1e-9);
    EXPECT_GT(marks[0].Visible, 0.3);
    EXPECT_LT(marks[0].Visible, 1);
}

TEST(ConstellationCatalog, LineLeavingAndComingBackGivesTwoPieces) {
    const Picture picture(1000);
    // RA 195 is 15 degrees east and outside, so the figure goes out along Dec 0 and returns along
    // Dec 3. Just the two vertices at RA 180 are stars.
    const auto marks = picture.Marks({{{180, 0}, {195, 0}, {195, 3}, {180, 3}}});
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Lines.size(), 2u);
    EXPECT_EQ(marks[0].Stars.size(), 2u);
}

TEST(ConstellationCatalog, VerticesWithinHalfAPixelAreOneStar) {
    const Picture picture(1000);
    // 0.005 degrees is 0.3 pixels at this scale, close enough for the first two vertices to merge.
    const auto marks = picture.Marks({{{180, 0}, {180.005, 0}, {181, 1}}});
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Stars.size(), 2u);
}

TEST(ConstellationCatalog, SegmentsAreFollowedInTwentyPixelStepsUpToSixtyFour) {
    const Picture small(1000);
    // Nine pixels fit in one step, which gives two points. The next line is 190 pixels long: 190 /
    // 20 = 9.5 rounds up to 10 steps and 11 points.
    const auto shortMarks = small.Marks({{{180, 0}, {180.15, 0}}});
    ASSERT_EQ(shortMarks.size(), 1u);
    EXPECT_EQ(shortMarks[0].Lines[0].size(), 2u);
    const auto tenSteps = small.Marks({{{180, 0}, {180, 190.0 / 60}}});
    EXPECT_EQ(tenSteps[0].Lines[0].size(), 11u);

    const Picture wide(3000);
    // Forty degrees are 2400 arcminutes and would take about 120 steps, so the limit of 64 applies
    // and leaves 65 points.
    const auto longMarks = wide.Marks({{{160, 0}, {200, 0}}});
    ASSERT_EQ(longMarks.size(), 1u);
    EXPECT_EQ(longMarks[0].Lines[0].size(), 65u);
}

TEST(ConstellationCatalog, PointsNinetyDegreesAwayBreakTheLine) {
    const Picture picture(3000);
    // RA 60 is 120 degrees from the centre, so the last quarter of the line lies past the 90
    // degree limit and can't be placed.
    const auto marks = picture.Marks({{{180, 0}, {60, 0}}});
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_EQ(marks[0].Lines.size(), 1u);
    // The piece starts at the centre and runs west (to larger x, RA falling) out of the picture, never back across it.
    EXPECT_EQ(marks[0].Lines[0].front(), (PixelPoint{1499.5, 1499.5}));
    for (const auto& point : marks[0].Lines[0]) {
        EXPECT_GE(point.X, 1499.5 - 1e-9);
    }
}

} // namespace
} // namespace halvorn
