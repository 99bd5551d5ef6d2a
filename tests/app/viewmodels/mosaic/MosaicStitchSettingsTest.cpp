/*
 * Checks that the stitch settings, their controls and the options record handed to the stitcher
 * agree. A value can arrive through a setter, as an edit, or through Load, as a stored record, and
 * both ways settle it by rounding and limiting before it is shown. The gradient values sit in a
 * part of their own, reached through PanelGradient, but end up in the same MosaicOptions. The
 * signal tests separate Changed, which stands for an edit of the record, from ValuesChanged, which
 * tells the controls to read their values again.
 */
#include "viewmodels/mosaic/MosaicStitchSettings.h"

#include "common/NumberCulture.h"
#include "viewmodels/editor/EditorGradient.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// One edit with two views of its result. What also becomes the name of the generated test, so it
// must be unique and hold only letters, digits and underscores, which is why 2.5 is spelled
// 2Point5.
struct SetCase {
    std::string What;
    std::function<void(MosaicStitchSettings&)> Set;
    // The record the stitcher is given, and what the controls show of it.
    std::function<bool(const MosaicOptions&)> Stitched;
    // Checked apart from the record because the units differ: a feather fraction of 0.45 is shown
    // as 45 percent.
    std::function<bool(const MosaicStitchSettings&)> Shown;
};

// Each SetCase runs as a test of its own on fresh settings, so no case sees the values another one
// left.
class MosaicStitchSettingsSet : public ::testing::TestWithParam<SetCase> {};

// What is set settles at once into the stitcher's range and is shown as it will be stitched.
TEST_P(MosaicStitchSettingsSet, ShowsWhatItStitches) {
    const SetCase& test = GetParam();
    MosaicStitchSettings settings([] { return true; });
    test.Set(settings);
    // A failure prints the whole record, since the predicate alone would only say false.
    EXPECT_TRUE(test.Stitched(settings.Options())) << settings.Options().ToString(NumberCulture::Invariant());
    EXPECT_TRUE(test.Shown(settings));
}

GradientMethod MethodOf(const MosaicOptions& options) {
    return options.PanelGradientMethod;
}

// Values outside a range go to its nearer end: feather 60 to 45 and 1 to 3, edge crop 25 to 20 and
// -3 to 0, largest side 500 to 2048 and 30000 to 20000. Values between steps are rounded, with
// halves going to the even neighbour: degree 2.5 becomes 2 and 3.5 becomes 4, and an edge crop of
// 1.25 becomes 1.2. NaN cannot be limited by comparison, so it ends at 18, the default. An index
// beyond a list ends at its first entry.
INSTANTIATE_TEST_SUITE_P(
    Values, MosaicStitchSettingsSet,
    ::testing::Values(
        SetCase{"Feather60", [](auto& s) { s.SetFeatherPercent(60); },
                [](const auto& o) { return o.FeatherFraction == 0.45; },
                [](const auto& s) { return s.FeatherPercent() == 45; }},
        SetCase{"Feather1", [](auto& s) { s.SetFeatherPercent(1); },
                [](const auto& o) { return o.FeatherFraction == 0.03; },
                [](const auto& s) { return s.FeatherPercent() == 3; }},
        SetCase{"FeatherToAWholePercent", [](auto& s) { s.SetFeatherPercent(24.6); },
                [](const auto& o) { return o.FeatherFraction == 0.25; },
                [](const auto& s) { return s.FeatherPercent() == 25; }},
        SetCase{"FeatherNoNumber", [](auto& s) { s.SetFeatherPercent(std::nan("")); },
                [](const auto& o) { return o.FeatherFraction == 0.18; },
                [](const auto& s) { return s.FeatherPercent() == 18; }},
        SetCase{"EdgeCrop25", [](auto& s) { s.SetEdgeCropPercent(25); },
                [](const auto& o) { return o.EdgeCropFraction == 0.2; },
                [](const auto& s) { return s.EdgeCropPercent() == 20; }},
        SetCase{"EdgeCropToATenth", [](auto& s) { s.SetEdgeCropPercent(1.25); },
                [](const auto& o) { return std::abs(o.EdgeCropFraction - 0.012) < 1e-12; },
                [](const auto& s) { return s.EdgeCropPercent() == 1.2; }},
        SetCase{"EdgeCropBelowNothing", [](auto& s) { s.SetEdgeCropPercent(-3); },
                [](const auto& o) { return o.EdgeCropFraction == 0; },
                [](const auto& s) { return s.EdgeCropPercent() == 0; }},
        SetCase{"LargestSide500", [](auto& s) { s.SetMaxDimension(500); },
                [](const auto& o) { return o.MaxOutputDimension == 2048; },
                [](const auto& s) { return s.MaxDimension() == 2048; }},
        SetCase{"LargestSide30000", [](auto& s) { s.SetMaxDimension(30000); },
                [](const auto& o) { return o.MaxOutputDimension == 20000; },
                [](const auto& s) { return s.MaxDimension() == 20000; }},
        SetCase{"Degree2Point5", [](auto& s) { s.PanelGradient().SetDegree(2.5); },
                [](const auto& o) { return o.PanelGradientDegree == 2; },
                [](const auto& s) { return s.PanelGradient().Degree() == 2; }},
        SetCase{"Degree3Point5", [](auto& s) { s.PanelGradient().SetDegree(3.5); },
                [](const auto& o) { return o.PanelGradientDegree == 4; },
                [](const auto& s) { return s.PanelGradient().Degree() == 4; }},
        SetCase{"Degree0", [](auto& s) { s.PanelGradient().SetDegree(0); },
                [](const auto& o) { return o.PanelGradientDegree == 1; },
                [](const auto& s) { return s.PanelGradient().Degree() == 1; }},
        SetCase{"AiModelDegree5Point5",
                [](auto& s) {
                    // The method goes first because the highest degree depends on it. Here 5.5
                    // ends at 4, the limit for this method.
                    s.PanelGradient().SetMethodIndex(1);
                    s.PanelGradient().SetDegree(5.5);
                },
                [](const auto& o) { return o.PanelGradientDegree == 4 && MethodOf(o) == GradientMethod::Ai; },
                [](const auto& s) { return s.PanelGradient().Degree() == 4; }},
        SetCase{"SampleFreeDegree6",
                [](auto& s) {
                    // This method allows a degree of 6, which the other two bring down to 4, so
                    // setting the degree before the method could lose it.
                    s.PanelGradient().SetMethodIndex(2);
                    s.PanelGradient().SetDegree(6);
                },
                [](const auto& o) { return o.PanelGradientDegree == 6 && MethodOf(o) == GradientMethod::SampleFree; },
                [](const auto& s) { return s.PanelGradient().Degree() == 6; }},
        SetCase{"MethodBeyondTheList", [](auto& s) { s.PanelGradient().SetMethodIndex(7); },
                [](const auto& o) { return MethodOf(o) == GradientMethod::BuiltIn; },
                [](const auto& s) { return s.PanelGradient().MethodIndex() == 0; }},
        SetCase{"Smoothing3", [](auto& s) { s.PanelGradient().SetSmoothing(3); },
                [](const auto& o) { return o.PanelGradientSmoothing == 1; },
                [](const auto& s) { return s.PanelGradient().Smoothing() == 1; }},
        SetCase{"StereographicAtHalf",
                [](auto& s) {
                    // The list positions stand for values in the record: projection 1 is
                    // Stereographic and scale 2 is a factor of 0.5.
                    s.SetProjectionIndex(1);
                    s.SetScaleIndex(2);
                },
                [](const auto& o) { return o.Projection == MosaicProjection::Stereographic && o.ScaleFactor == 0.5; },
                [](const auto& s) { return s.ProjectionIndex() == 1 && s.ScaleIndex() == 2; }},
        SetCase{"ScaleBeyondTheList", [](auto& s) { s.SetScaleIndex(9); },
                [](const auto& o) { return o.ScaleFactor == 1.0; }, [](const auto& s) { return s.ScaleIndex() == 0; }},
        SetCase{"Switches",
                [](auto& s) {
                    // The four switches are set together and read back together. In this state the
                    // settings object must also report the panel gradient settings as not visible.
                    s.SetFlattenPanelsFirst(false);
                    s.SetEqualizeBackground(false);
                    s.SetMultiBandBlend(false);
                    s.SetEqualizePanelFrameCounts(true);
                },
                [](const auto& o) {
                    return !o.FlattenPanelsFirst && !o.EqualizeBackground && !o.MultiBandBlend &&
                           o.EqualizePanelFrameCounts;
                },
                [](const auto& s) { return !s.property("PanelGradientSettingsVisible").toBool(); }}),
    [](const auto& info) { return info.param.What; });

TEST(MosaicStitchSettings, AnEditRaisesOneChangeAndAValueThatSettlesToTheHeldOneNone) {
    MosaicStitchSettings settings([] { return true; });
    // Both spies are attached before the first edit, so the counts below are totals since
    // construction and not per step.
    QSignalSpy changed(&settings, &MosaicStitchSettings::Changed);
    QSignalSpy values(&settings, &MosaicStitchSettings::ValuesChanged);
    settings.SetFeatherPercent(30);
    EXPECT_EQ(changed.count(), 1);
    // The record stays at 30, so there is no edit to announce. The control that sent 30.2 still
    // has to be told to go back to 30, hence the extra ValuesChanged.
    settings.SetFeatherPercent(30.2);
    EXPECT_EQ(changed.count(), 1) << "30.2 % settles to the 30 % held";
    EXPECT_EQ(values.count(), 2) << "and shows the 30 % again";
    // Exactly the held value needs neither signal, as the control already shows it.
    settings.SetFeatherPercent(30);
    EXPECT_EQ(values.count(), 2);
    settings.PanelGradient().SetMethodIndex(2);
    settings.PanelGradient().SetDegree(6);
    // The counts run 2 for the method, 3 for the degree of 6 and 4 for this switch back. The first
    // method allows at most 4, so the degree drops along with it, and the two changes must share
    // one signal.
    settings.PanelGradient().SetMethodIndex(0);
    EXPECT_EQ(changed.count(), 4) << "lowering the complexity with the method is one edit";
    EXPECT_EQ(settings.Options().PanelGradientDegree, 4);
    // Smoothness is not the smoothing set elsewhere in these tests: it has no place in
    // MosaicOptions, so setting it must not count as an edit of the mosaic.
    settings.PanelGradient().SetSmoothness(3);
    EXPECT_EQ(changed.count(), 4) << "the stitcher has no smoothness";
}

// A recipe's or a step's record comes in settled, shown as it will be stitched, without an edit.
TEST(MosaicStitchSettings, AStoredRecordIsShownSettled) {
    struct Case {
        std::string What;
        std::function<void(MosaicOptions&)> Set;
        std::function<bool(const MosaicStitchSettings&)> Holds;
    };
    // Scale factors settle on one of the three steps, but not always the nearest: 0.6 goes up to
    // 0.75 although 0.5 is closer, while 0.55 goes down to 0.5. A feather of 0.185 is 18.5 percent
    // and goes to the even 18, and the record is settled too, to 0.18. The degree is limited by
    // the method stored with it, so 5 stays for SampleFree and 6 becomes 4 for Ai.
    const std::vector<Case> cases = {
        {"scale 0.6 shows 75 %", [](auto& o) { o.ScaleFactor = 0.6; },
         [](const auto& s) { return s.ScaleIndex() == 1 && s.Options().ScaleFactor == 0.75; }},
        {"scale 0.55 shows 50 %", [](auto& o) { o.ScaleFactor = 0.55; },
         [](const auto& s) { return s.ScaleIndex() == 2; }},
        {"scale 0.9 shows 100 %", [](auto& o) { o.ScaleFactor = 0.9; },
         [](const auto& s) { return s.ScaleIndex() == 0; }},
        {"feather 0.185 shows 18", [](auto& o) { o.FeatherFraction = 0.185; },
         [](const auto& s) { return s.FeatherPercent() == 18 && s.Options().FeatherFraction == 0.18; }},
        {"edge crop 0.0125 shows 1.2", [](auto& o) { o.EdgeCropFraction = 0.0125; },
         [](const auto& s) { return s.EdgeCropPercent() == 1.2; }},
        {"SampleFree of degree 5", [](auto& o) {
             o.PanelGradientMethod = GradientMethod::SampleFree;
             o.PanelGradientDegree = 5;
         },
         [](const auto& s) { return s.PanelGradient().MethodIndex() == 2 && s.PanelGradient().Degree() == 5; }},
        {"AI model of degree 6", [](auto& o) {
             o.PanelGradientMethod = GradientMethod::Ai;
             o.PanelGradientDegree = 6;
         },
         [](const auto& s) { return s.Options().PanelGradientDegree == 4 && s.PanelGradient().Degree() == 4; }},
        {"stereographic", [](auto& o) { o.Projection = MosaicProjection::Stereographic; },
         [](const auto& s) { return s.ProjectionIndex() == 1; }},
        {"largest side 16000", [](auto& o) { o.MaxOutputDimension = 16000; },
         [](const auto& s) { return s.MaxDimension() == 16000; }},
    };
    for (const Case& test : cases) {
        MosaicStitchSettings settings([] { return true; });
        // Attached before Load, so a Changed raised while the record comes in would be counted.
        QSignalSpy changed(&settings, &MosaicStitchSettings::Changed);
        // Starts from the default record, so each case differs from it only in what its Set
        // writes.
        MosaicOptions options;
        test.Set(options);
        settings.Load(options);
        EXPECT_TRUE(test.Holds(settings)) << test.What;
        EXPECT_EQ(changed.count(), 0) << test.What;
    }
}

TEST(MosaicStitchSettings, SlidersGoBackToTheWindowsDefaultsOrAStepsRecord) {
    MosaicStitchSettings settings([] { return true; });
    // Defaults are looked up by property name and given in the units of the control, percent here
    // and not the fraction in the record.
    EXPECT_EQ(settings.DefaultOf(QStringLiteral("FeatherPercent")), 18);
    EXPECT_EQ(settings.DefaultOf(QStringLiteral("EdgeCropPercent")), 2.5);
    EXPECT_EQ(settings.PanelGradient().DefaultOf(QStringLiteral("GradientDegree")), 2);
    EXPECT_EQ(settings.PanelGradient().DefaultOf(QStringLiteral("GradientSmoothing")), 0.3);
    // No default is offered under this name, although the setting does start at a fixed value,
    // checked two lines further down.
    EXPECT_EQ(settings.DefaultOf(QStringLiteral("MaxDimension")), std::nullopt);
    // Names are matched with their case.
    EXPECT_EQ(settings.DefaultOf(QStringLiteral("featherpercent")), std::nullopt);
    EXPECT_EQ(settings.MaxDimension(), MosaicStitchSettings::DefaultMaxDimension);
    // A step's record replaces the defaults, and its values settle like any other: 0.125 is 12.5
    // percent and becomes 12. The call reaches the gradient part as well.
    settings.SetDefaults(MosaicOptions{.FeatherFraction = 0.125, .PanelTrims = {}, .PanelGradientDegree = 3});
    EXPECT_EQ(settings.DefaultOf(QStringLiteral("FeatherPercent")), 12) << "halves go to the even neighbour";
    EXPECT_EQ(settings.PanelGradient().DefaultOf(QStringLiteral("GradientDegree")), 3);
    // Without a record there is nothing to go back to, so both the settings and their gradient
    // part answer with no value rather than the earlier defaults.
    settings.SetDefaults(std::nullopt);
    EXPECT_EQ(settings.DefaultOf(QStringLiteral("FeatherPercent")), std::nullopt);
    EXPECT_EQ(settings.PanelGradient().DefaultOf(QStringLiteral("GradientDegree")), std::nullopt);
}

} // namespace
} // namespace halvorn::app
