/*
 * Checks the values a render plan derives from a look and the colour arithmetic that goes with
 * them. Some cases build a whole plan for a layer kind and channel count and look at which steps
 * it contains. The others call the helpers directly with small inputs whose results can be worked
 * out by hand, such as balance gains, table lookup and hue turns.
 */
#include "edit/RenderPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn {
namespace {

TEST(RenderPlan, NeutralBalanceIsNoGainAndWarmBalanceKeepsGreyLuminance) {
    const auto neutral = RenderPlan::BalanceGains(0, 0);
    EXPECT_DOUBLE_EQ(neutral[0], 1);
    EXPECT_DOUBLE_EQ(neutral[1], 1);
    EXPECT_DOUBLE_EQ(neutral[2], 1);
    const auto warm = RenderPlan::BalanceGains(1, 0);
    EXPECT_GT(warm[0], 1);
    EXPECT_LT(warm[1], 1);
    EXPECT_LT(warm[2], warm[1]);
    // The gains are scaled so that their own luminance is 1. A grey pixel therefore gets a tint
    // but keeps its luminance.
    EXPECT_NEAR(RenderPlan::Luminance(warm[0], warm[1], warm[2]), 1, 1e-15);
    // Both settings are clamped to the range -1 to 1 before the gains are computed.
    EXPECT_EQ(RenderPlan::BalanceGains(5, -7), RenderPlan::BalanceGains(1, -1));
}

TEST(RenderPlan, LookupInterpolatesAndHoldsItsEnds) {
    const std::vector<float> table{0.0f, 0.5f, 0.75f};
    // Three entries span 0 to 1, so 0.25 falls at position 0.5, halfway between 0 and 0.5. In the
    // same way 0.75 falls at position 1.5 and gives 0.625.
    EXPECT_FLOAT_EQ(RenderPlan::Lookup(table, 0.25), 0.25f);
    EXPECT_FLOAT_EQ(RenderPlan::Lookup(table, 0.75), 0.625f);
    EXPECT_FLOAT_EQ(RenderPlan::Lookup(table, -3), 0.0f);
    // At exactly 1 the position is the last entry, which has no right neighbour to blend with.
    EXPECT_FLOAT_EQ(RenderPlan::Lookup(table, 1), 0.75f);
    EXPECT_FLOAT_EQ(RenderPlan::Lookup(table, 7), 0.75f);
}

TEST(RenderPlan, CurveIsTheMasterTableUnlessContrastOrStarTightnessReshapesIt) {
    LayerLook look = LayerLook::Default(LayerKind::Stars);
    look.Master = ToneCurve(std::vector<CurvePoint>{{0, 0}, {0.5, 0.7}, {1, 1}});
    // Contrast and highlight compression both have to be 0 here, as either would reshape the curve
    // and it would no longer equal the master table.
    look.Contrast = 0;
    look.HighlightCompress = 0;
    const RenderPlan plain = RenderPlan::Of({}, look, 3, LayerKind::Stars);
    EXPECT_EQ(plain.Curve, look.Master.BuildLut(4096));

    look.HighlightCompress = 0.5;
    const RenderPlan tightened = RenderPlan::Of({}, look, 3, LayerKind::Stars);
    EXPECT_LT(tightened.Curve[1024], plain.Curve[1024]); // the toe is steeper: faint stars darker
    EXPECT_EQ(tightened.Curve.back(), plain.Curve.back());
    // On the picture layer the same setting is multiscale compression, not a curve.
    EXPECT_EQ(RenderPlan::Of({}, look, 3, LayerKind::Sky).Curve, plain.Curve);
    EXPECT_EQ(RenderPlan::Of({}, look, 3, LayerKind::Sky).HighlightCompress, 0.5);
}

TEST(RenderPlan, ColourStepsExistOnlyForColourLayersThatAskForThem) {
    LayerLook look = LayerLook::Default(LayerKind::Sky);
    look.Temperature = 0.3;
    look.LumBlue = 1.4;
    look.HueRed = 0.2;
    const RenderPlan colour = RenderPlan::Of({}, look, 3, LayerKind::Sky);
    EXPECT_TRUE(colour.Gains && colour.LumFactors && colour.HueTurns);
    // The look still asks for the three steps, but a single channel has no hue or balance to
    // change, so the plan leaves them out.
    const RenderPlan mono = RenderPlan::Of({}, look, 1, LayerKind::Sky);
    EXPECT_FALSE(mono.Gains || mono.LumFactors || mono.HueTurns);
    EXPECT_FALSE(RenderPlan::Of({}, LayerLook::Default(LayerKind::Sky), 3, LayerKind::Sky).Gains);
}

TEST(RenderPlan, SectorSaturationBlendsBetweenNeighbours) {
    RenderPlan plan;
    // Sectors run from red at index 0 through yellow at 1. Orange lies halfway between those two,
    // hence (0.5 + 1.5) / 2 = 1.
    plan.SectorSats = {0.5, 1.5, 1, 1, 1, 1};
    EXPECT_DOUBLE_EQ(plan.HueSaturationMultiplier(1, 1, 0), 1.5);   // pure yellow
    EXPECT_DOUBLE_EQ(plan.HueSaturationMultiplier(1, 0.5, 0), 1.0); // orange, halfway: the mean
    // Grey has no hue, so no sector applies and the factor is neutral.
    EXPECT_DOUBLE_EQ(plan.HueSaturationMultiplier(0.4, 0.4, 0.4), 1.0);
    EXPECT_EQ(plan.SectorSat(9), plan.SectorSats[5]);
}

TEST(RenderPlan, TurningRedOneSectorGivesADarkYellowOfTheSameLuminance) {
    const RenderPlan::Rgb turned = RenderPlan::TurnHue(1, 0, 0, 1);
    // Red and green end up equal at about 0.229, because yellow is much brighter than red and must
    // be dimmed to keep red's luminance of 0.2126.
    EXPECT_NEAR(turned.R, turned.G, 1e-12);
    EXPECT_NEAR(turned.B, 0, 1e-12);
    EXPECT_NEAR(RenderPlan::Luminance(turned.R, turned.G, turned.B), 0.2126, 1e-12);
}

TEST(RenderPlan, HueFactorsReachASectorAndAHalf) {
    const std::array<double, 6> blue{1, 1, 1, 1, 2, 1};
    EXPECT_DOUBLE_EQ(RenderPlan::HueReach(0, 0, 1, blue), 2);
    EXPECT_DOUBLE_EQ(RenderPlan::HueReach(1, 0, 0, blue), 1); // red is three sectors away
    EXPECT_DOUBLE_EQ(RenderPlan::HueReach(0.5, 0.5, 0.5, blue), 1);
    // Turns are added rather than multiplied, so the neutral entry is 0 here and not 1.
    const std::array<double, 6> turns{0, 0, 0, 0, 3, 0};
    EXPECT_DOUBLE_EQ(RenderPlan::HueOffset(0, 0, 1, turns), 1); // clamped to one sector
}

} // namespace
} // namespace halvorn
