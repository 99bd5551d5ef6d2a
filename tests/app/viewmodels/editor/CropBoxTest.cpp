/*
 * Checks the crop box's arithmetic without a window: angles, quick boxes, aspects, trimming, the
 * summary text and the plan handed to the crop itself. A box gets its clean area from a callback
 * and its picture size from a call; the tests then drive it through Cropping, Selection and
 * Rotation. The wanted box (Base) is kept apart from the one that fits the picture at the present
 * angle (Selection), so turning back restores it exactly. The expected numbers pin the rounding as
 * well as the geometry.
 */
#include "viewmodels/editor/CropBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvorn::app {
namespace {

using Box = CropBox::Box;

// A picture without stacking borders: its clean area is the whole of it.
CropBox Picture(int width, int height) {
    CropBox box([width, height] { return AutoCropBounds{.X = 0, .Y = 0, .Width = width, .Height = height}; });
    box.SetPictureSize(width, height);
    return box;
}

// Boxes are compared as text so that a failure prints all four numbers. std::to_string writes six
// decimals, so 1114.5 does not pass for 1114.
std::string Text(const Box& box) {
    return std::to_string(box.X) + "," + std::to_string(box.Y) + "," + std::to_string(box.Width) + "," +
           std::to_string(box.Height);
}

TEST(CropBox, AnglesGoIntoTheHalfOpenTurnInTenths) {
    // The range runs from just above -180 up to and including 180, so -180 becomes 180. Tenths
    // round halves to even (12.25 to 12.2), and 359.96 has to end as 0, not as 360.
    const std::pair<double, double> cases[] = {{190, -170}, {-180, 180}, {540, 180}, {12.34, 12.3},
                                               {12.25, 12.2}, {181, -179}, {-90, -90}, {0, 0}, {359.96, 0}};
    for (const auto& [angle, expected] : cases) {
        EXPECT_DOUBLE_EQ(CropBox::NormalizeAngle(angle), expected) << angle;
    }
}

// At 45 degrees the wanted box needs (4000 + 2000) × 0.7071 = 4243 pixels of height where 4000
// exist, so both sides scale by 0.943 to 3771 × 1885 around the same centre. At 90 degrees it
// needs exactly 4000 and keeps its size.
TEST(CropBox, ATurnedBoxShrinksOnlyAsMuchAsItsAngleNeeds) {
    struct Case {
        double Angle;
        Box Expected;
    };
    // A 4000 × 2000 box centred on a 6000 × 4000 picture.
    for (const Case& c : {Case{90, {1000, 1000, 4000, 2000}}, Case{45, {1114, 1058, 3771, 1885}},
                          Case{0, {1000, 1000, 4000, 2000}}}) {
        CropBox box = Picture(6000, 4000);
        box.SetCropping(true);
        box.SetSelection({1000, 1000, 4000, 2000});
        box.SetRotation(c.Angle);
        EXPECT_EQ(Text(box.Selection()), Text(c.Expected)) << c.Angle;
        EXPECT_EQ(Text(box.Base()), Text({1000, 1000, 4000, 2000})) << "the wanted box stays";
        box.SetRotation(0);
        EXPECT_EQ(Text(box.Selection()), Text({1000, 1000, 4000, 2000})) << "turned back, the box regrows";
    }
}

TEST(CropBox, TheQuickBoxesAndTheAspects) {
    struct Case {
        const char* What;
        int Width;
        int Height;
        std::function<void(CropBox&)> Action;
        Box Expected;
    };
    // The default inset agrees with a thirty-second of each side, cut to whole pixels and at least
    // 8: 6000 / 32 gives 187, while 200 / 32 is raised to 8. An aspect keeps the centre and
    // shrinks one side: 6000 × 9 / 16 = 3375. At 17 pixels, taking 1 from both sides would leave
    // 15, so the side is held at 16.
    const Case cases[] = {
        {"entering with no box proposes the default inset", 6000, 4000, [](CropBox& b) { b.SetCropping(true); },
         {187, 125, 5626, 3750}},
        {"16 : 9 of the whole picture", 6000, 4000,
         [](CropBox& b) {
             b.SetCropping(true);
             b.SetSelection({0, 0, 6000, 4000});
             b.SetAspectIndex(5);
         },
         {0, 312, 6000, 3375}},
        {"1 : 1 of a wide box", 6000, 4000,
         [](CropBox& b) {
             b.SetCropping(true);
             b.SetSelection({1000, 1000, 3000, 1000});
             b.SetAspectIndex(2);
         },
         {2000, 1000, 1000, 1000}},
        {"inset 5 %", 6000, 4000, [](CropBox& b) { b.Inset(5); }, {300, 200, 5400, 3600}},
        {"inset 1 %", 6000, 4000, [](CropBox& b) { b.Inset(1); }, {60, 40, 5880, 3920}},
        {"1 % of 250 px is 2, halves to even", 250, 250, [](CropBox& b) { b.Inset(1); }, {2, 2, 246, 246}},
        {"5 % of 17 px keeps 16", 17, 17, [](CropBox& b) { b.Inset(5); }, {1, 1, 16, 16}},
        {"auto-trim without borders", 3200, 2400, [](CropBox& b) { b.AutoTrim(); }, {100, 75, 3000, 2250}},
        {"auto-trim of a narrow picture keeps 8", 200, 100, [](CropBox& b) { b.AutoTrim(); }, {8, 8, 184, 84}},
        {"full frame", 6000, 4000,
         [](CropBox& b) {
             b.Inset(5);
             b.SetRotation(12);
             b.FullFrame();
         },
         {0, 0, 6000, 4000}},
    };
    for (const Case& c : cases) {
        CropBox box = Picture(c.Width, c.Height);
        c.Action(box);
        EXPECT_EQ(Text(box.Selection()), Text(c.Expected)) << c.What;
        // The Inset and AutoTrim cases start with the tool off, so this also checks that they
        // switch it on.
        EXPECT_TRUE(box.Cropping()) << c.What;
    }
}

TEST(CropBox, AutoTrimFitsTheBoxInsideTheCleanArea) {
    CropBox box([] { return AutoCropBounds{.X = 40, .Y = 30, .Width = 1000, .Height = 800}; });
    box.SetPictureSize(1100, 900);
    box.AutoTrim();
    EXPECT_EQ(Text(box.Selection()), Text({40, 30, 1000, 800}));
    // The second trim has to leave room for slanted corners, so it can no longer use the full 1000
    // pixels.
    box.SetRotation(10);
    box.AutoTrim();
    const Box turned = box.Selection();
    EXPECT_LT(turned.Width, 1000);
    EXPECT_TRUE(CropBox::IsValid(turned, 10, 1100, 900));
}

// Cut to the 48 rows that exist, the clean area is the whole picture. A thirty-second of either
// side is under 8, so 8 pixels go from each edge: 64 - 16 = 48 and 48 - 16 = 32.
TEST(CropBox, ACleanAreaReachingPastASmallPictureIsHeldInsideIt) {
    CropBox box([] { return AutoCropBounds{.X = 0, .Y = 0, .Width = 64, .Height = 64}; });
    box.SetPictureSize(64, 48);
    box.AutoTrim();
    EXPECT_EQ(Text(box.Selection()), Text({8, 8, 48, 32})) << "no border: the default inset";
}

TEST(CropBox, QuarterTurnsOfTheBoxKeepItsFootprint) {
    struct Case {
        double From;
        double Turn;
        double To;
    };
    // Sums past the range wrap: 180 + 90 = 270 becomes -90, and -180 is taken as 180, so a turn by
    // -90 gives 90.
    for (const Case& c : {Case{90, 90, 180}, Case{180, 90, -90}, Case{-180, -90, 90}, Case{0, 90, 90}}) {
        CropBox box = Picture(6000, 4000);
        box.SetCropping(true);
        box.SetSelection({1000, 1000, 3000, 2000});
        box.SetRotation(c.From);
        box.TurnBy90(c.Turn);
        EXPECT_DOUBLE_EQ(box.Rotation(), c.To) << c.From << " " << c.Turn;
    }
    CropBox box = Picture(6000, 4000);
    box.SetCropping(true);
    box.SetSelection({1000, 1000, 3000, 2000});
    box.TurnBy90(90);
    EXPECT_TRUE(box.Turned());
    // The sides swap about the centre (2500, 2000): X = 2500 - 2000 / 2 = 1500 and Y = 2000 - 3000
    // / 2 = 500.
    EXPECT_EQ(Text(box.Base()), Text({1500, 500, 2000, 3000}));
    box.SetRotation(0);
    EXPECT_FALSE(box.Turned());
    EXPECT_EQ(Text(box.Selection()), Text({1000, 1000, 3000, 2000})) << "back at 0 degrees, the first box";
    // With the tool off, a turn starts from the whole picture and turns the tool on.
    CropBox off = Picture(6000, 4000);
    off.TurnBy90(-90);
    EXPECT_TRUE(off.Cropping());
    EXPECT_DOUBLE_EQ(off.Rotation(), -90);
}

TEST(CropBox, TurningWithTheToolOffTurnsItOnWithTheWholePicture) {
    CropBox box = Picture(6000, 4000);
    box.SetRotation(2.5);
    EXPECT_TRUE(box.Cropping());
    EXPECT_TRUE(CropBox::IsValid(box.Selection(), 2.5, 6000, 4000));
    EXPECT_LT(box.Selection().Width, 6000);
}

TEST(CropBox, SummariesNameTheSizeAndTheTurnOrThePlace) {
    const NumberCulture& invariant = NumberCulture::Invariant();
    CropBox box = Picture(6000, 4000);
    EXPECT_EQ(box.Summary(invariant), "6000 × 4000 px");
    box.SetCropping(true);
    box.SetSelection({120, 80, 4000, 2500});
    EXPECT_EQ(box.Summary(invariant), "4000 × 2500 px  at (120, 80)");
    box.SetRotation(2.5);
    EXPECT_EQ(box.Summary(invariant), "4000 × 2500 px · +2.5°");
    box.SetRotation(-0.04);
    EXPECT_FALSE(box.HasRotation()) << "0.05 and below shows no turn";
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    box.SetRotation(-1.5);
    EXPECT_EQ(box.Summary(comma), "4000 × 2500 px · -1,5°");
}

TEST(CropBox, ACropAppliesWhenItChangesThePicture) {
    struct Case {
        const char* What;
        Box Selection;
        double Rotation;
        bool CanApply;
    };
    // The 0.1 degree row shows that a turn alone is enough; the 15 pixel row is under the 16 that
    // Inset keeps as the smallest side.
    const Case cases[] = {
        {"the whole picture unturned", {0, 0, 6000, 4000}, 0, false},
        {"the whole picture at 0.1 degrees", {0, 0, 6000, 4000}, 0.1, true},
        {"a box 15 pixels wide", {100, 100, 15, 400}, 0, false},
        {"a box inside", {100, 100, 4000, 2500}, 0, true},
    };
    for (const Case& c : cases) {
        CropBox box = Picture(6000, 4000);
        box.SetCropping(true);
        box.SetSelection(c.Selection);
        box.SetRotation(c.Rotation);
        EXPECT_EQ(box.CanApply(), c.CanApply) << c.What;
    }
    CropBox off = Picture(6000, 4000);
    off.SetSelection({100, 100, 4000, 2500});
    EXPECT_FALSE(off.CanApply()) << "the tool off";
}

TEST(CropBox, TheAppliedCropIsHeldInsideThePictureOrDropped) {
    CropBox box = Picture(6000, 4000);
    box.SetCropping(true);
    // The box slides back inside instead of being cut: X goes from -40.4 to 0 with the width still
    // 3000, so the centre is 1500 across and 10 + 2000 / 2 = 1010 down.
    box.SetSelection({-40.4, 10, 3000, 2000});
    const auto plan = box.ApplyPlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (CropBox::Plan{.Width = 3000, .Height = 2000, .CentreX = 1500, .CentreY = 1010}));
    box.SetSelection({0.3, -0.2, 6000.4, 3999.6});
    EXPECT_FALSE(box.ApplyPlan()) << "rounds to the whole picture";
    box.SetSelection({1000, 750, 4000, 2500});
    box.SetRotation(2.5);
    const auto turned = box.ApplyPlan();
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->Turned);
    EXPECT_DOUBLE_EQ(turned->Angle, 2.5);
    // Cropped takes the size of the finished picture, which becomes the new full frame, and the
    // tool and the angle start afresh.
    box.Cropped(turned->Width, turned->Height);
    EXPECT_FALSE(box.Cropping());
    EXPECT_DOUBLE_EQ(box.Rotation(), 0);
    EXPECT_EQ(Text(box.Selection()), Text({0, 0, static_cast<double>(turned->Width),
                                           static_cast<double>(turned->Height)}));
    box.SetAspectIndex(3);
    box.Reoriented(4000, 6000);
    EXPECT_EQ(box.AspectIndex(), 0) << "free after a turn";
}

} // namespace
} // namespace halvorn::app
