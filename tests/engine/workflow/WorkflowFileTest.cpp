/*
 * Checks the JSON file that carries a workflow's switches, pauses and step options from one
 * session to another. ToJson writes a workflow out, Parse turns text into a Loaded value, and
 * Apply puts its steps into a workflow built from the same recipe, returning how many steps it
 * matched by id. The tests build fresh workflows from the recipe fixture, apply complete files or
 * single steps, and look at the nodes afterwards. A large table pins down how missing, unknown and
 * out-of-range values are read. Save and Load do the same through a file on disk.
 */
#include "workflow/recipes/WorkflowFile.h"

#include "RecipeFixture.h"
#include "common/OperationErrors.h"
#include "support/TempDir.h"
#include "workflow/recipes/ColourInputOptions.h"
#include "workflow/recipes/InputSteps.h"
#include "workflow/recipes/ProcessSteps.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace halvorn {
namespace {

using ::testing::StartsWith;
using testing::RecipeFixture;
using Json = WorkflowFile::Json;

class WorkflowFileTest : public ::testing::Test {
protected:
    RecipeFixture fixture;
    // Used both for packing options and for applying a file, so that equal settings compare as
    // equal.
    const NumberCulture& culture = NumberCulture::Invariant();

    // Builds a new workflow on each call, so a test can change one and compare it with an
    // untouched one. Its id in the file is "harbg", whatever the palette is called.
    Workflow Lrgb() const { return WorkflowRecipes::HaRgb(ColourPalette::Lrgb, RecipeFixture::AllInputs(0), "/c", fixture.Services); }
    Workflow Mosaic() const {
        return WorkflowRecipes::MosaicPalette(ColourPalette::Rgb, RecipeFixture::AllInputs(2), "/c", fixture.Services);
    }

    // Applies one step object (wrapped in a file) and returns the count.
    int ApplyStep(Workflow& workflow, const Json& step) const {
        const Json file{{"format", "veldrin-workflow"}, {"workflow", workflow.Id}, {"steps", Json::array({step})}};
        return WorkflowFile::Apply(workflow, WorkflowFile::Parse(file.dump()), culture);
    }
};

// Returns a marker when nothing is thrown, so a missing error shows up as a readable mismatch.
// Exceptions of other types pass through and fail the test.
std::string InvalidDataMessage(const std::function<void()>& work) {
    try {
        work();
    } catch (const InvalidData& error) {
        return error.what();
    }
    return "(no error)";
}

TEST_F(WorkflowFileTest, WritesItsKeysInOrderAndLeavesOutStepsWithNothingToSay) {
    const Workflow workflow = Lrgb();
    // Json must keep keys in the order they were written. A type that sorts them would put "saved"
    // before "version" and fail the check on the order below.
    const Json file = Json::parse(WorkflowFile::ToJson(workflow, "M 42"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : file.items()) {
        keys.push_back(key);
    }
    EXPECT_THAT(keys, ::testing::ElementsAre("format", "version", "workflow", "title", "target", "saved", "steps"));
    EXPECT_EQ(file["format"], "veldrin-workflow");
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["workflow"], "harbg");
    EXPECT_EQ(file["title"], "LRGB + Ha");
    EXPECT_EQ(file["target"], "M 42");
    // The time changes with each run, so its shape is compared and not its value.
    EXPECT_THAT(file["saved"].get<std::string>(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}"));
    std::vector<std::string> ids;
    for (const Json& step : file["steps"]) {
        ids.push_back(step["id"]);
    }
    // The stacks, the alignments and the fold are not optional, have no review and no options the file holds.
    EXPECT_THAT(ids, ::testing::ElementsAre("rgb", "crop", "grad_rgb", "grad_ha", "blur_rgb", "blur_ha", "grad_lum",
                                            "blur_lum", "color_cal", "stars_rgb", "stars_ha", "blend", "denoise",
                                            "stretch_stars"));
    // A step writes the parts that it has: crop can be switched off and paused at, while rgb has
    // neither and writes its options alone. Numbers with a fraction keep their decimal point even
    // when whole (0.0), but the aspect is an index and is written as 1.
    const Json& crop = file["steps"][1];
    EXPECT_EQ(crop.dump(), R"({"id":"crop","enabled":true,"pause":true,"options":{"type":"crop","x":0.0,"y":0.0,)"
                           R"("width":1.0,"height":1.0,"rotation":0.0,"aspect":1,"autoTrim":true,"transposed90":false}})");
    EXPECT_EQ(file["steps"][0].dump(), R"({"id":"rgb","options":{"type":"colour","matchRgbSnr":false}})");
}

TEST_F(WorkflowFileTest, ReadingBackGivesEveryWrittenSetting) {
    // The changes touch switches, both kinds of pause, and options with enumerations, numbers and
    // a nested list, so that a field missing from either the writer or the reader shows up as a
    // difference.
    Workflow changed = Mosaic();
    changed.Node("crop").Enabled = false;
    changed.Node("grad").Enabled = true;
    changed.Node("grad").PauseBefore = false;
    changed.Node("stitch_r").PauseAfter = true;
    MosaicOptions mosaic = WorkflowRecipes::StitchDefaults();
    mosaic.Projection = MosaicProjection::Stereographic;
    mosaic.PanelGradientMethod = GradientMethod::SampleFree;
    // A degree of 5 survives because the method is SampleFree. With the Ai method, for one,
    // degrees are limited to 4, and the setting would not come back as it was written.
    mosaic.PanelGradientDegree = 5;
    mosaic.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "#1:north", .Brightness = 0.25, .Saturation = 1.5}};
    changed.Node("stitch_r").Options = StepOptions::Of(mosaic, culture);
    DenoiseOptions denoise = WorkflowRecipes::DenoiseDefaults();
    denoise.Iterations = 3;
    denoise.Strength = 0.7;
    changed.Node("denoise").Options = StepOptions::Of(denoise, culture);
    changed.Node("color_cal").Options = StepOptions::Of(SpccOptions{.Mode = ColorCalibrationMode::StellarLocus,
                                                                    .Sensor = SpccSensorProfile::SonyImx183Bsi,
                                                                    .Filters = SpccFilterProfile::AstrodonTruBalance,
                                                                    .WhiteReference = SpccWhiteReference::A0vVega,
                                                                    .NeutralizeBackground = false});
    const std::string text = WorkflowFile::ToJson(changed, "NGC 7000");

    Workflow fresh = Mosaic();
    const WorkflowFile::Loaded loaded = WorkflowFile::Parse(text);
    EXPECT_EQ(loaded.WorkflowId, "mosaic-rgb");
    EXPECT_EQ(loaded.Target, "NGC 7000");
    // Equal counts mean that each step in the file found its node.
    EXPECT_EQ(WorkflowFile::Apply(fresh, loaded, culture), static_cast<int>(loaded.Steps.size()));
    // Nodes are matched by index, which holds because both workflows come from the same recipe.
    // Nodes that the file leaves out are compared too and must still have their defaults.
    for (std::size_t i = 0; i < changed.Nodes.size(); ++i) {
        const WorkNode& want = changed.Nodes[i];
        const WorkNode& got = fresh.Nodes[i];
        EXPECT_EQ(got.Enabled, want.Enabled) << want.Id;
        EXPECT_EQ(got.PauseBefore, want.PauseBefore) << want.Id;
        EXPECT_EQ(got.PauseAfter, want.PauseAfter) << want.Id;
        EXPECT_EQ(got.Options, want.Options) << want.Id;
        // The stamp is compared as well as the options, since settings that look equal but gave
        // another stamp would make the step count as changed.
        EXPECT_EQ(fresh.StampOf(got), changed.StampOf(want)) << want.Id;
    }
}

TEST_F(WorkflowFileTest, RefusesWhatIsNoWorkflowFile) {
    // Text that is not JSON gets a message with the parser's details after the prefix. JSON of the
    // wrong shape gets the fixed message below, also when format or workflow has the wrong type or
    // is null.
    EXPECT_THAT(InvalidDataMessage([] { WorkflowFile::Parse("{ not json"); }), StartsWith("Not a workflow file: "));
    for (const char* text : {R"({"format":"veldrin-mosaic","workflow":"plain-rgb"})", R"([1,2])",
                             R"({"format":"veldrin-workflow"})", R"({"format":"veldrin-workflow","workflow":null})",
                             R"({"format":7,"workflow":"osc"})"}) {
        EXPECT_EQ(InvalidDataMessage([&] { WorkflowFile::Parse(text); }), "Not a Veldrin workflow file.") << text;
    }
}

TEST_F(WorkflowFileTest, ReadsAnyVersionAndMissingTextsAsEmpty) {
    // The steps are an object here and not an array, which reads as no steps. Only the format and
    // the workflow id are required; the version is not checked.
    const WorkflowFile::Loaded loaded =
        WorkflowFile::Parse(R"({"format":"veldrin-workflow","version":2,"workflow":"osc","steps":{"id":"crop"}})");
    EXPECT_EQ(loaded, (WorkflowFile::Loaded{.WorkflowId = "osc", .Title = "", .Target = "", .Steps = Json::array()}));
}

TEST_F(WorkflowFileTest, SwitchesAndPausesGoWhereTheStepHasThem) {
    Workflow workflow = Mosaic();
    // A step that was found counts as applied even if it has no switch or pause to set, so the
    // result is 1 although nothing changes.
    EXPECT_EQ(ApplyStep(workflow, Json{{"id", "combine"}, {"enabled", false}, {"pause", true}}), 1);
    EXPECT_TRUE(workflow.Node("combine").Enabled);
    EXPECT_FALSE(workflow.Node("combine").PauseBefore);
    EXPECT_FALSE(workflow.Node("combine").PauseAfter);
    // The file has a single "pause" key. For crop it sets the pause before the step, for a stitch
    // step the one after it.
    ApplyStep(workflow, Json{{"id", "crop"}, {"pause", false}});
    EXPECT_FALSE(workflow.Node("crop").PauseBefore);
    ApplyStep(workflow, Json{{"id", "stitch_g"}, {"pause", true}});
    EXPECT_TRUE(workflow.Node("stitch_g").PauseAfter);
    // An id that the workflow does not have is skipped without an error and not counted.
    EXPECT_EQ(ApplyStep(workflow, Json{{"id", "no_such_step"}, {"enabled", false}}), 0);
}

// The type inside the options decides whether they fit the step. Options of another type leave the
// step as it was, but the step itself was found, so the count is 1.
TEST_F(WorkflowFileTest, OptionsOfAnotherTypeAreIgnoredButCounted) {
    Workflow workflow = Lrgb();
    const StepOptions before = workflow.Node("blur_rgb").Options;
    EXPECT_EQ(ApplyStep(workflow, Json{{"id", "blur_rgb"}, {"options", {{"type", "denoise"}, {"strength", 1}}}}), 1);
    EXPECT_EQ(workflow.Node("blur_rgb").Options, before);
}

// One row of the table: the options go to the step with the given id, and Check then looks at the
// workflow. Name becomes part of the test name unchanged, so it must consist of letters and digits
// and be unique.
struct ReadCase {
    std::string Name;
    std::string Step;    // the step id
    Json Options;        // the options object given
    std::function<void(const Workflow&)> Check;
};

// WorkflowFileTest is already a gtest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second ::testing::Test base.
class WorkflowFileReading : public WorkflowFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(WorkflowFileReading, ClampsAndDefaultsAsTheFileSays) {
    // The stitch steps are taken from the mosaic recipe and the other steps in the table from the
    // LRGB one, so a new row needs an id that its recipe has.
    const bool mosaic = GetParam().Step.starts_with("stitch");
    Workflow workflow = mosaic ? Mosaic() : Lrgb();
    if (mosaic) {
        // Trims and a panel method the file may keep or clear.
        MosaicOptions trimmed = WorkflowRecipes::StitchDefaults();
        trimmed.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "#0"}};
        trimmed.PanelGradientMethod = GradientMethod::Ai;
        workflow.Node("stitch_r").Options = StepOptions::Of(trimmed, culture);
    }
    ApplyStep(workflow, Json{{"id", GetParam().Step}, {"options", GetParam().Options}});
    GetParam().Check(workflow);
}

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.Name;
}

// Record must be the type of options that the step holds, as the pointer from As is dereferenced
// without a check.
template <typename Record>
const Record& Of(const Workflow& workflow, const char* id) {
    return *workflow.Node(id).Options.As<Record>();
}

INSTANTIATE_TEST_SUITE_P(
    Options, WorkflowFileReading,
    ::testing::Values(
        ReadCase{"SharpeningIsClamped", "blur_rgb", {{"type", "blur"}, {"sharpenStars", 2}, {"starHalos", -3}},
                 [](const Workflow& w) {
                     // 2 is cut to the upper limit of 0.7 and -3 to the lower limit of -0.5. The
                     // third value is not in the file and keeps what the step had.
                     EXPECT_EQ(Of<BlurOptions>(w, "blur_rgb").SharpenStars, 0.7);
                     EXPECT_EQ(Of<BlurOptions>(w, "blur_rgb").StarHalos, -0.5);
                     EXPECT_EQ(Of<BlurOptions>(w, "blur_rgb").SharpenNonstellar, 0.5);
                 }},
        ReadCase{"IterationsAreCutTowardZero", "denoise", {{"type", "denoise"}, {"iterations", 2.9}},
                 [](const Workflow& w) { EXPECT_EQ(Of<DenoiseOptions>(w, "denoise").Iterations, 2); }},
        ReadCase{"DegreeSixStaysWithTheSampleFreeFit", "grad_rgb",
                 {{"type", "gradient"}, {"method", "fit"}, {"degree", 6}},
                 [](const Workflow& w) {
                     // The file's word for SampleFree is "fit". This method allows degree 6, which
                     // the built-in fit in the next row cuts to 4.
                     EXPECT_EQ(Of<GradientOptions>(w, "grad_rgb").Degree, 6);
                     EXPECT_EQ(Of<GradientOptions>(w, "grad_rgb").Method, GradientMethod::SampleFree);
                 }},
        ReadCase{"DegreeSixIsFourForTheBuiltInFit", "grad_rgb",
                 {{"type", "gradient"}, {"method", "builtin"}, {"degree", 6}},
                 [](const Workflow& w) { EXPECT_EQ(Of<GradientOptions>(w, "grad_rgb").Degree, 4); }},
        ReadCase{"NoMethodIsTheBuiltInFit", "grad_rgb", {{"type", "gradient"}, {"degree", 6}},
                 [](const Workflow& w) {
                     // The limit of the degree depends on the method, so the method has to be
                     // settled first: none given means BuiltIn, and 6 then becomes 4.
                     EXPECT_EQ(Of<GradientOptions>(w, "grad_rgb").Degree, 4);
                     EXPECT_EQ(Of<GradientOptions>(w, "grad_rgb").Method, GradientMethod::BuiltIn);
                 }},
        ReadCase{"AnUnknownMethodIsTheBuiltInFit", "grad_rgb", {{"type", "gradient"}, {"method", "magic"}},
                 [](const Workflow& w) { EXPECT_EQ(Of<GradientOptions>(w, "grad_rgb").Method, GradientMethod::BuiltIn); }},
        ReadCase{"MosaicWithoutProjectionIsGnomonicAndWithoutTrimsHasNone", "stitch_r",
                 {{"type", "mosaic"}, {"scaleFactor", 9}},
                 [](const Workflow& w) {
                     // Missing keys are not all treated alike. The trims that the test set
                     // beforehand are cleared and the projection reads as gnomonic, while the
                     // panel method and the largest output size keep their current values. The
                     // scale factor of 9 is cut to 2.
                     const MosaicOptions& o = Of<MosaicOptions>(w, "stitch_r");
                     EXPECT_EQ(o.Projection, MosaicProjection::GnomonicTan);
                     EXPECT_FALSE(o.PanelTrims.has_value());
                     EXPECT_EQ(o.ScaleFactor, 2);
                     EXPECT_EQ(o.MaxOutputDimension, 12000);
                     EXPECT_EQ(o.PanelGradientMethod, GradientMethod::Ai);
                 }},
        ReadCase{"TrimsReadWithTheirDefaultsAndWithoutEmptyKeys", "stitch_r",
                 {{"type", "mosaic"},
                  {"projection", "stg"},
                  {"panelGradMethod", "builtin"},
                  {"panelTrims",
                   Json::array({Json{{"key", "#0:a"}, {"brightness", 4}}, Json{{"key", ""}}, Json{{"contrast", 1}},
                                Json{{"key", "#2"}, {"redCyan", -1}}, 5})}},
                 [](const Workflow& w) {
                     // Of the five entries two remain: those with an empty key, with no key, and
                     // the bare number 5 are dropped. Brightness 4 is cut to 1.5 and redCyan -1 to
                     // -0.8, and a missing saturation reads as 1. The list replaces the earlier
                     // one, so the trim "#0" is gone.
                     const MosaicOptions& o = Of<MosaicOptions>(w, "stitch_r");
                     EXPECT_EQ(o.Projection, MosaicProjection::Stereographic);
                     EXPECT_EQ(o.PanelGradientMethod, GradientMethod::BuiltIn);
                     ASSERT_TRUE(o.PanelTrims.has_value());
                     EXPECT_EQ(*o.PanelTrims,
                               (std::vector<MosaicPanelTrim>{{.Key = "#0:a", .Brightness = 1.5, .Saturation = 1},
                                                             {.Key = "#2", .RedCyan = -0.8, .Saturation = 1}}));
                 }},
        ReadCase{"AnUnknownPanelMethodKeepsTheCurrentOne", "stitch_r",
                 {{"type", "mosaic"}, {"panelGradMethod", "magic"}, {"panelGradDegree", 6}},
                 [](const Workflow& w) {
                     // Unlike the gradient step, where an unknown method becomes BuiltIn, the
                     // panel method stays as it was. The degree is then limited by that kept
                     // method, so 6 becomes 4.
                     EXPECT_EQ(Of<MosaicOptions>(w, "stitch_r").PanelGradientMethod, GradientMethod::Ai);
                     EXPECT_EQ(Of<MosaicOptions>(w, "stitch_r").PanelGradientDegree, 4);
                 }},
        ReadCase{"CalibrationEnumerationsAreClamped", "color_cal",
                 {{"type", "spcc"}, {"mode", 9}, {"sensor", -2}, {"whiteRef", 3.7}},
                 [](const Workflow& w) {
                     // Enumerations are stored as numbers. One that is too high (9) or negative
                     // (-2) lands on an end of its range and is not refused, and a fraction such
                     // as 3.7 is accepted too.
                     EXPECT_EQ(Of<SpccOptions>(w, "color_cal").Mode, ColorCalibrationMode::StellarLocus);
                     EXPECT_EQ(Of<SpccOptions>(w, "color_cal").Sensor, SpccSensorProfile::SonyImx571Bsi);
                     EXPECT_EQ(Of<SpccOptions>(w, "color_cal").WhiteReference, SpccWhiteReference::A0vVega);
                 }},
        ReadCase{"ColourInputKeepsItsPalette", "rgb", {{"type", "colour"}, {"matchRgbSnr", true}},
                 [](const Workflow& w) {
                     // The palette is not among the options in the file, so it has to come from
                     // the step that is already there.
                     EXPECT_EQ(Of<ColourInputOptions>(w, "rgb"),
                               (ColourInputOptions{.Palette = ColourPalette::Rgb, .MatchRgbSnr = true}));
                 }},
        ReadCase{"StarRemovalKeepsWhetherItKeepsStars", "stars_rgb", {{"type", "starRemoval"}, {"unscreen", true}},
                 [](const Workflow& w) {
                     // KeepStars is not given in the options, so the step's own value must survive
                     // the change of Unscreen.
                     EXPECT_EQ(Of<StarRemovalOptions>(w, "stars_rgb"),
                               (StarRemovalOptions{.KeepStars = true, .Unscreen = true}));
                 }},
        ReadCase{"CropIsClamped", "crop", {{"type", "crop"}, {"rotation", 400}, {"aspect", 8.9}, {"width", 0}},
                 [](const Workflow& w) {
                     // The rotation of 400 stops at 180, and the aspect 8.9 is cut to index 8, not
                     // rounded to 9. A width of 0 becomes 0.01, so the crop keeps some area.
                     EXPECT_EQ(Of<CropOptions>(w, "crop").RotationDegrees, 180);
                     EXPECT_EQ(Of<CropOptions>(w, "crop").AspectIndex, 8);
                     EXPECT_EQ(Of<CropOptions>(w, "crop").Width, 0.01);
                 }},
        ReadCase{"NullKeepsTheCurrentValue", "stretch_stars", {{"type", "starStretch"}, {"brightness", nullptr}, {"saturation", 5}},
                 [](const Workflow& w) {
                     // An explicit null counts as a missing value and not as 0 or as an error, so
                     // brightness stays at 0.15. Saturation 5 in the same object is still read,
                     // and cut to 3.
                     EXPECT_EQ(Of<StarStretchOptions>(w, "stretch_stars").Brightness, 0.15);
                     EXPECT_EQ(Of<StarStretchOptions>(w, "stretch_stars").Saturation, 3);
                 }},
        ReadCase{"BlendIsClamped", "blend", {{"type", "haBlend"}, {"continuumScale", 0}},
                 [](const Workflow& w) { EXPECT_EQ(Of<HaBlendOptions>(w, "blend").ContinuumScale, 0.2); }}),
    [](const auto& info) { return info.param.Name; });

// Numbers out of range are clamped, but a value of the wrong JSON type is an error. The id and the
// switches are checked as strictly as the options.
TEST_F(WorkflowFileTest, AValueOfTheWrongKindChangesNothing) {
    const std::vector<Json> bad{
        Json{{"id", "blur_ha"}, {"options", {{"type", "blur"}, {"sharpenStars", "much"}}}},
        Json{{"id", "crop"}, {"enabled", "yes"}},
        Json{{"id", "crop"}, {"pause", 1}},
        Json{{"id", 7}},
        Json{{"id", "grad_rgb"}, {"options", {{"type", "gradient"}, {"method", 2}}}},
    };
    for (const Json& wrong : bad) {
        Workflow workflow = Lrgb();
        const std::string before = WorkflowFile::ToJson(workflow, "t");
        // A valid step comes first and switches crop off. The workflow must nevertheless be
        // unchanged after the error, so Apply may not leave the steps before the bad one in place.
        const Json file{{"format", "veldrin-workflow"},
                        {"workflow", "harbg"},
                        {"steps", Json::array({Json{{"id", "crop"}, {"enabled", false}}, wrong})}};
        EXPECT_THROW(WorkflowFile::Apply(workflow, WorkflowFile::Parse(file.dump()), culture), InvalidData) << wrong;
        EXPECT_EQ(WorkflowFile::ToJson(workflow, "t"), before) << wrong;
    }
}

TEST_F(WorkflowFileTest, NumbersThatAreNotFiniteAreWrittenAsTheirDefault) {
    Workflow workflow = Lrgb();
    BlurOptions blur = WorkflowRecipes::BlurDefaults();
    // JSON has no way to write NaN or infinity, so such a value has to be replaced before the file
    // is written.
    blur.SharpenStars = std::numeric_limits<double>::quiet_NaN();
    blur.StarHalos = std::numeric_limits<double>::infinity();
    workflow.Node("blur_rgb").Options = StepOptions::Of(blur, culture);
    const Json file = Json::parse(WorkflowFile::ToJson(workflow, "t"));
    // Index 4 is blur_rgb in the order of written steps: rgb, crop, grad_rgb, grad_ha, blur_rgb.
    // The id is checked as well, so a shifted order is noticed.
    const Json& options = file["steps"][4]["options"];
    EXPECT_EQ(file["steps"][4]["id"], "blur_rgb");
    EXPECT_EQ(options["sharpenStars"], 0.5);
    EXPECT_EQ(options["starHalos"], 0.0);
}

// The stamp has to follow the options, so that a step whose settings came from a file can be told
// from one that ran with the old settings.
TEST_F(WorkflowFileTest, ChangingOptionsChangesTheStamp) {
    Workflow workflow = Lrgb();
    const std::string before = workflow.StampOf(workflow.Node("denoise"));
    ApplyStep(workflow, Json{{"id", "denoise"}, {"options", {{"type", "denoise"}, {"strength", 0.9}}}});
    EXPECT_NE(workflow.StampOf(workflow.Node("denoise")), before);
}

TEST_F(WorkflowFileTest, ATargetNameThatIsNoUtf8IsWrittenReadably) {
    // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, and the
    // rest of the name stays. The space after each escape also ends it; without it the digits 42
    // would be read as part of the escape.
    const Json file = Json::parse(WorkflowFile::ToJson(Lrgb(), "M\xff 42"));
    EXPECT_EQ(file["target"], "M\xEF\xBF\xBD 42");
}

TEST_F(WorkflowFileTest, SavesThroughAPartFileAndLoadsBack) {
    const testing::TempDir folder;
    const std::filesystem::path path = folder.Path() / "m42.vdflow";
    const Workflow workflow = Lrgb();
    WorkflowFile::Save(path, workflow, "M 42");
    // The name of the part file is the full name plus ".part", here m42.vdflow.part. It must be
    // gone once Save returns.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
    const WorkflowFile::Loaded loaded = WorkflowFile::Load(path);
    EXPECT_EQ(loaded.WorkflowId, "harbg");
    EXPECT_EQ(loaded.Title, "LRGB + Ha");
    EXPECT_EQ(loaded.Target, "M 42");
    const std::filesystem::path missing = folder.Path() / "missing.vdflow";
    // A missing file and a folder each get their own message with the path in it, and not the one
    // for text that is no workflow file.
    EXPECT_THAT([&] { WorkflowFile::Load(missing); },
                ::testing::ThrowsMessage<std::runtime_error>(
                    ::testing::StrEq("The workflow settings file " + missing.string() + " does not exist.")));
    EXPECT_THAT([&] { WorkflowFile::Load(folder.Path()); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(
                    "The workflow settings file " + folder.Path().string() + " is a folder, not a file.")));
}

} // namespace
} // namespace halvorn
