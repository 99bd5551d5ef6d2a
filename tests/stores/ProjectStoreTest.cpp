/*
 * Checks how a project description turns into JSON text and back, and how the store names, saves,
 * lists and loads the folders that hold one. The ProjectJson tests work on strings alone, while
 * most ProjectStore tests build a small tree in a temporary folder and look at what comes back.
 * Reading follows two rules throughout: text that is not valid JSON or has the wrong format is
 * refused with a message, while a member of the wrong type merely falls back. The listing turns
 * such refusals into reasons and goes on with the other folders.
 */
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include "common/OperationErrors.h"
#include "stores/LocalTimeText.h"
#include "stores/projects/ProjectJson.h"
#include "stores/projects/ProjectStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

// Makes the parent folders first, since an ofstream does not create them. The stream is a
// temporary, so the file is closed and complete when the function returns.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// "Folder" stands in for the project's folder name, which a description without a usable name
// takes as its own.
ProjectData Parse(const std::string& text) {
    return ProjectJson::Parse(text, "Folder");
}

// Wraps bare members in braces so that a case lists only what it is about; an empty string becomes
// {} and gives the look of a file with no members.
LayerLook LookOf(const std::string& members) {
    const Json node = Json::parse("{" + members + "}");
    return ProjectJson::LookFrom(&node, LayerKind::Sky);
}

// Sets values away from their defaults, because a member that was never written would otherwise
// come back right by chance. SkyNoisePeak is left unset on purpose to cover the null case.
ProjectData Edited() {
    ProjectData data;
    data.Name = "M31_ Ha_OIII";
    data.Kind = "mosaic";
    data.Title = "Stack · M31 · Ha";
    data.Detail = "12 frames";
    data.FileStem = "m31";
    // A fraction of a second here and a whole second in Saved: both must come back equal.
    data.Created = Clock::from_time_t(1'800'000'000) + std::chrono::microseconds(123'456);
    data.Saved = Clock::from_time_t(1'800'003'600);
    data.FitFullResolution = true;
    data.SkyNoise = 0.0125;
    data.HasStars = true;
    data.StarsFromThis = true;
    data.StarsFrom = "this picture";
    data.PictureCorrected = true;
    data.SkyLook.Brightness = 0.2;
    data.SkyLook.Mode = StretchMode::Mtf;
    data.SkyLook.Master = ToneCurve(std::vector<CurvePoint>{{0, 0}, {0.4, 0.6}, {1, 1}});
    data.StarsLook.StarReduceMode = StarReduceMethod::Star;
    data.StarsLook.ScnrMode = ScnrMethod::MaximumNeutral;
    data.BaseSkyLook.Highlights = -0.3;
    data.Steps = {"Opened · M31", "Brightness 0.20"};
    data.StepTimes = {Clock::from_time_t(1'800'000'000), Clock::from_time_t(1'800'001'200)};
    // The two steps cover both ways of keeping data: this one names a whole picture, the next only
    // a stamped rectangle with its files from before and after.
    ProjectStep opened{.Picture = "history/1-picture.fits", .PictureCorrected = true};
    opened.SkyLook.Brightness = 0.1;
    ProjectStep stroke{.StarsFrom = "this picture",
                       .StarsFromThis = true,
                       .Stroke = ProjectStep::Stamp{.X = 4,
                                                    .Y = 5,
                                                    .Width = 6,
                                                    .Height = 7,
                                                    .OnStars = true,
                                                    .Before = "history/2-before.fits",
                                                    .After = "history/2-after.fits"}};
    // Steps, StepTimes and StepData run side by side, entry i of each belonging to the same step.
    data.StepData = {opened, stroke};
    data.FrameOn = true;
    data.FrameStyle = 3;
    data.FrameTitle = "M 31";
    data.FrameSubtitle = "Andromeda";
    data.Inputs = {"inputs/a.fits"};
    return data;
}

TEST(ProjectJson, WritesEveryMemberInTheFilesOrderAndReadsItBack) {
    const ProjectData data = Edited();
    const std::string text = ProjectJson::Text(data);
    // Json is ordered_json, which keeps the order of the text; plain nlohmann::json would sort the
    // keys and hide a change of order.
    const Json json = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    EXPECT_THAT(keys, ElementsAre("format", "version", "name", "kind", "title", "detail", "fileStem", "created",
                                  "saved", "fitFullResolution", "skyNoise", "skyNoisePeak", "hasStars",
                                  "starsFromThis", "starsFrom", "pictureCorrected", "starsCorrected", "skyLook",
                                  "starsLook", "baseSkyLook", "baseStarsLook", "steps", "stepTimes", "stepData",
                                  "frame", "inputs"));
    ASSERT_EQ(json["stepData"].size(), 2u);
    std::vector<std::string> stepKeys;
    for (const auto& [key, value] : json["stepData"][1].items()) {
        stepKeys.push_back(key);
    }
    EXPECT_THAT(stepKeys, ElementsAre("picture", "stars", "sameLayers", "pictureCorrected", "starsCorrected",
                                      "starsFrom", "starsFromThis", "skyLook", "starsLook", "stamp"));
    EXPECT_TRUE(json["stepData"][1]["picture"].is_null()) << "a stroke keeps its rectangle, not its layers";
    EXPECT_TRUE(json["stepData"][0]["stamp"].is_null());
    // The count fails when a look member is added to or dropped from the file, even if the round
    // trip still holds.
    EXPECT_EQ(json["skyLook"].size(), 54u);
    EXPECT_EQ(json["skyLook"].begin().key(), "mode");
    EXPECT_EQ(json["skyLook"]["mode"], "mtf");
    // A parsed 0.0 would be dumped as 0.0, so this also shows that whole coordinates are written
    // without a decimal point.
    EXPECT_EQ(json["skyLook"]["curveMaster"].dump(), "[[0,0],[0.4,0.6],[1,1]]");
    EXPECT_TRUE(json["skyNoisePeak"].is_null()) << "NaN is written as null";
    // Compared on the raw text, since parsing loses the indentation and line breaks.
    EXPECT_TRUE(text.starts_with("{\n  \"format\": \"veldrin-project\",\n  \"version\": 1,\n")) << text;
    // SkyNoisePeak is NaN on both sides and NaN is unequal to itself, so this holds only while the
    // equality of ProjectData takes two NaNs as the same.
    EXPECT_EQ(Parse(text), data);
}

// A step that keeps too little to be gone back to reads as one that keeps nothing, never as a failure: the project
// still opens, and only that step is out of reach.
TEST(ProjectJson, StepsThatKeepTooLittleReadAsKeepingNothing) {
    // In turn: an entry that is no object, a picture that is a number, a stamp of zero width, and
    // a stamp without its after file.
    const ProjectData data = Parse(R"({"format": "veldrin-project", "steps": ["a", "b", "c", "d"],
        "stepData": [7, {"picture": 3, "sameLayers": "yes"},
                     {"stamp": {"x": 1, "y": 1, "width": 0, "height": 2, "before": "b.fits", "after": "a.fits"}},
                     {"stamp": {"x": 1, "y": 1, "width": 2, "height": 2, "before": "b.fits"}}]})");
    // Bad entries are blanked, not removed, so the data of later steps stays with the right step.
    ASSERT_EQ(data.StepData.size(), 4u);
    for (const ProjectStep& step : data.StepData) {
        EXPECT_EQ(step, ProjectStep{});
    }
    EXPECT_TRUE(Parse(R"({"format": "veldrin-project", "steps": ["a"]})").StepData.empty())
        << "a file of before the steps' data was kept";
}

// The name comes from the folder and the title follows the name; the looks take the defaults of
// their own layer kind.
TEST(ProjectJson, AFileOfTheFormatAloneTakesEveryDefault) {
    const ProjectData data = Parse(R"({"format": "veldrin-project"})");
    EXPECT_EQ(data.Name, "Folder");
    EXPECT_EQ(data.Title, "Folder");
    EXPECT_EQ(data.Kind, "picture");
    EXPECT_EQ(data.FileStem, "picture");
    EXPECT_FALSE(data.Created.has_value());
    EXPECT_FALSE(data.Saved.has_value());
    EXPECT_EQ(data.SkyLook, LayerLook::Default(LayerKind::Sky));
    EXPECT_EQ(data.StarsLook, LayerLook::Default(LayerKind::Stars));
    EXPECT_EQ(data.BaseStarsLook, LayerLook::Default(LayerKind::Stars));
    EXPECT_TRUE(data.Steps.empty());
    EXPECT_TRUE(data.Inputs.empty());
    EXPECT_FALSE(data.FrameOn);
    EXPECT_EQ(data.FrameStyle, 0);
    EXPECT_TRUE(std::isnan(data.SkyNoise));
    EXPECT_EQ(data.PictureFile(), "picture.fits");
}

// The wording tells three cases apart: valid JSON that is no object, an object whose format is
// missing or wrong, and text that is not accepted as JSON. 1e400 lies beyond the largest double,
// about 1.8e308. In the last case the stray closing brace is the 30th byte, counted from 1.
TEST(ProjectJson, RefusesWhatIsNoProject) {
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"[1, 2]", "project.json is not a project."},
        {"\"veldrin-project\"", "project.json is not a project."},
        {"{}", "project.json is not a Veldrin project."},
        {R"({"format": null})", "project.json is not a Veldrin project."},
        {R"({"format": 1})", "project.json is not a Veldrin project."},
        {R"({"format": "veldrin-mosaic"})", "project.json is not a Veldrin project."},
        {R"({"format": "veldrin-project", "skyLook": {"blackClip": 1e400}})",
         "project.json is not a project: it is not valid JSON (a number is out of range)."},
        {"{\"format\": \"veldrin-project\", \"title\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
         "project.json is not a project: it is not valid JSON (it nests deeper than 64 levels)."},
        {R"({"format": "veldrin-project",})", "project.json is not a project: it is not valid JSON (error at byte 30)."},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.Text);
            // Reached only when the text was accepted; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << c.Text;
        } catch (const InvalidData& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Text;
        }
    }
}

// A description damaged so that reading it once crashed or aborted (nested 100,000 deep, a number past the
// doubles) is one project left out with its reason; the others are listed, and nothing leaves the listing.
TEST(ProjectStore, AnUnreadableProjectIsLeftOutWithItsReason) {
    const TempDir root;
    WriteText(root / "Good" / "project.json", R"({"format": "veldrin-project", "title": "Good"})");
    WriteText(root / "Deep" / "project.json",
              R"({"format": "veldrin-project", "title": )" + std::string(100'000, '[') + std::string(100'000, ']') +
                  "}");
    WriteText(root / "Range" / "project.json", R"({"format": "veldrin-project", "skyLook": {"blackClip": 1e400}})");
    // The title alone has the largest permitted size, so the JSON around it pushes the file just
    // over the limit.
    WriteText(root / "Large" / "project.json",
              R"({"format": "veldrin-project", "title": ")" + std::string(ProjectStore::LargestDescription, 'a') +
                  "\"}");
    fs::create_directories(root / "Fifo");
    // Opening a FIFO for reading blocks until a writer comes, so the listing has to look at the
    // file type before it opens anything, or this test would hang.
    ASSERT_EQ(::mkfifo((root / "Fifo" / "project.json").c_str(), 0600), 0);
    const ProjectStoreListing listing = ProjectStore(root.Path()).Listing();
    ASSERT_EQ(listing.Projects.size(), 1u);
    EXPECT_EQ(listing.Projects[0].Data.Title, "Good");
    // Keyed by folder name, so the checks do not depend on the order in which folders are refused.
    std::map<std::string, std::string> reasons;
    for (const RefusedProject& refused : listing.Refused) {
        reasons[fs::path(refused.Folder).filename().string()] = refused.Reason;
    }
    EXPECT_EQ(reasons["Deep"], "project.json is not a project: it is not valid JSON (it nests deeper than 64 levels).");
    EXPECT_EQ(reasons["Range"], "project.json is not a project: it is not valid JSON (a number is out of range).");
    EXPECT_EQ(reasons["Large"], "The project description " + (root / "Large" / "project.json").string() +
                                    " is larger than 4 MiB, too large for a project description.");
    EXPECT_EQ(reasons.size(), 3u) << "a FIFO is no project file and is passed over unread";
    EXPECT_EQ(ProjectStore(root.Path()).List(), listing.Projects);
}

// One bad member does not spoil its neighbours: the title and the frame's members are still read
// here although the name, kind and dates fall back.
TEST(ProjectJson, IllTypedMembersTakeTheirDefaults) {
    const ProjectData data = Parse(R"({"format": "veldrin-project", "name": 5, "kind": null, "title": "T",
        "created": "yesterday", "saved": 7, "hasStars": "yes", "skyNoise": null, "skyLook": [1],
        "steps": ["a", 1, null, "b"], "frame": {"on": true, "style": 2.9, "title": "F"}, "inputs": "x"})");
    EXPECT_EQ(data.Name, "Folder");
    EXPECT_EQ(data.Kind, "picture");
    EXPECT_EQ(data.Title, "T");
    EXPECT_FALSE(data.Created);
    EXPECT_FALSE(data.Saved);
    EXPECT_FALSE(data.HasStars);
    EXPECT_TRUE(std::isnan(data.SkyNoise));
    EXPECT_EQ(data.SkyLook, LayerLook::Default(LayerKind::Sky));
    // Entries that are not strings are dropped, not turned into blanks, so four entries leave two
    // steps.
    EXPECT_THAT(data.Steps, ElementsAre("a", "b"));
    EXPECT_TRUE(data.FrameOn);
    EXPECT_EQ(data.FrameStyle, 2) << "the style's whole part";
    EXPECT_EQ(data.FrameTitle, "F");
    EXPECT_EQ(data.FrameSubtitle, "");
    EXPECT_TRUE(data.Inputs.empty());
}

// Converting a double outside the range of int is undefined in C++, so the value has to be limited
// before the cast: 1e12 gives 2147483647. The fraction is cut toward zero, so -1.5 gives -1 and
// not -2. A number in quotes is not converted.
TEST(ProjectJson, FrameStylesSaturateAtTheWholeNumberRange) {
    const struct {
        const char* Style;
        int Expected;
    } cases[] = {{"2.9", 2}, {"-1.5", -1}, {"1e12", 2147483647}, {"-1e12", -2147483648}, {"\"3\"", 0}};
    for (const auto& c : cases) {
        const ProjectData data =
            Parse(std::string(R"({"format": "veldrin-project", "frame": {"style": )") + c.Style + "}}");
        EXPECT_EQ(data.FrameStyle, c.Expected) << c.Style;
    }
}

// A base look that is null or absent copies the current look of the same layer, not the default
// one, so the current looks have to be known first.
TEST(ProjectJson, BaseLooksFallBackToTheCurrentLooks) {
    const ProjectData data = Parse(R"({"format": "veldrin-project", "skyLook": {"brightness": 0.3},
        "starsLook": {"brightness": 0.05}, "baseSkyLook": null})");
    EXPECT_EQ(data.BaseSkyLook.Brightness, 0.3);
    EXPECT_EQ(data.BaseStarsLook.Brightness, 0.05);
}

// Without fineDetail the three contrast members are taken as the old form: the largest, 1.4, is
// clamped to 1.0 and becomes FineDetail, and the three read as zero. With fineDetail present they
// keep their own values.
TEST(ProjectJson, OlderLookMembersAreReadTheirOldWay) {
    const LayerLook oldContrast =
        LookOf(R"("contrastShadows": 0.2, "contrastMidtones": 0.7, "contrastHighlights": 1.4)");
    EXPECT_EQ(oldContrast.FineDetail, 1.0) << "the largest, clamped";
    EXPECT_EQ(oldContrast.ContrastShadows, 0.0);
    EXPECT_EQ(oldContrast.ContrastMidtones, 0.0);
    EXPECT_EQ(oldContrast.ContrastHighlights, 0.0);
    const LayerLook withFineDetail = LookOf(R"("fineDetail": 0.4, "contrastMidtones": 0.7)");
    EXPECT_EQ(withFineDetail.FineDetail, 0.4);
    EXPECT_EQ(withFineDetail.ContrastMidtones, 0.7);
    // Old highlights have the opposite sign, so 0.3 reads as -0.3; highlightsTone, when present,
    // wins and is taken as it stands.
    EXPECT_EQ(LookOf(R"("highlights": 0.3)").Highlights, -0.3);
    EXPECT_EQ(LookOf(R"("highlights": 0.3, "highlightsTone": 0.1)").Highlights, 0.1);
    EXPECT_EQ(LookOf("").Highlights, 0.0);
    // A stored false has no effect on this member.
    EXPECT_TRUE(LookOf(R"("keepBrightness": false)").KeepBrightness);
}

// The default depends on the member: an unreadable hue reads as 0, an unreadable luminance as 1.
// The two method choices are stored as booleans, so the number 1 does not select the star method
// while true does select the maximum one.
TEST(ProjectJson, LookMembersOutsideTheBaseHaveTheirOwnDefaults) {
    const LayerLook look = LookOf(R"("mode": "MTF", "hueRed": "x", "lumBlue": null, "starReduceStar": 1,
        "scnrMaximum": true, "saturation": "high")");
    EXPECT_EQ(look.Mode, StretchMode::Hypermetric) << "only exactly \"mtf\"";
    EXPECT_EQ(look.HueRed, 0.0);
    EXPECT_EQ(look.LumBlue, 1.0);
    EXPECT_EQ(look.StarReduceMode, StarReduceMethod::Halo);
    EXPECT_EQ(look.ScnrMode, ScnrMethod::MaximumNeutral);
    EXPECT_EQ(look.Saturation, LayerLook::Default(LayerKind::Sky).Saturation);
    EXPECT_EQ(LookOf(R"("mode": "mtf")").Mode, StretchMode::Mtf);
}

// Entries that are not exactly two numbers are dropped first, and only then are the points
// counted. The third case keeps just [0.5, 0.6] and becomes the identity; the last loses [7] but
// still has two points and stays a curve.
TEST(ProjectJson, CurvesWithoutTwoPointsAreTheIdentity) {
    const struct {
        const char* Curve;
        bool Identity;
    } cases[] = {
        {"[[0.5, 0.5]]", true},
        {"[[0.5], [0.2, 0.3, 0.4], \"x\"]", true},
        {"[[0.5, 0.6], [0.2, \"y\"]]", true},
        {"{}", true},
        {"[[0, 0], [0.5, 0.7], [1, 1]]", false},
        {"[[0.5, 0.7], [0.2, 0.1], [7]]", false},
    };
    for (const auto& c : cases) {
        const Json node = Json::parse(c.Curve);
        EXPECT_EQ(ProjectJson::CurveFrom(&node).IsIdentity(), c.Identity) << c.Curve;
    }
    const Json sorted = Json::parse("[[0.5, 0.7], [0.2, 0.1]]");
    // The points are sorted by their first coordinate, and the missing ends (0,0) and (1,1) are
    // added.
    EXPECT_EQ(ProjectJson::CurveToJson(ProjectJson::CurveFrom(&sorted)).dump(), "[[0,0],[0.2,0.1],[0.5,0.7],[1,1]]");
}

TEST(ProjectJson, DatesGoBothWays) {
    // A fixed zone makes the expected offset independent of the machine. POSIX counts westward, so
    // CET-1 is one hour ahead of UTC; summer time starts on the last Sunday of March, so 5 March
    // is still +01:00.
    ScopedVariable zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    ProjectData data;
    data.Created = std::nullopt;
    // 345,678 microseconds and 900 nanoseconds make .3456789 seconds, exactly the seven decimals
    // the text holds, so nothing is lost on the way back.
    data.Saved = Clock::from_time_t(1'741'207'212) + std::chrono::microseconds(345'678) + std::chrono::nanoseconds(900);
    const Json json = Json::parse(ProjectJson::Text(data));
    // A missing date is written as the zero date without an offset, and is recognised by that when
    // read.
    EXPECT_EQ(json["created"], "0001-01-01T00:00:00.0000000");
    EXPECT_EQ(json["saved"], "2025-03-05T21:40:12.3456789+01:00");
    const ProjectData back = Parse(json.dump());
    EXPECT_FALSE(back.Created) << "the zero date stays the zero date";
    EXPECT_EQ(back.Saved, data.Saved);
    // The first three texts are the same instant, given in UTC, with a +03:00 offset and in the
    // local zone set above. Month 13 and free text give no date instead of an exception.
    const struct {
        const char* Text;
        std::optional<std::time_t> Seconds;
    } cases[] = {
        {"2025-03-05T20:40:12.0000000Z", 1'741'207'212},
        {"2025-03-05T23:40:12.0000000+03:00", 1'741'207'212},
        {"2025-03-05T21:40:12", 1'741'207'212}, // no offset: local time
        {"0001-01-01T00:00:00.0000000", std::nullopt},
        {"2025-13-05T21:40:12Z", std::nullopt},
        {"5 March 2025", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Clock::time_point> read = ParseRoundTripTime(c.Text);
        // Must be ASSERT, because *read below is undefined when nothing was read.
        ASSERT_EQ(read.has_value(), c.Seconds.has_value()) << c.Text;
        if (c.Seconds) {
            EXPECT_EQ(*read, Clock::from_time_t(*c.Seconds)) << c.Text;
        }
    }
    // The C library may hold on to the zone it last read, so it is told to read again once TZ is
    // gone.
    unsetenv("TZ");
    tzset();
}

// Reserved characters and control characters become underscores one for one, and blanks and dots
// at the ends are dropped: "  M31: Ha/OIII  " gives "M31_ Ha_OIII". When nothing is left the name
// is "Project". Characters outside ASCII, such as the middle dot, are kept.
TEST(ProjectStore, SafeNamesSurviveOtherFileSystems) {
    const struct {
        const char* Text;
        const char* Safe;
    } cases[] = {
        {"  M31: Ha/OIII  ", "M31_ Ha_OIII"},
        {"...", "Project"},
        {"   ", "Project"},
        {"", "Project"},
        {".hidden.", "hidden"},
        {"a<b>c|d*e?f\"g\\h", "a_b_c_d_e_f_g_h"},
        {"tab\there", "tab_here"},
        {"NGC 7000 · North America", "NGC 7000 · North America"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectStore::SafeName(c.Text), c.Safe) << c.Text;
    }
}

// NewFolder only proposes a path and creates nothing, which is why Exists is still false after the
// first call. With "M31" and "M31 (2)" taken it goes on to 3.
TEST(ProjectStore, NewFoldersTakeTheNextFreeNumber) {
    const TempDir root;
    const ProjectStore store(root.Path());
    EXPECT_EQ(store.NewFolder("M31"), root / "M31");
    EXPECT_FALSE(store.Exists("M31"));
    fs::create_directories(root / "M31");
    fs::create_directories(root / "M31 (2)");
    EXPECT_EQ(store.NewFolder("M31"), root / "M31 (3)");
    EXPECT_TRUE(store.Exists("M31"));
    WriteText(root / "M33", "a file");
    EXPECT_EQ(store.NewFolder("M33"), root / "M33 (2)") << "a file takes the name too";
    // Exists asks for a folder, so a plain file of that name does not count, although it blocks
    // the name for NewFolder.
    EXPECT_FALSE(store.Exists("M33"));
    EXPECT_EQ(store.NewFolder(" "), root / "Project");
}

// A 300-character name is cut to a folder name every file system takes, never inside a character.
TEST(ProjectStore, LongNamesAreCutToAFolderNameThatFits) {
    const TempDir root;
    // 300 characters but 303 bytes, since each é takes two in UTF-8. The limit counts bytes: 150 a
    // and 50 b fill the 200.
    const std::string name = std::string(150, 'a') + std::string(75, 'b') + "\u00e9\u00e9\u00e9" + std::string(72, 'c');
    const std::string safe = ProjectStore::SafeName(name);
    EXPECT_LE(safe.size(), ProjectStore::LongestName);
    EXPECT_EQ(safe, std::string(150, 'a') + std::string(50, 'b'));
    EXPECT_EQ(ProjectStore::SafeName(std::string(199, 'a') + "\u00e9"), std::string(199, 'a'))
        << "the two bytes of a character are kept or cut together";
    // 210 bytes come down to 190, not 200: the cut must not leave dots at the end of the name.
    EXPECT_EQ(ProjectStore::SafeName(std::string(190, 'a') + std::string(20, '.')), std::string(190, 'a'));
    const fs::path folder = ProjectStore(root.Path()).NewFolder(name);
    EXPECT_TRUE(fs::create_directory(folder)) << "no \"File name too long\"";
    // The number is added after the cut, so the whole name has 204 bytes, still within the 255
    // that common file systems allow.
    EXPECT_EQ(ProjectStore(root.Path()).NewFolder(name).filename(), safe + " (2)");
}

TEST(ProjectStore, TheRootIsVeldrinInTheDocuments) {
    const TempDir home;
    // HOME and the configuration folder both point into the temporary folder, so the settings of
    // whoever runs the test play no part. No user-dirs.dirs exists at first, which gives the plain
    // Documents folder.
    ScopedVariable homeVariable("HOME", home.Path().string());
    ScopedVariable config("XDG_CONFIG_HOME", (home / "config").string());
    EXPECT_EQ(ProjectStore::DefaultRoot(), home / "Documents" / "Veldrin");
    // Rewriting the file between calls also shows that the root is worked out anew by every call.
    WriteText(home / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(ProjectStore::DefaultRoot(), home / "Papers" / "Veldrin");
    WriteText(home / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(ProjectStore::DefaultRoot(), home / "Documents" / "Veldrin") << "documents that are the home folder";
}

TEST(ProjectStore, SavesReplaceTheDescriptionAndLoadItBack) {
    const TempDir root;
    const fs::path folder = root / "M31";
    fs::create_directories(folder);
    ProjectData data = Edited();
    ProjectStore::SaveJson(folder, data);
    // Now three steps stand beside two times and two step entries; the lists must come back with
    // these lengths, neither padded nor cut.
    data.Steps.push_back("Saturation 1.20");
    ProjectStore::SaveJson(folder, data);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Only the description may be left after two saves, with no temporary file beside it.
    EXPECT_THAT(names, ElementsAre("project.json"));
    EXPECT_EQ(ProjectStore::Load(folder), data);
    // A missing description has its own exception type, so a caller can tell it from one that is
    // damaged.
    EXPECT_THROW(ProjectStore::Load(root / "none"), ProjectFileMissing);
    EXPECT_THROW(ProjectStore::SaveJson(root / "none", data), std::system_error) << "the folder must exist";
}

TEST(ProjectStore, ListsReadableProjectsNewestFirst) {
    const TempDir root;
    const ProjectStore store(root.Path());
    EXPECT_TRUE(ProjectStore(root / "missing").List().empty());
    // Each project gets its own save date, and they are saved in another order than the one
    // expected, so the result must come from sorting. A project without a date goes last.
    const auto save = [&](const std::string& name, ProjectDate saved) {
        ProjectData data;
        data.Name = name;
        data.Saved = saved;
        fs::create_directories(root / name);
        ProjectStore::SaveJson(root / name, data);
    };
    save("Old", Clock::from_time_t(1'700'000'000));
    save("New", Clock::from_time_t(1'800'000'000));
    save("Undated", std::nullopt);
    WriteText(root / "New" / "preview.jpg", std::string(1000, 'j'));
    WriteText(root / "New" / "inputs" / "a.fits", std::string(5000, 'f'));
    fs::create_symlink(root / "New" / "inputs" / "a.fits", root / "New" / "inputs" / "link.fits");
    // From here on come entries the list must pass over: broken JSON, another format, a
    // description of more than 5 MiB, a folder without a description, a link to a folder, which
    // would show "New" twice, and a loose file.
    WriteText(root / "Broken" / "project.json", "{ not json");
    WriteText(root / "Other" / "project.json", R"({"format": "veldrin-mosaic"})");
    WriteText(root / "Huge" / "project.json",
              R"({"format": "veldrin-project", "detail": ")" + std::string(5 * 1024 * 1024, 'x') + "\"}");
    fs::create_directories(root / "Empty");
    fs::create_directory_symlink(root / "New", root / "Linked");
    WriteText(root / "loose.json", "{}");
    const std::vector<ProjectInfo> projects = store.List();
    std::vector<std::string> listed;
    for (const ProjectInfo& info : projects) {
        listed.push_back(info.Data.Name);
    }
    ASSERT_THAT(listed, ElementsAre("New", "Old", "Undated"));
    EXPECT_EQ(projects[0].Folder, (root / "New").string());
    EXPECT_EQ(projects[0].Preview, (root / "New" / "preview.jpg").string());
    // The 6000 are 1000 bytes of preview and 5000 of input in a subfolder; following the link
    // would add another 5000.
    EXPECT_EQ(projects[0].Bytes, static_cast<std::int64_t>(fs::file_size(root / "New" / "project.json")) + 6000)
        << "the link is not counted";
    EXPECT_FALSE(projects[1].Preview);
}

TEST(ProjectStore, InputPathsStayInsideTheProject) {
    const TempDir root;
    const fs::path folder = root / "P";
    WriteText(folder / "inputs" / "a.fits", "a");
    WriteText(folder / "inputs" / "b.fits", "b");
    // This file really exists, so the paths leading to it are left out for where it lies and not
    // for being missing.
    WriteText(root / "outside.fits", "o");
    // Through this link "out/outside.fits" looks as if it were inside the project; only resolving
    // links shows that it is not.
    fs::create_directory_symlink(root.Path(), folder / "out");
    ProjectData data;
    // The two accepted paths come back absolute and in the order of Inputs, b before a. Left out
    // are a missing file, an absolute path, two that climb out with "..", the one through the link
    // and an empty string.
    data.Inputs = {"inputs/b.fits", "inputs/missing.fits", (root / "outside.fits").string(), "../outside.fits",
                   "inputs/../../outside.fits", "out/outside.fits", "inputs/a.fits", ""};
    EXPECT_THAT(ProjectStore::InputPaths(folder, data),
                ElementsAre((folder / "inputs" / "b.fits").string(), (folder / "inputs" / "a.fits").string()));
}

} // namespace
} // namespace halvorn::app
