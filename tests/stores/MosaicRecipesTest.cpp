/*
 * Sets out the contract of MosaicRecipes, which keeps each mosaic recipe as a JSON file with an
 * optional PNG preview beside it. The fixture gives each test a store on a folder that does not
 * exist yet. Tests fill it through Save, or plant raw files with WriteText to try out damaged and
 * sparse input. Results come back through List, which passes over files it cannot read, or through
 * Load, which throws for a file that is no recipe.
 */
#include "support/TempDir.h"

#include "common/OperationErrors.h"
#include "stores/MosaicRecipes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using Clock = std::chrono::system_clock;

// Makes the parent folder first, because the store's folder is absent until something is saved
// there. Binary mode keeps the bytes as given, including a byte order mark.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the caller reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text, so a comparison with expected content fails
// without an exception.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Builds a recipe whose id and time the test chooses, as these decide its file name and its place
// in the list. The options stay at their defaults and the panel files need not exist.
MosaicRecipe Recipe(const std::string& id, Clock::time_point saved) {
    MosaicRecipe recipe;
    recipe.Id = id;
    recipe.Title = "M 31";
    recipe.Saved = saved;
    recipe.Panels = {"/data/a.fits", "/data/b.fits"};
    recipe.Summary = "2 panels";
    recipe.Width = 9000;
    recipe.Height = 6000;
    return recipe;
}

class MosaicRecipesTest : public ::testing::Test {
protected:
    // Must stay above m_store, whose initializer reads its path; members are built in the order
    // they are declared.
    TempDir m_dir;
    MosaicRecipes m_store{m_dir.Path() / "mosaics"};
    fs::path File(const std::string& name) const { return m_store.Folder() / name; }
};

TEST_F(MosaicRecipesTest, MissingFolderListsNothingAndSaveMakesIt) {
    EXPECT_TRUE(m_store.List().empty());
    m_store.Save(Recipe("20261228-100000-abcdef", Clock::now()), std::string("PNG"));
    EXPECT_TRUE(fs::exists(File("20261228-100000-abcdef.json")));
    EXPECT_EQ(ReadText(m_store.PreviewOf("20261228-100000-abcdef")), "PNG");
    // A finished save leaves no part file behind.
    EXPECT_FALSE(fs::exists(File("20261228-100000-abcdef.json.part")));
}

TEST_F(MosaicRecipesTest, SavedRecipeReadsBackFieldForField) {
    // The file keeps the time to 100 ns.
    MosaicRecipe recipe = Recipe("r1", Clock::from_time_t(1'800'000'000) + std::chrono::microseconds(250));
    recipe.Options.Projection = MosaicProjection::Stereographic;
    recipe.Options.FeatherFraction = 0.25;
    recipe.Options.PanelGradientMethod = GradientMethod::SampleFree;
    recipe.Options.PanelTrims = std::vector<MosaicPanelTrim>{{.Key = "#0:M 31", .Brightness = 0.5, .Saturation = 1.2}};
    m_store.Save(recipe, std::nullopt);
    const std::vector<MosaicRecipe> listed = m_store.List();
    ASSERT_EQ(listed.size(), 1u);
    // Compares the whole record, including the id, which comes back from the file name and not
    // from the text.
    EXPECT_EQ(listed[0], recipe);
}

TEST_F(MosaicRecipesTest, FileKeepsItsMemberOrderIndentAndShortNumbers) {
    m_store.Save(Recipe("r1", Clock::now()), std::nullopt);
    const std::string text = ReadText(File("r1.json"));
    EXPECT_TRUE(text.starts_with("{\n  \"format\": \"veldrin-mosaic\",\n  \"version\": 1,\n  \"title\": \"M 31\",\n"));
    // Whole numbers are written without a decimal part, so the default scale reads 1 and not 1.0.
    EXPECT_NE(text.find("\"scale\": 1,"), std::string::npos);
    EXPECT_NE(text.find("\"feather\": 0.18,"), std::string::npos);
    EXPECT_NE(text.find("\"trims\": []"), std::string::npos);
    EXPECT_EQ(text.find("\"r1\""), std::string::npos) << "the id is never written inside the file";
    const std::size_t saved = text.find("\"saved\": \"");
    ASSERT_NE(saved, std::string::npos);
    // "yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm"
    const std::string stamp = text.substr(saved + 10, 33);
    EXPECT_EQ(stamp[19], '.');
    EXPECT_TRUE(stamp[27] == '+' || stamp[27] == '-') << stamp;
    EXPECT_EQ(stamp[30], ':');
}

TEST_F(MosaicRecipesTest, SavedTimeKeepsItsSevenFractionDigits) {
    const Clock::time_point when = Clock::from_time_t(1'800'000'000) + std::chrono::microseconds(123456);
    // 123456 microseconds become the fraction .1234560, and reading the local time back with its
    // offset gives the same instant in whatever time zone the test runs.
    EXPECT_EQ(ParseRoundTripTime(RoundTripLocalTime(when)), when);
    EXPECT_EQ(ParseRoundTripTime("2027-01-15T08:00:00Z"), Clock::from_time_t(1'800'000'000));
    // A shorter fraction is accepted as well. With the two-hour offset taken off, the stamp means
    // 08:00:00.5 UTC, half a second after the time checked above.
    EXPECT_EQ(ParseRoundTripTime("2027-01-15T10:00:00.5+02:00"),
              Clock::from_time_t(1'800'000'000) + std::chrono::milliseconds(500));
    // Text that is no time, or has a month 13, gives an empty result and no exception.
    EXPECT_FALSE(ParseRoundTripTime("yesterday"));
    EXPECT_FALSE(ParseRoundTripTime("2027-13-15T10:00:00Z"));
}

TEST_F(MosaicRecipesTest, KeepsTheNewestTwoHundred) {
    const Clock::time_point start = Clock::from_time_t(1'700'000'000);
    // Runs to 200 inclusive, so 201 recipes are saved one minute apart. The last save goes one
    // over the limit and pushes out r0, the oldest, together with its preview.
    for (int i = 0; i <= 200; ++i) {
        m_store.Save(Recipe("r" + std::to_string(i), start + std::chrono::minutes(i)), std::string("P"));
    }
    EXPECT_EQ(m_store.List().size(), 200u);
    EXPECT_FALSE(fs::exists(File("r0.json")));
    EXPECT_FALSE(fs::exists(File("r0.png")));
    EXPECT_TRUE(fs::exists(File("r1.json")));
}

TEST_F(MosaicRecipesTest, SavingAgainReplacesTheFileAndKeepsThePreviewWithoutANewOne) {
    m_store.Save(Recipe("r1", Clock::now()), std::string("OLD"));
    MosaicRecipe again = Recipe("r1", Clock::now());
    again.Title = "M 33";
    // No preview passed means leave the old picture alone, not delete it.
    m_store.Save(again, std::nullopt);
    EXPECT_EQ(m_store.List().at(0).Title, "M 33");
    EXPECT_EQ(ReadText(File("r1.png")), "OLD");
    m_store.Save(again, std::string("NEW"));
    EXPECT_EQ(ReadText(File("r1.png")), "NEW");
}

TEST_F(MosaicRecipesTest, RefusesFilesThatAreNoRecipe) {
    struct Case {
        std::string Text;
        std::string Message;
    };
    // JSON that is not an object gets its own message. A foreign, missing or null format shares
    // the other one.
    const std::vector<Case> cases = {
        {"[1, 2]", "Not a mosaic recipe."},
        {R"({"format": "veldrin-workflow"})", "Not a Veldrin mosaic recipe."},
        {R"({"title": "x"})", "Not a Veldrin mosaic recipe."},
        {R"({"format": null})", "Not a Veldrin mosaic recipe."},
    };
    for (const Case& test : cases) {
        WriteText(File("bad.json"), test.Text);
        try {
            MosaicRecipes::Load(File("bad.json"));
            // Reached only when Load returns without throwing. An exception of another type passes
            // the handler below and fails the test as well.
            ADD_FAILURE() << test.Text;
        } catch (const InvalidData& error) {
            EXPECT_EQ(std::string(error.what()), test.Message) << test.Text;
        }
        // The same file that makes Load throw must not disturb the listing.
        EXPECT_TRUE(m_store.List().empty()) << test.Text;
    }
}

TEST_F(MosaicRecipesTest, UnreadableFilesAreSkippedByTheListing) {
    // These fail for a member of the wrong type, a trailing comma or a comment, since the parser
    // takes strict JSON only. A projection given as the number 1 spoils the whole file, although
    // the text "1" is accepted.
    const std::vector<std::string> texts = {
        R"({"format": "veldrin-mosaic", "title": 5})",
        R"({"format": "veldrin-mosaic", "panels": ["a", 3]})",
        R"({"format": "veldrin-mosaic", "options": {"projection": 1}})",
        R"({"format": 7})",
        R"({"format": "veldrin-mosaic",})",
        "{\"format\": \"veldrin-mosaic\" // note\n}",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        WriteText(File("bad" + std::to_string(i) + ".json"), texts[i]);
    }
    WriteText(File("good.json"), R"({"format": "veldrin-mosaic"})");
    // The content is valid, but the name does not end in .json, so an unfinished write never shows
    // up as a recipe.
    WriteText(File("half.json.part"), R"({"format": "veldrin-mosaic"})");
    const std::vector<MosaicRecipe> listed = m_store.List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Id, "good");
}

TEST_F(MosaicRecipesTest, AFileOfOnlyTheFormatTakesEveryDefault) {
    // The text starts with a UTF-8 byte order mark, which the reader has to step over before the
    // JSON.
    WriteText(File("bare.json"), "\xEF\xBB\xBF{\"format\": \"veldrin-mosaic\"}");
    const Clock::time_point written = Clock::from_time_t(1'750'000'000);
    // With no saved time in the file, its last write time stands in. The conversion is needed
    // because file times run on a clock of their own, which may count from another epoch.
    fs::last_write_time(File("bare.json"), std::chrono::file_clock::from_sys(written));
    const MosaicRecipe recipe = MosaicRecipes::Load(File("bare.json"));
    EXPECT_EQ(recipe.Id, "bare");
    EXPECT_EQ(recipe.Title, "Mosaic");
    EXPECT_EQ(recipe.Summary, "");
    EXPECT_TRUE(recipe.Panels.empty());
    EXPECT_EQ(recipe.Width, 0);
    EXPECT_EQ(recipe.Height, 0);
    EXPECT_EQ(recipe.Saved, written);
    const MosaicOptions defaults;
    EXPECT_EQ(recipe.Options, defaults);
    EXPECT_EQ(recipe.Options.MaxOutputDimension, 12000);
    EXPECT_FALSE(recipe.Options.PanelTrims.has_value());
}

TEST_F(MosaicRecipesTest, ReadsOptionMembersTolerantly) {
    struct Case {
        std::string Options;
        std::function<bool(const MosaicOptions&)> Holds;
        std::string What;
    };
    // Numbers are cut toward zero and capped to the int range: 7999.9 gives 7999, -2.7 gives -2
    // and 3e9 gives 2147483647. A value of the wrong kind or an unknown name leaves the default,
    // so multiBandBlend 0 stays on because 0 is a number and not false. An enum may be named
    // exactly or given as number text, but "7" matches no method and falls back to BuiltIn.
    const std::vector<Case> cases = {
        {R"({"maxOutputDimension": 7999.9})", [](const auto& o) { return o.MaxOutputDimension == 7999; }, "truncated"},
        {R"({"maxOutputDimension": 3e9})", [](const auto& o) { return o.MaxOutputDimension == 2147483647; }, "capped"},
        {R"({"gradientDegree": -2.7})", [](const auto& o) { return o.PanelGradientDegree == -2; }, "toward zero"},
        {R"({"projection": "stereographic"})",
         [](const auto& o) { return o.Projection == MosaicProjection::GnomonicTan; }, "names are case-sensitive"},
        {R"({"projection": "1"})", [](const auto& o) { return o.Projection == MosaicProjection::Stereographic; },
         "number text"},
        {R"({"gradientMethod": "SampleFree"})",
         [](const auto& o) { return o.PanelGradientMethod == GradientMethod::SampleFree; }, "method name"},
        {R"({"gradientMethod": "7"})", [](const auto& o) { return o.PanelGradientMethod == GradientMethod::BuiltIn; },
         "no such method"},
        {R"({"scale": "big"})", [](const auto& o) { return o.ScaleFactor == 1.0; }, "text for a number"},
        {R"({"multiBandBlend": 0})", [](const auto& o) { return o.MultiBandBlend; }, "number for a flag"},
        {R"({"Feather": 0.3})", [](const auto& o) { return o.FeatherFraction == 0.18; }, "names match exactly"},
        {R"({"trims": []})", [](const auto& o) { return !o.PanelTrims.has_value(); }, "empty trims"},
        {R"({"trims": [1, "x", null]})", [](const auto& o) { return !o.PanelTrims.has_value(); }, "no trim objects"},
        {R"({"trims": [3, {"key": "#1", "brightness": 0.5}]})",
         [](const auto& o) {
             // The checks run from left to right, so at(0) is reached only when there is exactly
             // one trim. The members left out of the JSON keep their defaults, here a saturation
             // of 1.
             return o.PanelTrims && o.PanelTrims->size() == 1 && o.PanelTrims->at(0).Key == "#1" &&
                    o.PanelTrims->at(0).Brightness == 0.5 && o.PanelTrims->at(0).Saturation == 1;
         },
         "objects among others"},
    };
    for (const Case& test : cases) {
        WriteText(File("o.json"), R"({"format": "veldrin-mosaic", "options": )" + test.Options + "}");
        EXPECT_TRUE(test.Holds(MosaicRecipes::Load(File("o.json")).Options)) << test.What;
    }
    // Options that are not an object count as absent, and the recipe still loads.
    WriteText(File("o.json"), R"({"format": "veldrin-mosaic", "options": [1]})");
    EXPECT_EQ(MosaicRecipes::Load(File("o.json")).Options, MosaicOptions{});
}

TEST_F(MosaicRecipesTest, PanelsDropNullsAndMissingOnesAreNamed) {
    const fs::path kept = m_dir.Path() / "kept.fits";
    WriteText(kept, "SIMPLE");
    // The path is pasted into the JSON unescaped, so it must hold no quote or backslash.
    WriteText(File("p.json"), R"({"format": "veldrin-mosaic", "panels": [")" + kept.string() +
                                  R"(", null, "/nowhere/gone.fits", "/nowhere/also.fits"]})");
    const MosaicRecipe recipe = MosaicRecipes::Load(File("p.json"));
    // Of four entries the null is dropped, and the other three keep their order whether or not the
    // file exists.
    EXPECT_THAT(recipe.Panels, ElementsAre(kept.string(), "/nowhere/gone.fits", "/nowhere/also.fits"));
    EXPECT_THAT(recipe.MissingPanels(), ElementsAre("/nowhere/gone.fits", "/nowhere/also.fits"));
}

TEST_F(MosaicRecipesTest, ListsNewestFirstAndTakesTheIdFromTheFileName) {
    m_store.Save(Recipe("older", Clock::from_time_t(1'700'000'000)), std::nullopt);
    m_store.Save(Recipe("newer", Clock::from_time_t(1'700'000'100)), std::nullopt);
    // Renaming the file changes the recipe's id but not its place in the list, as the saved time
    // is read from inside the file.
    fs::rename(File("older.json"), File("renamed.json"));
    const std::vector<MosaicRecipe> listed = m_store.List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Id, "newer");
    EXPECT_EQ(listed[1].Id, "renamed");
}

TEST_F(MosaicRecipesTest, ForgetDeletesOnlyPlainFilesOfTheFolder) {
    m_store.Save(Recipe("r1", Clock::now()), std::string("P"));
    m_store.Forget("r1");
    EXPECT_FALSE(fs::exists(File("r1.json")));
    EXPECT_FALSE(fs::exists(File("r1.png")));

    const fs::path outside = m_dir.Path() / "outside.json";
    WriteText(outside, R"({"format": "veldrin-mosaic"})");
    // The link has a valid recipe name and leads to a valid recipe outside the folder, so only a
    // check of the file's own type can tell it apart.
    fs::create_symlink(outside, File("linked.json"));
    m_store.Forget("linked");
    // Joined to the store's folder, this id would name the same outside file. Forget ignores it
    // without throwing, whereas Save rejects such an id with an exception.
    m_store.Forget("../outside");
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(m_store.List().empty()) << "a link in the folder is not a recipe";
}

TEST_F(MosaicRecipesTest, IdsAreFileStemsOnly) {
    for (const char* good : {"20261228-101500-0a1b2c", "a.b_c-d"}) {
        EXPECT_TRUE(MosaicRecipes::IsValidId(good)) << good;
    }
    // Separators, spaces and a leading dot are refused; a dot further in is fine, as in "a.b_c-d".
    for (const char* bad : {"", ".hidden", "../up", "a/b", "a b", "a\\b"}) {
        EXPECT_FALSE(MosaicRecipes::IsValidId(bad)) << bad;
    }
    EXPECT_THROW(m_store.Save(Recipe("../escape", Clock::now()), std::nullopt), std::invalid_argument);
    const std::string id = MosaicRecipes::NewId(Clock::now());
    // Eight characters, a dash, six, a dash and six more make 22, which puts the dashes at 8 and
    // 15.
    ASSERT_EQ(id.size(), 22u) << id;
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(id[15], '-');
    EXPECT_TRUE(MosaicRecipes::IsValidId(id));
}

TEST_F(MosaicRecipesTest, AFailedWriteKeepsTheEarlierRecipe) {
    m_store.Save(Recipe("r1", Clock::now()), std::nullopt);
    const std::string before = ReadText(File("r1.json"));
    // A folder where the part file goes makes the write fail, even for root.
    fs::create_directories(File("r1.json.part") / "kept");
    MosaicRecipe changed = Recipe("r1", Clock::now());
    changed.Title = "changed";
    // The new text goes to the part file first, so a failure there is reported to the caller while
    // r1.json keeps its earlier bytes.
    EXPECT_THROW(m_store.Save(changed, std::nullopt), std::system_error);
    EXPECT_EQ(ReadText(File("r1.json")), before);
}

} // namespace
} // namespace halvorn::app
