/*
 * Runs single recipe steps directly, with no workflow around them, on small synthetic pictures and
 * checks the pictures, notes and error messages they give. A test typically builds a node through
 * a WorkflowRecipes factory, may replace its options, and hands a map of named inputs to RunStep.
 * Flat pictures serve where size, label, pass-through or a lack of stars matters; star fields
 * serve where a step has to measure stars or line them up. The keys of the input map must be the
 * step's own input names, such as "in", "ref" or "sky", not the ids of the nodes its edges point
 * to.
 */
#include "workflow/recipes/InputSteps.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include "RecipeFixture.h"
#include "common/OperationErrors.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "support/ColourField.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace halvorn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ColourField;
using testing::RecipeFixture;

// What a step left behind: the pictures it returned, the note as it stood at the end, and the
// status texts in the order they were reported.
struct Ran {
    PictureMap Outputs;
    std::string Note;
    std::vector<std::string> Status;
};

// Calls the node's Run with the node's own options, so a test changes the settings by assigning
// node.Options first. An exception from the step passes straight through, which MessageOf relies
// on.
Ran RunStep(const WorkNode& node, PictureMap inputs) {
    Ran ran;
    // The status callback writes into the local ran by reference, so it is valid only during this
    // call.
    NodeRun run{.Inputs = std::move(inputs),
                .Progress = [](double) {},
                .Status = [&ran](std::string_view text) { ran.Status.emplace_back(text); },
                .Note = {},
                .Token = {}};
    ran.Outputs = node.Run(run, node.Options);
    // The step writes its note into the run, not into its return value, so the note can be read
    // only after Run has returned.
    ran.Note = run.Note;
    return ran;
}

// Fills each plane with one value, so the picture holds no stars and no structure: Flat("Ha", 40,
// 30, 1, 1) is a single plane of 1200 ones. The numbers are values attached to the picture under a
// name, such as "withStars".
std::shared_ptr<WorkPicture> Flat(const std::string& label, int width, int height, int planes, float value,
                                  const WorkPicture::NumberMap& numbers = {}) {
    return WorkPicture::Of(label, WorkPicture::PlaneList(planes, std::vector<float>(width * height, value)), width,
                           height, false, numbers);
}

// Takes the picture's size from the field. Plane i passes 11 + i as its last argument, so three
// planes use 11, 12 and 13, and the only plane of a mono picture is drawn with the same arguments
// as the first plane of a colour one.
std::shared_ptr<WorkPicture> FieldPicture(const std::string& label, const ColourField& field, int planes) {
    WorkPicture::PlaneList list;
    for (int i = 0; i < planes; ++i) {
        list.push_back(field.Plane(100, 1, 2, 1, 11 + i));
    }
    return WorkPicture::Of(label, std::move(list), field.Width, field.Height, false);
}

// Turns an expected refusal into its text. Only InvalidOperation is caught; an exception of
// another type leaves the function and fails the test. Work that ends normally gives "(no error)",
// so a refusal that did not come shows up in the comparison.
template <typename Work>
std::string MessageOf(Work&& work) {
    try {
        work();
    } catch (const InvalidOperation& error) {
        return error.what();
    }
    return "(no error)";
}

class RecipeSteps : public ::testing::Test {
protected:
    // Has to be declared before services, which refers into it: members are initialised in the
    // order of their declaration.
    RecipeFixture fixture;
    const RecipeServices& services = fixture.Services;
};

// This step starts from its provider and needs no input pictures. The first picture of the pair
// goes out as main, the second as oiii, each under its own label.
TEST_F(RecipeSteps, DualBandStackNotesItsSize) {
    const WorkNode node = WorkflowRecipes::DualInput(
        "dual", "Ha + OIII stack", "Ha", [](const StatusReceiver&, std::stop_token) {
            return WorkflowInputs::LinePair{Flat("Ha", 3008, 2000, 1, 1), Flat("OIII", 3008, 2000, 1, 1)};
        });
    const Ran ran = RunStep(node, {});
    EXPECT_EQ(ran.Note, "3008×2000 px");
    EXPECT_EQ(ran.Outputs.at("main")->Label(), "Ha");
    EXPECT_EQ(ran.Outputs.at("oiii")->Label(), "OIII");
}

TEST_F(RecipeSteps, MosaicStitchNotesThePanelsFineTuned) {
    WorkflowInputs inputs;
    MosaicOptions seen;
    // The provider keeps the options it was called with, so the test can tell that the panel trims
    // reach the stitching and not just the note.
    inputs.MosaicFilter = [&seen](char, const MosaicOptions& options, const ProgressReceiver&, const StatusReceiver&,
                                  std::stop_token) {
        seen = options;
        return Flat("R mosaic", 40, 30, 1, 1);
    };
    // Zero, one and two trims cover the three forms of the note: no addition, the singular "1
    // panel" and the plural "2 panels".
    const std::vector<std::pair<int, std::string>> cases{
        {0, "3 panels · 40×30"}, {1, "3 panels · 40×30 · 1 panel fine-tuned"},
        {2, "3 panels · 40×30 · 2 panels fine-tuned"}};
    for (const auto& [trims, note] : cases) {
        WorkNode node = WorkflowRecipes::MosaicFilterInput("stitch_r", 'R', "Stitch R mosaic", 3, inputs,
                                                           NumberCulture::Invariant());
        EXPECT_TRUE(node.CanPauseAfter);
        EXPECT_FALSE(node.PauseAfter);
        // With no trims the node keeps the options its factory gave it, so the first case also
        // checks the step as it comes.
        if (trims > 0) {
            MosaicOptions options = WorkflowRecipes::StitchDefaults();
            options.PanelTrims = std::vector<MosaicPanelTrim>(trims, MosaicPanelTrim{.Key = "#0"});
            node.Options = StepOptions::Of(options, NumberCulture::Invariant());
        }
        EXPECT_EQ(RunStep(node, {}).Note, note) << trims;
        // seen holds the options of the latest run; PanelTrims that were not set count as zero.
        EXPECT_EQ(seen.PanelTrims ? seen.PanelTrims->size() : 0u, static_cast<std::size_t>(trims));
    }
}

TEST_F(RecipeSteps, ColourInputFallsBackToItsPaletteWhenGivenOtherOptions) {
    WorkflowInputs inputs;
    ColourInputOptions asked;
    inputs.ColourPicture = [&asked](const ColourInputOptions& options, const StatusReceiver&, std::stop_token) {
        asked = options;
        return Flat("SHO picture", 8, 8, 3, 1);
    };
    WorkNode node = WorkflowRecipes::ColourInput("pic", "SHO picture", ColourPalette::Sho, inputs);
    // Crop settings are of the wrong kind for this step. It does not refuse them, as the gradient
    // step does, but asks its provider for the palette it was built with and no SNR matching.
    node.Options = StepOptions::Of(CropOptions{});
    RunStep(node, {});
    EXPECT_EQ(asked, (ColourInputOptions{.Palette = ColourPalette::Sho, .MatchRgbSnr = false}));
}

TEST_F(RecipeSteps, ChannelsOfAnotherSizeDoNotMatchTheCanvas) {
    const WorkNode node = WorkflowRecipes::CombineMosaicChannels(
        services, "combine", "Combine HOO mosaic", ColourPalette::Hoo,
        {{'H', WorkflowRecipes::EdgeOf("stitch_h")}, {'O', WorkflowRecipes::EdgeOf("stitch_o")}}, std::nullopt,
        std::nullopt);
    // The Ha picture sets the canvas at 40×30, so a difference of a single pixel in width is
    // enough to refuse the OIII picture. The message names the picture that differs by its label,
    // not by its input key.
    EXPECT_EQ(MessageOf([&] {
                  RunStep(node, {{"H", Flat("Ha mosaic", 40, 30, 1, 1)}, {"O", Flat("OIII mosaic", 41, 30, 1, 1)}});
              }),
              "OIII mosaic (41×30) does not match the mosaic canvas (40×30).");
    // The description is ready without a run and names just the channels the node was given: H and
    // O appear as Ha and OIII.
    EXPECT_EQ(node.Description, "Combines the stitched Ha, OIII filter mosaics (already registered on the same "
                                "celestial canvas) into a linear, sky-balanced HOO (Ha + OIII) mosaic.");
}

TEST_F(RecipeSteps, ChannelCombinationWithoutItsAnchorMeasuresStarsOnTheFirstChannel) {
    const WorkNode node = WorkflowRecipes::CombineMosaicChannels(
        services, "combine", "Combine RGB mosaic", ColourPalette::Rgb,
        {{'R', WorkflowRecipes::EdgeOf("stitch_r")}, {'B', WorkflowRecipes::EdgeOf("stitch_b")}}, std::nullopt,
        std::nullopt);
    const ColourField field;
    // Kept outside the run and filled through a callback, so the texts survive the exception.
    // RunStep would not do here: it returns nothing when the step throws.
    std::vector<std::string> status;
    NodeRun run{.Inputs = {{"R", FieldPicture("R mosaic", field, 1)}, {"B", FieldPicture("B mosaic", field, 1)}},
                .Progress = {},
                .Status = [&status](std::string_view text) { status.emplace_back(text); },
                .Note = {},
                .Token = {}};
    // The combination itself refuses RGB without green; the stars were measured on red before.
    EXPECT_THROW(node.Run(run, node.Options), InvalidOperation);
    // The test has to stop here when no status came, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front(), "Measuring stars on the stitched R mosaic…");
}

TEST_F(RecipeSteps, OiiiPicturesOfTwoSizesCannotBeJoined) {
    const WorkNode node = WorkflowRecipes::CombineOiii(services, "oiii", "Join the OIII of both filters",
                                                       WorkflowRecipes::EdgeOf("align:oiii"),
                                                       WorkflowRecipes::EdgeOf("align_e:oiii"));
    // Both pictures have 1200 pixels, so a comparison of pixel counts would let them through;
    // width and height have to be compared one by one.
    EXPECT_EQ(MessageOf([&] { RunStep(node, {{"a", Flat("OIII", 40, 30, 1, 1)}, {"b", Flat("OIII 2", 30, 40, 1, 1)}}); }),
              "OIII (40×30) and OIII 2 (30×40) are not of one size.");
}

TEST_F(RecipeSteps, JoinedOiiiIsLabelledAndNoted) {
    const WorkNode node = WorkflowRecipes::CombineOiii(services, "oiii", "Join", WorkflowRecipes::EdgeOf("a"),
                                                       WorkflowRecipes::EdgeOf("b"));
    const ColourField field;
    // Both inputs carry the label "OIII", so the label of the output has to come from the step
    // itself.
    const Ran ran = RunStep(node, {{"a", FieldPicture("OIII", field, 1)}, {"b", FieldPicture("OIII", field, 1)}});
    EXPECT_EQ(ran.Outputs.at("main")->Label(), "OIII of both filters");
    // The noise figure depends on the data, so only its form is checked: digits, a point and
    // exactly one decimal. MatchesRegex compares the whole note, not a part of it.
    EXPECT_THAT(ran.Note, ::testing::MatchesRegex("noise [0-9]+\\.[0-9] after joining"));
}

TEST_F(RecipeSteps, AlignmentOfPicturesOfAnotherSizeFails) {
    const WorkNode node = WorkflowRecipes::AlignToPicture(services, "align", "Line up Ha", "ha", "rgb", "", false);
    // Flat pictures have no stars to line up either, so a message about the size shows that sizes
    // are compared before stars are looked for.
    EXPECT_EQ(MessageOf([&] { RunStep(node, {{"in", Flat("Ha stack", 40, 30, 1, 1)}, {"ref", Flat("RGB picture", 50, 30, 3, 1)}}); }),
              "Ha stack is 40×30, RGB picture 50×30: pictures of another size cannot be combined.");
}

TEST_F(RecipeSteps, AlignmentWithoutItsInputGivesNothing) {
    const WorkNode node =
        WorkflowRecipes::AlignToPicture(services, "align", "Line up the stars", "stars_rgb:stars", "crop", "", true);
    // The text "stars_rgb:stars" is split at the colon into the node's id and the name of one of
    // its outputs.
    EXPECT_EQ(*node.InputOf("in"), (Edge{"stars_rgb", "stars"}));
    EXPECT_TRUE(node.Optional);
    // Only the reference is given. The step answers with an empty map instead of an error, which
    // lets a recipe run on when its star branch gave nothing.
    EXPECT_TRUE(RunStep(node, {{"ref", Flat("crop", 40, 30, 3, 1)}}).Outputs.empty());
}

// The ratio "k" tells how bright the stars are in the mono picture against those in the colour
// one. It is stored when one plane is lined up on three, and left out for three planes on three.
TEST_F(RecipeSteps, AlignmentMeasuresTheRatioOnlyForAMonoPictureOnAColourOne) {
    const ColourField reference;
    ColourField shifted;
    shifted.ShiftX = 2.5;
    shifted.ShiftY = -1.5;
    const WorkNode node = WorkflowRecipes::AlignToPicture(services, "align", "Line up Ha", "ha", "rgb", "", false);
    const Ran mono = RunStep(node, {{"in", FieldPicture("Ha stack", shifted, 1)}, {"ref", FieldPicture("RGB", reference, 3)}});
    const WorkPicture& moved = *mono.Outputs.at("main");
    EXPECT_EQ(moved.Label(), "Ha stack · lined up");
    // The test stops here when "k" is missing, because at("k") on the next line would throw.
    ASSERT_TRUE(moved.Numbers().contains("k"));
    // Both pictures are drawn with the same arguments apart from the shift, so the ratio should be
    // near 1; 0.8 to 1.2 leaves room for errors of measurement.
    EXPECT_NEAR(moved.Numbers().at("k"), 1.0, 0.2);
    EXPECT_THAT(mono.Note, HasSubstr("× as bright in Ha stack as in the red."));
    const Ran colour = RunStep(node, {{"in", FieldPicture("RGB 2", shifted, 3)}, {"ref", FieldPicture("RGB", reference, 3)}});
    EXPECT_FALSE(colour.Outputs.at("main")->Numbers().contains("k"));
    EXPECT_THAT(colour.Note, Not(HasSubstr("Stars are")));
}

// The reference is the OIII of another stack, a single plane. It has no red, green or blue to
// measure against, so both lines are moved but neither gets a "k".
TEST_F(RecipeSteps, DualBandAlignmentOntoAMonoReferenceStoresNoRatio) {
    const ColourField reference;
    ColourField shifted;
    shifted.ShiftX = -2;
    const WorkNode node = WorkflowRecipes::AlignDualBand(services, "align_e", "Line up SII + OIII",
                                                         WorkflowRecipes::EdgeOf("dual_e"),
                                                         WorkflowRecipes::EdgeOf("dual_e:oiii"),
                                                         WorkflowRecipes::EdgeOf("align:oiii"), "");
    const Ran ran = RunStep(node, {{"line", FieldPicture("SII", shifted, 1)},
                                   {"oiii", FieldPicture("OIII", shifted, 1)},
                                   {"ref", FieldPicture("OIII", reference, 1)}});
    EXPECT_EQ(ran.Outputs.at("main")->Label(), "SII · lined up");
    EXPECT_EQ(ran.Outputs.at("oiii")->Label(), "OIII · lined up");
    EXPECT_FALSE(ran.Outputs.at("main")->Numbers().contains("k"));
    EXPECT_FALSE(ran.Outputs.at("oiii")->Numbers().contains("k"));
    EXPECT_THAT(ran.Note, Not(HasSubstr("Stars are")));
}

// Each line gets a "k" of its own: Ha is measured against the red plane, OIII against green and
// blue.
TEST_F(RecipeSteps, DualBandAlignmentOntoColourMeasuresBothRatios) {
    const ColourField reference;
    ColourField shifted;
    shifted.ShiftY = 3;
    const WorkNode node = WorkflowRecipes::AlignDualBand(services, "align", "Line up Ha + OIII",
                                                         WorkflowRecipes::EdgeOf("dual"),
                                                         WorkflowRecipes::EdgeOf("dual:oiii"),
                                                         WorkflowRecipes::EdgeOf("rgb"), "");
    const Ran ran = RunStep(node, {{"line", FieldPicture("Ha", shifted, 1)},
                                   {"oiii", FieldPicture("OIII", shifted, 1)},
                                   {"ref", FieldPicture("Color camera stack", reference, 3)}});
    EXPECT_TRUE(ran.Outputs.at("main")->Numbers().contains("k"));
    EXPECT_TRUE(ran.Outputs.at("oiii")->Numbers().contains("k"));
    // The measured numbers stand between the fixed words of the note, so the two parts are looked
    // for separately.
    EXPECT_THAT(ran.Note, HasSubstr("× as bright in the Ha as in the red, "));
    EXPECT_THAT(ran.Note, HasSubstr("× in the OIII as in green and blue."));
}

TEST_F(RecipeSteps, AlignmentWithTooFewStarsFailsWithTheAlignmentsMessage) {
    const WorkNode node = WorkflowRecipes::AlignToPicture(services, "align", "Line up Ha", "ha", "rgb", "", false);
    const std::string message =
        MessageOf([&] { RunStep(node, {{"in", Flat("Ha", 64, 64, 1, 5)}, {"ref", Flat("RGB", 64, 64, 3, 5)}}); });
    EXPECT_THAT(message, HasSubstr("stars"));
}

struct CropCase {
    // Becomes part of the test's name, so it has to be unique within the suite and free of spaces
    // and punctuation.
    std::string Name;
    CropOptions Options;
    // Compared with the whole note, so the × sign and the spacing count too.
    std::string Note;
};

// Adds only the parameter interface to RecipeSteps. TestWithParam would bring in ::testing::Test a
// second time.
class RecipeCrop : public RecipeSteps, public ::testing::WithParamInterface<CropCase> {};

TEST_P(RecipeCrop, NotesWhatItDid) {
    WorkNode node = WorkflowRecipes::Crop(services, "crop", "Crop the stack", WorkflowRecipes::EdgeOf("pic"), {});
    node.Options = StepOptions::Of(GetParam().Options);
    const ColourField field;
    const Ran ran = RunStep(node, {{"in", FieldPicture("RGB picture", field, 3)}});
    EXPECT_EQ(ran.Note, GetParam().Note);
}

// Cuts out the middle half of the frame in both directions and then turns it. On the 400×300 field
// that is 200×150 pixels starting at (100, 75). Automatic trimming is off, so the rectangle stays
// as given.
CropOptions Turned(double degrees) {
    CropOptions options = WorkflowRecipes::CropDefaults();
    options.AutoTrim = false;
    options.X = 0.25;
    options.Y = 0.25;
    options.Width = 0.5;
    options.Height = 0.5;
    options.RotationDegrees = degrees;
    return options;
}

// The first two cases keep the full frame, and only the one with the default settings mentions the
// border. In the third, 0.0005 degrees counts as no turn, so the note gives no angle and the size
// is exactly 400 × 0.5 by 300 × 0.5.
INSTANTIATE_TEST_SUITE_P(
    Crops, RecipeCrop,
    ::testing::Values(CropCase{"CleanBordersAreTheFullFrame", WorkflowRecipes::CropDefaults(),
                               "full frame (400×300, no border to trim)"},
                      CropCase{"WholeFrameWithoutTrimming",
                               CropOptions{.X = 0, .Y = 0, .Width = 1, .Height = 1, .RotationDegrees = 0,
                                           .AspectIndex = 0, .AutoTrim = false, .Transposed90 = false},
                               "full frame (400×300)"},
                      CropCase{"UnderAThousandthIsNoTurn", Turned(0.0005), "200×150 px (from 400×300)"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(RecipeSteps, TurnedCropNotesItsAngleSizeAndSource) {
    WorkNode node = WorkflowRecipes::Crop(services, "crop", "Crop", WorkflowRecipes::EdgeOf("pic"), {});
    for (const auto& [degrees, angle] : std::vector<std::pair<double, std::string>>{{1.5, "+1.5"}, {-1.5, "-1.5"}}) {
        node.Options = StepOptions::Of(Turned(degrees));
        const ColourField field;
        const Ran ran = RunStep(node, {{"in", FieldPicture("RGB picture", field, 3)}});
        const WorkPicture& out = *ran.Outputs.at("main");
        // The size is read from the output picture, so the note has to agree with what was really
        // cut. A positive angle is written with its plus sign.
        EXPECT_EQ(ran.Note, std::to_string(out.Width()) + "×" + std::to_string(out.Height()) + " px · " + angle +
                                "° (from 400×300)");
        EXPECT_EQ(out.Label(), "RGB picture · cropped");
    }
}

TEST_F(RecipeSteps, CropPassesAFurtherInputOfAnotherSizeOnUncropped) {
    WorkNode node = WorkflowRecipes::Crop(services, "crop", "Crop", WorkflowRecipes::EdgeOf("pic"),
                                          {{"lum", WorkflowRecipes::EdgeOf("lum")}, {"ha", WorkflowRecipes::EdgeOf("ha")}});
    node.Options = StepOptions::Of(Turned(0));
    const ColourField field;
    const auto other = Flat("L stack", 100, 80, 1, 1);
    const Ran ran = RunStep(node, {{"in", FieldPicture("RGB", field, 3)}, {"lum", other}, {"ha", FieldPicture("Ha", field, 1)}});
    // Comparing shared pointers compares addresses, so the 100×80 picture must be the very object
    // that went in, not an equal copy. Ha has the size of the main picture and is cropped along
    // with it.
    EXPECT_EQ(ran.Outputs.at("lum"), other);
    EXPECT_EQ(ran.Outputs.at("ha")->Width(), ran.Outputs.at("main")->Width());
    EXPECT_EQ(ran.Outputs.at("ha")->Label(), "Ha · cropped");
}

// With the default settings and no border to trim, the whole frame remains. The step then returns
// the pictures it was given, for the main input and the further one alike, so no label gains
// "cropped".
TEST_F(RecipeSteps, FullFrameCropHandsTheSamePicturesOn) {
    const WorkNode node = WorkflowRecipes::Crop(services, "crop", "Crop", WorkflowRecipes::EdgeOf("pic"),
                                                {{"rgb", WorkflowRecipes::EdgeOf("rgb")}});
    const ColourField field;
    const auto in = FieldPicture("HOO", field, 3);
    const auto rgb = FieldPicture("RGB", field, 3);
    const Ran ran = RunStep(node, {{"in", in}, {"rgb", rgb}});
    EXPECT_EQ(ran.Outputs.at("main"), in);
    EXPECT_EQ(ran.Outputs.at("rgb"), rgb);
}

TEST_F(RecipeSteps, GreenRemovalLeavesMonoAloneAndCountsWhatItLowers) {
    const WorkNode node = WorkflowRecipes::Green(services, "green", WorkflowRecipes::EdgeOf("grad"));
    // A single plane has no green to lower, so the same object comes back and the note stays
    // empty.
    const auto mono = Flat("L", 20, 10, 1, 3);
    const Ran monoRun = RunStep(node, {{"in", mono}});
    EXPECT_EQ(monoRun.Outputs.at("main"), mono);
    EXPECT_EQ(monoRun.Note, "");

    // Green is held against the mean of red and blue: 8 lies below (10 + 10) / 2 = 10, so no pixel
    // changes.
    WorkPicture::PlaneList neutral{std::vector<float>(200, 10), std::vector<float>(200, 8), std::vector<float>(200, 10)};
    const Ran none = RunStep(node, {{"in", WorkPicture::Of("RGB", neutral, 20, 10, false)}});
    EXPECT_EQ(none.Note, "green lowered in 0% of the picture");

    // Here the mean is (10 + 6) / 2 = 8 and green is 30, so all 200 pixels are lowered to 8, which
    // gives the 100%. The number "k" has to come through unchanged, since later steps may read it.
    WorkPicture::PlaneList green{std::vector<float>(200, 10), std::vector<float>(200, 30), std::vector<float>(200, 6)};
    const Ran all = RunStep(node, {{"in", WorkPicture::Of("RGB", green, 20, 10, false, {{"k", 2}})}});
    EXPECT_EQ(all.Note, "green lowered in 100% of the picture");
    const WorkPicture& out = *all.Outputs.at("main");
    EXPECT_EQ(out.Label(), "RGB · green out");
    EXPECT_EQ(out.Numbers().at("k"), 2);
    EXPECT_FLOAT_EQ(out.GetPlanes()[1][0], 8.0f);
}

TEST_F(RecipeSteps, ResultHandsOverStarsOnlyWhenTheSkyHasNone) {
    const WorkNode node = WorkflowRecipes::Result("result", WorkflowRecipes::EdgeOf("denoise"),
                                                  WorkflowRecipes::EdgeOf("stretch_stars"));
    const auto stars = WorkPicture::Of("stars", {std::vector<float>(16, 1)}, 4, 4, true);
    const Ran apart = RunStep(node, {{"sky", Flat("sky", 4, 4, 1, 1)}, {"stars", stars}});
    EXPECT_EQ(apart.Outputs.size(), 2u);
    // The number "withStars" on the sky says that its stars are still in it. The separate star
    // picture is then left out of the result, though it was given.
    const Ran withStars = RunStep(node, {{"sky", Flat("sky", 4, 4, 1, 1, {{"withStars", 1}})}, {"stars", stars}});
    EXPECT_EQ(withStars.Outputs.size(), 1u);
    EXPECT_TRUE(withStars.Outputs.contains("sky"));
}

TEST_F(RecipeSteps, StarStretchWithoutStarsGivesNothingAndOtherwiseCarriesItsSettings) {
    const WorkNode node = WorkflowRecipes::StretchStars(services, "stretch_stars", WorkflowRecipes::EdgeOf("s:stars"),
                                                        WorkflowRecipes::EdgeOf("denoise"), "The picture's own stars");
    // The sky alone is not enough: without "in" there are no stars to stretch, and the step
    // returns an empty map instead of failing.
    EXPECT_TRUE(RunStep(node, {{"sky", Flat("sky", 4, 4, 1, 1)}}).Outputs.empty());
    const auto stars = WorkPicture::Of("RGB · stars", {std::vector<float>(16, 1)}, 4, 4, true, {{"k", 3}});
    const Ran ran = RunStep(node, {{"in", stars}, {"sky", Flat("sky", 4, 4, 1, 1)}});
    const WorkPicture& out = *ran.Outputs.at("main");
    EXPECT_EQ(out.Label(), "RGB · stars · tuned");
    EXPECT_TRUE(out.IsStars());
    // The "k" of the input stays, and the seven star settings are added as numbers beside it. The
    // whole map is compared, so a setting that is added, dropped or renamed in the step has to be
    // changed here too.
    const std::map<std::string, double> expected{{"k", 3},
                                                 {"star_brightness", 0.15},
                                                 {"star_saturation", 1.2},
                                                 {"star_tightness", 0},
                                                 {"star_colorkeep", 0.65},
                                                 {"star_coresoftness", 0.65},
                                                 {"star_strength", 1.0},
                                                 {"star_halomagenta", 0}};
    EXPECT_EQ(out.Numbers(), expected);
    EXPECT_FALSE(ran.Note.empty());
}

// Stars of a few sizes and colours on an empty background, so that a change of the stars' look shows.
std::shared_ptr<WorkPicture> StarField(int width, int height) {
    WorkPicture::PlaneList planes(3, std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f));
    const float colour[3][3] = {{0.9f, 0.5f, 0.2f}, {0.3f, 0.6f, 0.9f}, {0.7f, 0.7f, 0.7f}};
    for (int star = 0; star < 12; ++star) {
        // Centres stay at least 6 pixels from each edge, so the 11×11 patch drawn around them
        // never leaves the picture: at width 96, cx runs from 6 to 89 at most and x reaches 94.
        // Width and height must be more than 12.
        const int cx = 6 + (star * 17) % (width - 12);
        const int cy = 6 + (star * 29) % (height - 12);
        // Four sizes and three colours repeat at different intervals, so each of the 12 stars has
        // its own pairing of the two.
        const double sigma = 0.8 + 0.3 * (star % 4);
        const float peak = 0.05f + 0.08f * static_cast<float>(star % 5);
        for (int y = cy - 5; y <= cy + 5; ++y) {
            for (int x = cx - 5; x <= cx + 5; ++x) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                const float value = peak * static_cast<float>(std::exp(-r2 / (2 * sigma * sigma)));
                for (int plane = 0; plane < 3; ++plane) {
                    // Light is added, not assigned, so stars that overlap do not wipe each other
                    // out.
                    planes[plane][static_cast<std::size_t>(y) * width + x] += value * colour[star % 3][plane];
                }
            }
        }
    }
    return WorkPicture::Of("RGB · stars", std::move(planes), width, height, true);
}

TEST_F(RecipeSteps, StarStretchThumbnailShowsTheStarsAsTunedAndSurvivesTheSpill) {
    WorkNode node = WorkflowRecipes::StretchStars(services, "stretch_stars", WorkflowRecipes::EdgeOf("s:stars"),
                                                  WorkflowRecipes::EdgeOf("denoise"), "The picture's own stars");
    const auto stars = StarField(96, 64);
    // Draws the expected thumbnail straight through the edit pipeline, from the same planes and
    // the same options, without the step. Each call makes a new layer because it is moved into
    // Thumbnail.
    const auto lookOf = [&](const StarStretchOptions& options) {
        auto layer = std::make_shared<EditLayer>(stars->GetPlanes(), 96, 64, 480, true);
        return EditPipeline::Thumbnail(std::move(layer), options.ToLayerLook());
    };
    StarStretchOptions bright = WorkflowRecipes::StarStretchDefaults();
    bright.Brightness = 0.6;
    bright.Saturation = 2.0;
    for (const StarStretchOptions& options : {WorkflowRecipes::StarStretchDefaults(), bright}) {
        node.Options = StepOptions::Of(options);
        const Ran ran = RunStep(node, {{"in", stars}, {"sky", Flat("sky", 96, 64, 3, 1)}});
        const std::shared_ptr<WorkPicture>& out = ran.Outputs.at("main");
        ASSERT_TRUE(out->Thumbnail().has_value());
        EXPECT_EQ(*out->Thumbnail(), lookOf(options)) << options.Brightness;
        // The tuning shows in the thumbnail only; the planes go on with the values they came in
        // with.
        EXPECT_EQ(out->GetPlanes(), stars->GetPlanes());
        // Copied before the spill, so the comparison afterwards has a fixed picture to hold the
        // thumbnail against.
        const PreviewImage drawn = *out->Thumbnail();
        const testing::TempDir folder;
        out->Spill(folder.Path(), std::nullopt);
        EXPECT_EQ(out->Thumbnail(), drawn) << "the runner's spill must keep the tuned look";
        EXPECT_FALSE(out->ThumbnailCurve().has_value());
    }
    // Shows that the two settings really look different; otherwise the comparisons in the loop
    // could pass for a step that ignores its options.
    EXPECT_NE(lookOf(bright), lookOf(WorkflowRecipes::StarStretchDefaults()));
}

TEST_F(RecipeSteps, CalibrationWithTooFewStarsPassesThePictureOn) {
    const WorkNode node =
        WorkflowRecipes::ColorCalibrate(services, "color_cal", "Calibrate colors", WorkflowRecipes::EdgeOf("blur"), false);
    const auto in = Flat("RGB", 64, 64, 3, 10);
    const Ran ran = RunStep(node, {{"in", in}});
    // Too few stars are no error here, unlike in the alignment steps: the step says why in its
    // note and hands the same picture on.
    EXPECT_EQ(ran.Note, "Skipped: too few unsaturated stars in the picture to calibrate.");
    EXPECT_EQ(ran.Outputs.at("main"), in);
}

TEST_F(RecipeSteps, CalibrationDefaultsFollowTheCamera) {
    for (const bool camera : {false, true}) {
        const WorkNode node =
            WorkflowRecipes::ColorCalibrate(services, "color_cal", "Calibrate", WorkflowRecipes::EdgeOf("b"), camera);
        // As gives a pointer, so the test has to stop at a null one before the next line reads
        // through it.
        ASSERT_NE(node.Options.As<SpccOptions>(), nullptr);
        EXPECT_EQ(node.Options.As<SpccOptions>()->Filters,
                  camera ? SpccFilterProfile::SonyBayerOsc : SpccFilterProfile::BroadbandLrgb);
        EXPECT_FALSE(node.PauseBefore);
    }
}

// Clouds of many sizes over the field but for a clear patch in its middle: too little plain sky for a fit.
std::vector<float> CloudField(int width, int height) {
    // The fixed seed gives the same sequence of random numbers on each run.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<float> noise(0, 0.0005F);
    std::vector<double> sky(static_cast<std::size_t>(width) * height, 0.1);
    // The loop head does not count up: only a cloud that was accepted counts, so exactly 600 are
    // drawn however many places are rejected.
    for (int cloud = 0; cloud < 600;) {
        const double cx = unit(random) * width;
        const double cy = unit(random) * height;
        const double radius = 8 + 17 * unit(random);
        const double amplitude = 0.02 + 0.04 * unit(random);
        // Keeps clouds two radii clear of a circle of 90 pixels in the middle, where each then
        // adds at most exp(-4), about 2%, of its height. A radius of 8 asks for 106 pixels of
        // distance, one of 25 for 140, so the frame must reach beyond that or the loop finds no
        // place and does not end.
        if (std::hypot(cx - width / 2.0, cy - height / 2.0) <= 90 + 2 * radius) {
            continue;
        }
        ++cloud;
        // Four radii out a cloud has fallen to exp(-16), about a ten-millionth, so the rest can be
        // left out. The limits are clamped because clouds near the edge reach over it.
        for (int y = std::max(0, int(cy - 4 * radius)); y < std::min(height, int(cy + 4 * radius) + 1); ++y) {
            for (int x = std::max(0, int(cx - 4 * radius)); x < std::min(width, int(cx + 4 * radius) + 1); ++x) {
                const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
                sky[static_cast<std::size_t>(y) * width + x] += amplitude * std::exp(-r2);
            }
        }
    }
    std::vector<float> plane(sky.size());
    for (std::size_t i = 0; i < sky.size(); ++i) {
        plane[i] = static_cast<float>(sky[i]) + noise(random);
    }
    return plane;
}

TEST_F(RecipeSteps, GradientSkipsAFrameFillingNebula) {
    const int width = 640;
    const int height = 427;
    const std::vector<float> plane = CloudField(width, height);
    WorkNode node = WorkflowRecipes::Gradient(services, "grad", "Remove the gradient", WorkflowRecipes::EdgeOf("crop"),
                                              std::nullopt);
    const auto in = WorkPicture::Of("nebula", {plane}, width, height, false);
    const Ran ran = RunStep(node, {{"in", in}});
    // The reason after the prefix is left open. The settings are those of the factory, so the step
    // itself decides to skip, and it returns the picture it was given.
    EXPECT_THAT(ran.Note, ::testing::StartsWith("auto-skipped: "));
    EXPECT_EQ(ran.Outputs.at("main"), in);
}

TEST_F(RecipeSteps, StepsRefuseSettingsOfAnotherKind) {
    WorkNode node = WorkflowRecipes::Gradient(services, "grad", "Remove", WorkflowRecipes::EdgeOf("crop"), std::nullopt);
    // The gradient step checks the kind of its settings and refuses others with a sentence, where
    // the colour input falls back to its defaults.
    node.Options = StepOptions::Of(CropOptions{});
    EXPECT_EQ(MessageOf([&] { RunStep(node, {{"in", Flat("p", 32, 32, 1, 1)}}); }),
              "The step's settings are not gradient settings.");
}

TEST_F(RecipeSteps, AStepWithoutItsPictureFailsWithASentence) {
    const WorkNode node = WorkflowRecipes::Green(services, "green", WorkflowRecipes::EdgeOf("grad"));
    // The name in quotes is the step's input, "in", not the node "grad" that its edge points to.
    EXPECT_EQ(MessageOf([&] { RunStep(node, {}); }), "The step was given no 'in' picture.");
}

} // namespace
} // namespace halvorn
