/*
 * Checks the settings of a layer's look: which ones switch on a processing step, the defaults per
 * layer kind, equality and hashing, and the text form. The flag cases are table driven, each
 * changing a default look and naming the two flags it expects. The star options are then converted
 * into a look, which clamps them, and described as text in a given number culture.
 */
#include "edit/LayerLook.h"
#include "common/NumberCulture.h"
#include "edit/StarStretchOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <unordered_set>

namespace halvorn {
namespace {

// Change edits a default look in place; the two booleans are what HasLocalTone and HasHueLum must
// then return.
struct FlagCase {
    std::string Name;
    std::function<void(LayerLook&)> Change;
    bool LocalTone;
    bool HueLum;
};

class LayerLookFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(LayerLookFlags, CountOnlyVisibleSettings) {
    LayerLook look;
    GetParam().Change(look);
    EXPECT_EQ(look.HasLocalTone(), GetParam().LocalTone);
    EXPECT_EQ(look.HasHueLum(), GetParam().HueLum);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerLookFlags,
    ::testing::Values(FlagCase{"Defaults", [](LayerLook&) {}, false, false},
                      FlagCase{"TinyShadows", [](LayerLook& l) { l.Shadows = -0.00005; }, false, false},
                      FlagCase{"NegativeShadows", [](LayerLook& l) { l.Shadows = -0.2; }, true, false},
                      FlagCase{"NegativeDarkStructures", [](LayerLook& l) { l.DarkStructures = -0.5; }, false, false},
                      FlagCase{"FineDetail", [](LayerLook& l) { l.FineDetail = 0.001; }, true, false},
                      FlagCase{"SaturationSectorsOnly", [](LayerLook& l) { l.SatRed = l.SatBlue = 1.5; }, false, false},
                      FlagCase{"BrightnessSector", [](LayerLook& l) { l.LumCyan = 0.9; }, false, true}),
    [](const auto& info) { return info.param.Name; });

TEST(LayerLook, DefaultsPerKind) {
    const LayerLook sky = LayerLook::Default(LayerKind::Sky);
    EXPECT_EQ(sky.Brightness, 0.11);
    EXPECT_EQ(sky.HighlightCompress, 0.15);
    EXPECT_EQ(sky.ColorKeep, 0.55);
    const LayerLook stars = LayerLook::Default(LayerKind::Stars);
    EXPECT_EQ(stars.BlackClip, -2.8);
    EXPECT_EQ(stars.HighlightCompress, 0);
    EXPECT_EQ(stars.Brightness, 0.15);
    // A kind outside the enumeration falls back to the sky look.
    EXPECT_EQ(LayerLook::Default(static_cast<LayerKind>(7)), sky);
    // Comparing addresses shows that a default look shares the identity curve's points instead of
    // building its own.
    EXPECT_EQ(&LayerLook().Master.Points(), &ToneCurve::Identity().Points());

    const LayerLook merged = LayerLook::IdentityMerged();
    EXPECT_TRUE(merged.IsPreStretched);
    EXPECT_EQ(merged.Mode, StretchMode::Mtf);
    EXPECT_EQ(merged.Brightness, 0.5);
    EXPECT_EQ(merged.Saturation, 1.0);
}

TEST(LayerLook, EveryFieldCountsForEqualityButNotForTheFitKey) {
    LayerLook a;
    LayerLook b;
    // ToneRadius belongs to the look but not to the fit key, so changing it makes the looks differ
    // while the key stays the same.
    b.ToneRadius = 0.6;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.FitKey(), b.FitKey());
    b = a;
    b.Blue = ToneCurve(std::vector<CurvePoint>{{0.5, 0.6}});
    EXPECT_NE(a, b);
    b = a;
    // Plain comparison would make a look with a NaN unequal to its own copy. Equality has to treat
    // the two as the same, and the hashes of look and key must agree with that.
    b.Brightness = NAN;
    LayerLook c = b;
    EXPECT_EQ(b, c);
    EXPECT_EQ(b.Hash(), c.Hash());
    EXPECT_EQ(b.FitKey().Hash(), c.FitKey().Hash());
    // A set keeps one copy of each value, so a size of 3 means that no two of these hashes
    // collide.
    std::unordered_set<std::size_t> hashes{a.Hash(), b.Hash(), LayerLook::Default(LayerKind::Stars).Hash()};
    EXPECT_EQ(hashes.size(), 3u);
}

TEST(LayerLook, TextFormListsFieldsFlagsAndFitKeyInOrder) {
    const std::string text = LayerLook().ToString();
    // A plain look starts at brightness 0.12, unlike the sky default of 0.11. The computed flags
    // are printed between the fields, so the order of the text is part of what is fixed here.
    EXPECT_TRUE(text.starts_with("LayerLook { Mode = Hypermetric, IsPreStretched = False, Brightness = 0.12, "));
    EXPECT_NE(text.find("StarReduceMode = Halo, HasLocalTone = False, Contrast = 0"), std::string::npos);
    EXPECT_NE(text.find("Tint = 0, HasColourBalance = False, Saturation = 1.05"), std::string::npos);
    EXPECT_NE(text.find("LumMagenta = 1, HasHueLum = False, HueRed = 0"), std::string::npos);
    EXPECT_NE(text.find("HueMagenta = 0, HasHueShift = False, Opacity = 1"), std::string::npos);
    EXPECT_TRUE(text.ends_with("FitKey = (0.12, -2.8, 1, Hypermetric, False) }"));
}

TEST(StarStretchOptions, ClampsIntoAStarsLook) {
    const StarStretchOptions options{.Brightness = 0.01,
                                     .Saturation = 4,
                                     .Tightness = NAN,
                                     .ColorKeep = 0.65,
                                     .CoreSoftness = 0.65,
                                     .Strength = 2,
                                     .HaloMagenta = -1};
    // Out-of-range options are moved to the nearest limit: brightness 0.01 becomes 0.02,
    // saturation 4 becomes 3, strength 2 becomes an opacity of 1.5 and a magenta halo of -1
    // becomes 0.
    const LayerLook look = options.ToLayerLook();
    EXPECT_EQ(look.Brightness, 0.02);
    EXPECT_EQ(look.Saturation, 3);
    // NaN is not replaced by a limit; it passes through the clamp into the look.
    EXPECT_TRUE(std::isnan(look.HighlightCompress));
    EXPECT_EQ(look.Opacity, 1.5);
    EXPECT_EQ(look.HaloMagenta, 0);
    EXPECT_EQ(look.Mode, StretchMode::Hypermetric);
    EXPECT_EQ(look.BlackClip, -2.8);
}

TEST(StarStretchOptions, DescribesInTheCulture) {
    StarStretchOptions options{.Brightness = 0.15,
                               .Saturation = 1.2,
                               .Tightness = 0,
                               .ColorKeep = 0.65,
                               .CoreSoftness = 0.65,
                               .Strength = 1,
                               .HaloMagenta = 0};
    // Brightness and saturation get two decimals, the other values whole percents. Magenta halos
    // are left out while they are 0.
    EXPECT_EQ(options.Describe(NumberCulture::Invariant()),
              "brightness 0.15, saturation 1.20, core softness 65 %, tightness 0 %");
    options.HaloMagenta = 0.3;
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    // The n is where the number goes, and the no-break space keeps number and sign on one line.
    comma.PercentPattern = "n\u00a0%";
    EXPECT_EQ(options.Describe(comma),
              "brightness 0,15, saturation 1,20, core softness 65\u00a0%, tightness 0\u00a0%, magenta halos 30\u00a0%");
    // ToString takes no culture: it keeps the decimal point and writes 1.2 where Describe writes
    // 1.20.
    EXPECT_EQ(options.ToString(), "StarStretchOptions { Brightness = 0.15, Saturation = 1.2, Tightness = 0, "
                                  "ColorKeep = 0.65, CoreSoftness = 0.65, Strength = 1, HaloMagenta = 0.3 }");
}

} // namespace
} // namespace halvorn
